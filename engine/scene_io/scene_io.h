// Scene and template files: loading them all or nothing, writing them back, scenes by name, the dump.
#pragma once

#include "engine/core/engine.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

namespace detail {
class SceneReader;
class SceneWriter;
} // namespace detail

// The engine's file-backed scenes and templates: where the asset folder is, which templates are loaded,
// and the ids objects carried in their files (kept so a file written back keeps its author's ids).
// Reached through engine.system<SceneFiles>(). The file format is described in assets/README.md.
class SceneFiles : public EngineSystem {
public:
    explicit SceneFiles(Engine& engine);
    ~SceneFiles() override;

    // The folder holding scenes/ and templates/ ("assets" until set).
    void set_asset_root(std::string folder);
    const std::string& asset_root() const { return root_; }

    // Registers every scenes/<name>.json the asset manifest lists with the engine under <name>; returns
    // how many were registered (0, logged, when there is no manifest).
    int register_scenes();

    // Builds a scene file's objects into the engine's open build (between Engine::begin_build and
    // end_build). False with `error` set on any fault; the caller then aborts the build.
    bool build_scene_file(const std::string& path, std::string& error);
    // The same from text; `label` names the file in messages ("Gameplay.json").
    bool build_scene_text(std::string_view text, const std::string& label, std::string& error);
    // Adds a scene file's objects to the running scene, all or nothing. A failure is logged. Opens its
    // own build, so never call it from inside one (a SceneBuilder uses build_scene_file).
    bool load_scene_file(const std::string& path, std::string& error);
    bool load_scene_text(std::string_view text, const std::string& label, std::string& error);

    // The template <root>/templates/<name>.json, loaded on first use and cached; copy it with
    // Engine::instantiate. nullptr (logged) when it cannot be loaded.
    SceneObject* find_template(const std::string& name, std::string& error);
    // The name a cached template root was loaded under, or nullptr for any other object.
    const std::string* template_name(const Object& root) const;

    // Writes `roots` and everything below them as a scene file. False with `error` set when a reference
    // points at an object that is neither written nor a cached template.
    bool write_objects(const std::vector<SceneObject*>& roots, std::string& out, std::string& error);
    // Every root of the running scene, surviving ones included.
    bool write_running_scene(std::string& out, std::string& error);

    // The id an object carried in its file, or nullptr.
    const std::string* file_id(const SceneObject& obj) const;

    void on_object_removed(SceneObject& obj) override;

private:
    friend class detail::SceneReader;
    friend class detail::SceneWriter;

    friend std::vector<std::string> validate_assets(const std::string& asset_root);

    enum class TemplateLookup { Found, Missing, Failed };

    std::string template_path(const std::string& name) const;
    // Cached, or loaded now. Missing: no such file (`problem` says why, for the field's message);
    // Failed: the file does not load (`problem` is its full message).
    TemplateLookup template_for_reference(const std::string& name, SceneObject*& out, std::string& problem);
    bool load_template(const std::string& name, SceneObject*& out, std::string& error);
    void cache_template(const std::string& name, SceneObject& root);
    // The readers proper (scene_reader.cpp); no bookkeeping of nested loads.
    bool read_scene(std::string_view text, const std::string& label, std::string& error);
    bool read_template(std::string_view text, const std::string& name, SceneObject*& root,
                       std::string& error);
    // Ends the outermost load: a failure drops every template first loaded during it, since what
    // failed may already point at them.
    void finish_load(bool ok);

    Engine& engine_;
    std::string root_ = "assets";
    // Cached templates by name; a Ref so a template removed by someone else is simply loaded again.
    std::unordered_map<std::string, Ref<SceneObject>> templates_;
    std::unordered_map<const Object*, std::string> template_names_;
    // Object::id() -> the "id" it had in its file.
    std::unordered_map<uint64_t, std::string> file_ids_;
    int load_depth_ = 0;
    std::vector<std::string> fresh_templates_;
};

// The running scene as an indented tree with every component's fields (the --dump inspector).
std::string dump_scene(Engine& engine);

// Loads every scenes/*.json and templates/*.json file of `asset_root` into a scratch engine, as scenes and
// templates, and returns one message per file that does not load (empty when all do).
std::vector<std::string> validate_assets(const std::string& asset_root);

} // namespace engine
