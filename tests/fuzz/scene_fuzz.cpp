// Fuzz target: scene files. Any text either loads or is refused with one message and nothing left
// behind; what loads is written back and loads again to the same scene, and survives a few frames.
#include "engine/core/component.h"
#include "engine/core/log.h"
#include "engine/scene_io/json_tree.h"
#include "engine/scene_io/scene_io.h"
#include "game/registration.h"
#include "tests/fuzz/fuzz_targets.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string_view>
#include <vector>

namespace fuzz {

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// Names and keys in a message come from the file: control characters in them must not reach the log raw.
bool one_plain_line(const std::string& s) {
    return std::none_of(s.begin(), s.end(), [](char ch) {
        const auto u = static_cast<unsigned char>(ch);
        return u < 0x20 || u == 0x7f;
    });
}

// The dump prints negative zero as "-0", while the writer leaves out a -0 position as the default it
// equals: the same value, so the comparison reads a lone -0 as 0.
std::string without_negative_zero(std::string s) {
    auto part_of_number = [](char ch) { return std::isdigit(static_cast<unsigned char>(ch)) || ch == '.'; };
    for (size_t i = s.find("-0"); i != std::string::npos; i = s.find("-0", i)) {
        const bool starts = i == 0 || !part_of_number(s[i - 1]);
        const bool ends = i + 2 >= s.size() || !(part_of_number(s[i + 2]) || s[i + 2] == 'e');
        if (starts && ends) {
            s.erase(i, 1);
        } else {
            i += 2;
        }
    }
    return s;
}

// Rotations go to the file as angles rounded to 1e-4 degrees; near a pitch of 90 degrees the angles read
// back can differ visibly while the rotation barely does. So rotations are compared as rotations, and
// the dump without them as text.
std::string without_rotations(std::string dump) {
    for (size_t i = dump.find(" rot("); i != std::string::npos; i = dump.find(" rot(", i)) {
        dump.erase(i, dump.find(')', i) - i + 1);
    }
    return dump;
}

void collect_rotations(const engine::SceneObject& obj, std::vector<engine::Quat>& out) {
    out.push_back(obj.local_rotation());
    for (size_t i = 0; i < obj.child_count(); ++i) {
        collect_rotations(*obj.child(i), out);
    }
}

std::vector<engine::Quat> rotations(const engine::Engine& engine) {
    std::vector<engine::Quat> out;
    for (const auto& root : engine.roots()) {
        if (root->alive()) {
            collect_rotations(*root, out);
        }
    }
    return out;
}

bool same_rotations(const std::vector<engine::Quat>& a, const std::vector<engine::Quat>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        const float d = std::fabs(glm::dot(a[i], b[i]));
        if (!(d >= 1.0f - 1e-5f)) {
            return false;
        }
    }
    return true;
}

// The scene reader's own JSON pass against nlohmann-json's: whatever ours takes, nlohmann-json takes too,
// as the same tree.
void same_json(std::string_view text) {
    engine::detail::JsonDocument fast;
    if (!fast.parse_fast(text)) {
        return;
    }
    engine::detail::JsonDocument reference;
    std::string error;
    check(reference.parse_reference(text, error), "our JSON pass takes what nlohmann-json refuses: " + error);
    check(same_tree(fast.root(), reference.root()), "our JSON pass reads another tree than nlohmann-json");
}

} // namespace

void scene_text(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        engine::set_log_to_stderr(false);
        game::register_all_components(engine::ComponentRegistry::get());
        return true;
    }();
    (void)ready;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    same_json(text);

    std::string written;
    std::string first_dump;
    std::vector<engine::Quat> first_rotations;
    {
        engine::Engine engine;
        auto& files = engine.system<engine::SceneFiles>();
        // The real templates, so references to them load as they do in the game.
        files.set_asset_root(BB_ASSETS_DIR);
        std::string error;
        if (!files.load_scene_text(text, "Fuzz.json", error)) {
            check(error.rfind("scene: ", 0) == 0, "a refusal without the loader's prefix: " + error);
            check(one_plain_line(error), "a refusal holds control characters: " + error);
            check(engine.roots().empty(), "a refused scene left objects behind: " + error);
            return;
        }
        first_dump = without_rotations(engine::dump_scene(engine));
        first_rotations = rotations(engine);
        std::string werr;
        check(files.write_running_scene(written, werr), "a loaded scene cannot be written back: " + werr);
        for (int i = 0; i < 3; ++i) {
            engine.step(kFrame);
        }
    }
    engine::Engine again;
    auto& files = again.system<engine::SceneFiles>();
    files.set_asset_root(BB_ASSETS_DIR);
    std::string error;
    check(files.load_scene_text(written, "Fuzz.json", error), "a written scene does not load: " + error);
    check(without_negative_zero(without_rotations(engine::dump_scene(again))) ==
              without_negative_zero(first_dump),
          "a written scene loads as a different scene:\n" + written);
    check(same_rotations(rotations(again), first_rotations),
          "a written scene loads other rotations:\n" + written);
}

} // namespace fuzz

#ifdef BB_LIBFUZZER
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::scene_text(data, size);
    return 0;
}
#endif
