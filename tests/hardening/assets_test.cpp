// Bad data: every scene and template under assets/ loads with every component class linked, and a table of
// broken copies of the real files each stops the real executable with its exact message and exit code 3.
#include "engine/core/component.h"
#include "engine/scene_io/scene_io.h"
#include "game/registration.h"
#include "game_run.h"
#include "slurp.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace fs = std::filesystem;
using hardening::has_line;
using hardening::RunResult;
using Json = nlohmann::ordered_json;

namespace {

TEST(Assets, EverySceneAndTemplateLoads) {
    game::register_all_components(engine::ComponentRegistry::get());
    for (const char* scene : {"Splash", "MainMenu", "Gameplay"}) {
        EXPECT_TRUE(fs::exists(fs::path(BB_ASSETS_DIR) / "scenes" / (std::string(scene) + ".json"))) << scene;
    }
    const std::vector<std::string> problems = engine::validate_assets(BB_ASSETS_DIR);
    for (const auto& p : problems) {
        ADD_FAILURE() << p;
    }
}

// The game reads scenes/*.json and templates/*.json only; JSON elsewhere (the level generator's input) is
// not a scene and must not be reported as a broken one.
TEST(Assets, OnlyScenesAndTemplatesAreChecked) {
    const fs::path root = hardening::fresh_dir("validate");
    fs::create_directories(root / "scenes" / "drafts");
    fs::create_directories(root / "templates");
    fs::create_directories(root / "level");
    std::ofstream(root / "scenes" / "Good.json") << R"({"objects": [{"name": "A"}]})";
    std::ofstream(root / "scenes" / "drafts" / "Old.json") << R"({"bases": []})";
    std::ofstream(root / "level" / "Gameplay.level.json") << R"({"bases": []})";
    std::ofstream(root / "templates" / "Bad.json") << R"({"objects": [{"name": "B", "tag": 3}]})";
    EXPECT_EQ(engine::validate_assets(root.string()),
              std::vector<std::string>{"scene: Bad.json: B: key 'tag': expected a string, got 3"});
}

using testing_support::slurp;

// A component of the given type somewhere in a file, with the path of the object holding it.
struct Found {
    Json* component = nullptr;
    Json* object = nullptr;
    std::string path;
};

bool find_in(Json& obj, const std::string& parent, const std::string& type, Found& out) {
    const std::string path =
        parent.empty() ? obj["name"].get<std::string>() : parent + "/" + obj["name"].get<std::string>();
    if (obj.contains("components")) {
        for (Json& c : obj["components"]) {
            if (c["type"] == type) {
                out = {&c, &obj, path};
                return true;
            }
        }
    }
    if (obj.contains("children")) {
        for (Json& child : obj["children"]) {
            if (find_in(child, path, type, out)) {
                return true;
            }
        }
    }
    return false;
}

Found find_component(Json& doc, const std::string& type) {
    Found f;
    for (Json& root : doc["objects"]) {
        if (find_in(root, "", type, f)) {
            return f;
        }
    }
    ADD_FAILURE() << "no " << type << " component in the file";
    return f;
}

// One broken file: which file, the scene to start in ("" for the game's own start scene), and the break,
// which edits the copy and returns the message it must give.
struct Breakage {
    std::string name;
    std::string file;
    std::string scene;
    std::function<std::string(const fs::path& file)> apply;
};

// Edits a file's JSON; `edit` returns the expected message.
std::function<std::string(const fs::path&)>
edit_json(std::function<std::string(Json&, const std::string&)> edit) {
    return [edit](const fs::path& file) {
        Json doc = Json::parse(slurp(file));
        const std::string message = edit(doc, "scene: " + file.filename().string() + ": ");
        std::ofstream(file, std::ios::trunc) << doc.dump(2);
        return message;
    };
}

std::vector<Breakage> breakages() {
    return {
        {"truncated", "scenes/Splash.json", "",
         [](const fs::path& file) {
             // Cut just after the first object's opening brace: the parser runs out looking for a key.
             std::string text = slurp(file);
             const size_t cut = text.find('{', text.find("\"objects\"")) + 1;
             text.resize(cut);
             std::ofstream(file, std::ios::trunc) << text;
             const size_t line = static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
             const size_t column = text.size() - (text.rfind('\n') + 1) + 1;
             return "scene: Splash.json: malformed JSON at line " + std::to_string(line) + ", column " +
                    std::to_string(column) +
                    ": syntax error while parsing object key - unexpected end of input; expected string "
                    "literal";
         }},
        {"wrong type", "scenes/MainMenu.json", "MainMenu", edit_json([](Json& doc, const std::string& at) {
             Found f = find_component(doc, "Text");
             (*f.component)["fields"]["fontSize"] = "large";
             return at + f.path + ": Text: field 'fontSize': expected a number, got a string";
         })},
        {"unknown component", "scenes/Splash.json", "", edit_json([](Json& doc, const std::string& at) {
             Found f = find_component(doc, "AdsManager");
             (*f.object)["components"].push_back({{"type", "AdManager"}});
             return at + f.path + ": unknown component 'AdManager'";
         })},
        {"dangling reference", "scenes/Gameplay.json", "Gameplay",
         edit_json([](Json& doc, const std::string& at) {
             Found f = find_component(doc, "GameManager");
             (*f.component)["fields"]["TpsPlayer"] = {{"ref", "no-such-id"}};
             return at + f.path + ": GameManager: field 'TpsPlayer': no object with id 'no-such-id'";
         })},
        {"missing required reference", "scenes/Gameplay.json", "Gameplay",
         edit_json([](Json& doc, const std::string& at) {
             Found f = find_component(doc, "GameManager");
             (*f.component)["fields"].erase("Environment");
             return at + f.path + ": GameManager: required field 'Environment' is not set";
         })},
        {"broken template", "templates/TreeGrowth.json", "Gameplay",
         edit_json([](Json& doc, const std::string& at) {
             Found f = find_component(doc, "TreeGrow");
             (*f.component)["fields"]["Sped"] = 2;
             return at + f.path + ": TreeGrow: unknown field 'Sped'";
         })},
    };
}

void PrintTo(const Breakage& b, std::ostream* os) {
    *os << b.name << " (" << b.file << ")";
}

class BrokenAssetFile : public ::testing::TestWithParam<Breakage> {};

TEST_P(BrokenAssetFile, StopsTheGameWithItsMessageAndExitCodeThree) {
    const Breakage& b = GetParam();
    const fs::path assets = fs::path(hardening::fresh_dir("assets")) / "assets";
    fs::copy(BB_ASSETS_DIR, assets, fs::copy_options::recursive);
    const std::string message = b.apply(assets / b.file);
    ASSERT_FALSE(HasFailure());

    const fs::path data = hardening::fresh_dir("data");
    const std::string stored =
        "{\n  \"version\": 1,\n  \"int\": {\"isConsentYes\": 1},\n  \"float\": {}\n}\n";
    std::ofstream(data / "prefs.json") << stored;
    hardening::RunRequest request;
    request.args = {"--headless", "--frames", "5", "--data-dir", data.string()};
    if (!b.scene.empty()) {
        request.args.insert(request.args.end(), {"--scene", b.scene});
    }
    request.env = {"BASEBREAKER_ASSETS=" + assets.string()};
    const RunResult r = hardening::run_game(request);
    EXPECT_EQ(r.term_signal, 0) << r.err;
    EXPECT_EQ(r.exit_code, 3) << r.err;
    EXPECT_TRUE(has_line(r.err, "error: " + message)) << "expected: " << message << "\ngot:\n" << r.err;
    // Said once: a second copy of the line under another prefix only buries it.
    size_t copies = 0;
    for (size_t at = r.err.find(message); at != std::string::npos; at = r.err.find(message, at + 1)) {
        ++copies;
    }
    EXPECT_EQ(copies, 1u) << r.err;
    EXPECT_EQ(slurp(data / "prefs.json"), stored) << "a run refused at start-up changed the store";
}

std::string case_name(const ::testing::TestParamInfo<Breakage>& info) {
    std::string name = info.param.name;
    std::replace(name.begin(), name.end(), ' ', '_');
    return name;
}

INSTANTIATE_TEST_SUITE_P(Table, BrokenAssetFile, ::testing::ValuesIn(breakages()), case_name);

} // namespace
