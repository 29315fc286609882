// The scene-file system of an engine: asset folder, scenes by name, the template cache, validation, dump.
#include "engine/scene_io/scene_io.h"

#include "engine/core/assets.h"
#include "engine/core/field_ops.h"
#include "engine/core/log.h"

#include <algorithm>
#include <filesystem>

namespace engine {

namespace fs = std::filesystem;

namespace {

bool read_file(const std::string& path, std::string& text) {
    std::string unused;
    return read_asset(path, text, unused);
}

std::string file_label(const std::string& path) {
    return fs::path(path).filename().string();
}

// Template names come from files and game code and become paths: only a plain file name is allowed, so
// a name can never reach outside the templates folder.
bool plain_name(const std::string& name) {
    // A leading dot rules out "." and ".."; a dot further in, as in "tree.big", is allowed.
    if (name.empty() || name.front() == '.') {
        return false;
    }
    return std::none_of(name.begin(), name.end(), [](char ch) {
        // The cast matters where char is signed: the bytes of a UTF-8 name above 0x7f would be
        // negative there and count as control characters.
        return ch == '/' || ch == '\\' || ch == ':' || static_cast<unsigned char>(ch) < 0x20;
    });
}

} // namespace

SceneFiles::SceneFiles(Engine& engine) : engine_(engine) {}

SceneFiles::~SceneFiles() = default;

void SceneFiles::set_asset_root(std::string folder) {
    root_ = std::move(folder);
}

int SceneFiles::register_scenes() {
    std::vector<std::string> listed;
    std::string error;
    if (!read_asset_manifest(root_, listed, error)) {
        log_error("scene: " + root_ + ": " + error);
        return 0;
    }
    const std::string folder = "scenes/";
    const std::string extension = ".json";
    int count = 0;
    for (const std::string& relative : listed) {
        // The length test comes first so that the subtraction in the suffix test cannot wrap.
        // "scenes/Gameplay.json" has 20 characters, more than 7 + 5, and yields the 8 from
        // position 7 on, "Gameplay"; "scenes/.json" has exactly 12 and is skipped, as is
        // "scenes/old/a.json" for its second slash.
        if (relative.size() <= folder.size() + extension.size() ||
            relative.compare(0, folder.size(), folder) != 0 ||
            relative.compare(relative.size() - extension.size(), extension.size(), extension) != 0 ||
            relative.find('/', folder.size()) != std::string::npos) {
            continue;
        }
        const std::string name =
            relative.substr(folder.size(), relative.size() - folder.size() - extension.size());
        const std::string path = asset_path(root_, relative);
        // The path is captured by value and the system is looked up on each call, so the builder
        // holds no pointer to this object. The file is read when the scene is built, not here, and
        // a later set_asset_root does not change scenes already registered.
        engine_.register_scene(name, [path](Engine& e, std::string& error) {
            return e.system<SceneFiles>().build_scene_file(path, error);
        });
        ++count;
    }
    return count;
}

bool SceneFiles::build_scene_file(const std::string& path, std::string& error) {
    std::string text;
    if (!read_file(path, text)) {
        error = "scene: " + file_label(path) + ": cannot read " + path;
        return false;
    }
    return build_scene_text(text, file_label(path), error);
}

// A scene that pulls in one template takes load_depth_ through 1, 2, 1, 0. Only the return to 0
// runs finish_load, so that template is kept or dropped by the scene's result and not by its own.
bool SceneFiles::build_scene_text(std::string_view text, const std::string& label, std::string& error) {
    ++load_depth_;
    const bool ok = read_scene(text, label, error);
    --load_depth_;
    if (load_depth_ == 0) {
        finish_load(ok);
    }
    return ok;
}

bool SceneFiles::load_scene_file(const std::string& path, std::string& error) {
    std::string text;
    if (!read_file(path, text)) {
        const std::string msg = "scene: " + file_label(path) + ": cannot read " + path;
        log_error(msg);
        error = msg;
        return false;
    }
    return load_scene_text(text, file_label(path), error);
}

bool SceneFiles::load_scene_text(std::string_view text, const std::string& label, std::string& error) {
    // Each path from here closes the build, by abort_build on failure or end_build on success. The
    // caller's `error` is written only on failure.
    engine_.begin_build();
    std::string msg;
    if (!build_scene_text(text, label, msg)) {
        engine_.abort_build();
        log_error(msg);
        error = msg;
        return false;
    }
    engine_.end_build();
    return true;
}

std::string SceneFiles::template_path(const std::string& name) const {
    return asset_path(root_, "templates/" + name + ".json");
}

SceneObject* SceneFiles::find_template(const std::string& name, std::string& error) {
    SceneObject* root = nullptr;
    std::string msg;
    if (!load_template(name, root, msg)) {
        log_error(msg);
        error = msg;
        return nullptr;
    }
    return root;
}

SceneFiles::TemplateLookup SceneFiles::template_for_reference(const std::string& name, SceneObject*& out,
                                                              std::string& problem) {
    // The problems worded here carry no "scene: " prefix, unlike those of load_template, because
    // the reader puts them behind the file, object and field that made the reference.
    if (!plain_name(name)) {
        problem = "template name '" + name + "' is not a plain file name";
        return TemplateLookup::Missing;
    }
    auto it = templates_.find(name);
    if (it != templates_.end() && it->second) {
        out = it->second.get();
        return TemplateLookup::Found;
    }
    // Looking for the file first separates Missing, which is reported at the referring field, from
    // Failed, where the template's own message stands.
    if (!asset_exists(template_path(name))) {
        problem = "no template '" + name + "' (" + template_path(name) + " not found)";
        return TemplateLookup::Missing;
    }
    return load_template(name, out, problem) ? TemplateLookup::Found : TemplateLookup::Failed;
}

bool SceneFiles::load_template(const std::string& name, SceneObject*& out, std::string& error) {
    if (!plain_name(name)) {
        error = "scene: template name '" + name + "' is not a plain file name";
        return false;
    }
    auto it = templates_.find(name);
    if (it != templates_.end() && it->second) {
        out = it->second.get();
        return true;
    }
    std::string text;
    if (!read_file(template_path(name), text)) {
        error = "scene: no template '" + name + "' (cannot read " + template_path(name) + ")";
        return false;
    }
    ++load_depth_;
    SceneObject* root = nullptr;
    const bool ok = read_template(text, name, root, error);
    if (!ok && root && template_names_.count(root) == 0) {
        // It failed before it was cached, so the bookkeeping below would not see it.
        engine_.remove(root);
    }
    --load_depth_;
    if (load_depth_ == 0) {
        finish_load(ok);
    }
    // After a failure the root has been removed or will be when the outermost load ends, so the
    // pointer is not handed out.
    out = ok ? root : nullptr;
    return ok;
}

// Keeps both directions of the lookup in step and notes the name as new in this load, which is
// what lets finish_load take it back.
void SceneFiles::cache_template(const std::string& name, SceneObject& root) {
    templates_[name] = Ref<SceneObject>(&root);
    template_names_[&root] = name;
    fresh_templates_.push_back(name);
}

void SceneFiles::finish_load(bool ok) {
    auto fresh = std::move(fresh_templates_);
    // A moved-from vector has no specified content, so it is emptied explicitly before the next
    // load. On success nothing else is needed: the templates stay cached.
    fresh_templates_.clear();
    if (ok) {
        return;
    }
    for (const std::string& name : fresh) {
        auto it = templates_.find(name);
        if (it == templates_.end()) {
            continue;
        }
        if (SceneObject* root = it->second.get()) {
            // With the name forgotten first, on_object_removed finds no entry for this root and
            // leaves templates_ alone, so `it` is still valid for the erase below.
            template_names_.erase(root);
            engine_.remove(root);
        }
        templates_.erase(it);
    }
}

const std::string* SceneFiles::template_name(const Object& root) const {
    auto it = template_names_.find(&root);
    return it == template_names_.end() ? nullptr : &it->second;
}

const std::string* SceneFiles::file_id(const SceneObject& obj) const {
    auto it = file_ids_.find(obj.id());
    return it == file_ids_.end() ? nullptr : &it->second;
}

// The name map is keyed by address; an entry left behind could make a later object at the same
// address pass for a template.
void SceneFiles::on_object_removed(SceneObject& obj) {
    file_ids_.erase(obj.id());
    auto it = template_names_.find(&obj);
    if (it != template_names_.end()) {
        templates_.erase(it->second);
        template_names_.erase(it);
    }
}

std::string dump_scene(Engine& engine) {
    std::string out =
        "scene " + (engine.scene_name().empty() ? std::string("(unnamed)") : engine.scene_name()) + "\n";
    for (const auto& root : engine.roots()) {
        if (root->alive()) {
            dump_object(*root, out, 1);
        }
    }
    return out;
}

std::vector<std::string> validate_assets(const std::string& asset_root) {
    std::vector<std::string> problems;
    std::error_code ec;
    if (!fs::is_directory(asset_root, ec)) {
        problems.push_back("scene: no asset folder " + asset_root);
        return problems;
    }
    // Only what the game reads: scenes/*.json by name and templates/*.json by plain file name. Other
    // folders (the level generator's input, say) hold JSON that is not a scene.
    std::vector<fs::path> files;
    for (const char* folder : {"scenes", "templates"}) {
        // With `ec` a missing folder gives an empty loop instead of an exception, so an asset
        // folder without templates can still be checked.
        for (const auto& entry : fs::directory_iterator(fs::path(asset_root) / folder, ec)) {
            if (entry.is_regular_file(ec) && entry.path().extension() == ".json") {
                files.push_back(entry.path());
            }
        }
        ec.clear();
    }
    std::sort(files.begin(), files.end());

    // A scratch engine, so checking assets neither touches nor depends on a running game.
    Engine scratch;
    SceneFiles& sf = scratch.system<SceneFiles>();
    sf.set_asset_root(asset_root);
    const fs::path templates = fs::weakly_canonical(fs::path(asset_root) / "templates", ec);
    for (const fs::path& file : files) {
        std::string error;
        bool ok = false;
        // Both sides are made canonical so that two spellings of one folder compare equal.
        // Templates need their own path because they must hold exactly one object, and
        // load_template, unlike find_template, does not log.
        if (fs::weakly_canonical(file.parent_path(), ec) == templates) {
            SceneObject* root = nullptr;
            ok = sf.load_template(file.stem().string(), root, error);
        } else {
            scratch.begin_build();
            ok = sf.build_scene_file(file.string(), error);
            // The build is dropped even after a success, since only the outcome counts here.
            scratch.abort_build();
        }
        if (!ok) {
            // A scene that refers to a broken template fails with that template's message, so the
            // same text can appear once for the scene and again for the template.
            problems.push_back(error);
        }
    }
    return problems;
}

} // namespace engine
