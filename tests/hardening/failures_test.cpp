// Failures the real executable must report as failures: a scene or template that breaks after start-up
// (headless and scripted runs stop with exit code 3, a window shows the error screen with a way back), a
// recording or a screenshot that cannot be written, a stored window size no display can take, and two
// instances on one data folder.
#include "engine/core/prefs.h"
#include "game_run.h"
#include "slurp.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>

namespace fs = std::filesystem;
using hardening::has_line;
using hardening::RunRequest;
using hardening::RunResult;
using Json = nlohmann::ordered_json;

namespace {

using testing_support::slurp;

void edit_json(const fs::path& file, const std::function<void(Json&)>& edit) {
    Json doc = Json::parse(slurp(file));
    edit(doc);
    std::ofstream(file, std::ios::trunc) << doc.dump(2);
}

Json* find_component(Json& obj, const std::string& type) {
    if (obj.contains("components")) {
        for (Json& c : obj["components"]) {
            if (c["type"] == type) {
                return &c;
            }
        }
    }
    if (obj.contains("children")) {
        for (Json& child : obj["children"]) {
            if (Json* found = find_component(child, type)) {
                return found;
            }
        }
    }
    return nullptr;
}

Json* find_in_doc(Json& doc, const std::string& type) {
    for (Json& root : doc["objects"]) {
        if (Json* found = find_component(root, type)) {
            return found;
        }
    }
    return nullptr;
}

// A copy of the game's assets whose start scene goes on to "Gameplay" instead of the menu, so a broken level
// is met after start-up without any input.
fs::path assets_leading_to_gameplay(const std::string& name) {
    const fs::path assets = fs::path(hardening::fresh_dir(name)) / "assets";
    fs::copy(BB_ASSETS_DIR, assets, fs::copy_options::recursive);
    edit_json(assets / "scenes" / "Splash.json", [](Json& doc) {
        Json* ads = find_in_doc(doc, "AdsManager");
        ASSERT_NE(ads, nullptr);
        (*ads)["fields"]["nextSceneName"] = "Gameplay";
    });
    return assets;
}

// A data folder where consent was given, so the start scene moves on at once.
fs::path consented_data(const std::string& name, const std::string& extra_ints = "") {
    const fs::path data = hardening::fresh_dir(name);
    std::ofstream(data / "prefs.json")
        << "{\"version\": 1, \"int\": {\"isConsentYes\": 1" << extra_ints << "}, \"float\": {}}";
    return data;
}

RunResult run(const std::vector<std::string>& args, const fs::path& assets = {},
              std::vector<std::string> env = {}) {
    RunRequest request;
    request.args = args;
    if (!assets.empty()) {
        env.push_back("BASEBREAKER_ASSETS=" + assets.string());
    }
    request.env = env;
    return hardening::run_game(request);
}

bool has_display() {
    const char* d = std::getenv("DISPLAY");
    return d && *d;
}

// One way to break the level or a template it uses, and the words the message must carry.
struct LateBreak {
    std::string name;
    std::string file;
    std::function<void(const fs::path&)> apply;
    std::string message;
};

std::vector<LateBreak> late_breaks() {
    auto rewrite = [](std::string text) {
        return [text](const fs::path& f) { std::ofstream(f, std::ios::trunc) << text; };
    };
    return {
        {"truncated", "scenes/Gameplay.json",
         [](const fs::path& f) {
             std::string t = slurp(f);
             t.resize(t.size() / 2);
             std::ofstream(f, std::ios::trunc) << t;
         },
         "scene: Gameplay.json: malformed JSON"},
        {"garbage", "scenes/Gameplay.json",
         rewrite("\x7f"
                 "ELF\x02\x01 not a scene"),
         "scene: Gameplay.json: malformed JSON"},
        {"template name leaving the folder", "scenes/Gameplay.json",
         [](const fs::path& f) {
             std::string t = slurp(f);
             const std::string from = "{\"template\": \"TreeGrowth\"}";
             t.replace(t.find(from), from.size(), "{\"template\": \"../scenes/MainMenu\"}");
             std::ofstream(f, std::ios::trunc) << t;
         },
         "template name '../scenes/MainMenu' is not a plain file name"},
        {"duplicate id", "scenes/Gameplay.json",
         [](const fs::path& f) {
             std::string t = slurp(f);
             const std::string from = "\"id\": \"base1\"";
             t.replace(t.find(from), from.size(), "\"id\": \"environment\"");
             std::ofstream(f, std::ios::trunc) << t;
         },
         "'environment'"},
        {"unknown component", "templates/TreeGrowth.json",
         [](const fs::path& f) {
             edit_json(f, [](Json& doc) {
                 doc["objects"][0]["components"].push_back({{"type", "TreeGrowth2"}});
             });
         },
         "scene: TreeGrowth.json: "},
        {"radius of 1e300", "scenes/Gameplay.json",
         [](const fs::path& f) {
             std::string t = slurp(f);
             const std::string from = "{\"type\": \"SphereCollider\"}";
             t.replace(t.find(from), from.size(),
                       "{\"type\": \"SphereCollider\", \"fields\": {\"radius\": 1e300}}");
             std::ofstream(f, std::ios::trunc) << t;
         },
         "is out of range"},
    };
}

// Before, each of these left the game on the loading panel and ended the run with exit code 0.
TEST(LateSceneLoad, BrokenLevelStopsAHeadlessRunWithCodeThreeAndItsMessage) {
    const std::vector<LateBreak> breaks = late_breaks();
    for (size_t i = 0; i < breaks.size(); ++i) {
        const LateBreak& b = breaks[i];
        const fs::path assets = assets_leading_to_gameplay("late_" + std::to_string(i));
        b.apply(assets / b.file);
        const fs::path data = consented_data("late_data");
        const RunResult r = run({"--headless", "--frames", "120", "--data-dir", data.string()}, assets);
        EXPECT_EQ(r.term_signal, 0) << b.name << "\n" << r.err;
        EXPECT_EQ(r.exit_code, 3) << b.name << "\n" << r.err;
        bool named = false;
        for (const std::string& line : hardening::lines_of(r.err)) {
            named |= line.rfind("basebreaker: scene: ", 0) == 0 && line.find(b.message) != std::string::npos;
        }
        EXPECT_TRUE(named) << b.name << ": expected a line with '" << b.message << "' in\n" << r.err;
        EXPECT_NE(r.out.find("summary: scene Splash"), std::string::npos)
            << b.name << ": the old scene is kept\n"
            << r.out;
    }
}

TEST(LateSceneLoad, AutoplayFromTheMenuStopsWithCodeThree) {
    const fs::path assets = fs::path(hardening::fresh_dir("late_autoplay")) / "assets";
    fs::copy(BB_ASSETS_DIR, assets, fs::copy_options::recursive);
    std::ofstream(assets / "scenes" / "Gameplay.json", std::ios::trunc) << "{\"objects\": [{\"name\": 5}]}";
    const RunResult r = run(
        {"--headless", "--autoplay", "--scene", "MainMenu", "--data-dir", consented_data("late_ap").string()},
        assets);
    EXPECT_EQ(r.exit_code, 3) << r.out << r.err;
    EXPECT_TRUE(has_line(r.err, "basebreaker: scene: Gameplay.json: object 0 has no \"name\" string"))
        << r.err;
}

// A replay drives the window through the real input path: the error screen comes up, Return takes the
// player back to the menu and the run ends normally there; a press on Quit ends it with code 3.
TEST(LateSceneLoad, WindowShowsTheErrorScreenWithAWayBackToTheMenu) {
    if (!has_display()) {
        GTEST_SKIP() << "needs a display; scripts/test runs the suite under xvfb-run";
    }
    const fs::path assets = assets_leading_to_gameplay("late_window");
    std::ofstream(assets / "scenes" / "Gameplay.json", std::ios::trunc) << "{\"objects\": [";
    const std::string idle = "f 0.0166666675 | | | 0,0,0,0 | 0,0\n";
    auto replay = [&](const std::string& name, const std::string& action_frame) {
        const fs::path file = fs::path(hardening::fresh_dir(name)) / "run.input";
        std::ofstream out(file);
        out << "basebreaker-input 1 seed=3 scene=Splash autoplay=- ads=manual\n";
        for (int i = 0; i < 20; ++i) {
            out << idle;
        }
        out << action_frame;
        for (int i = 0; i < 20; ++i) {
            out << idle;
        }
        return file;
    };
    {
        const fs::path data = consented_data("late_window_back");
        const fs::path shot = data / "menu.png";
        const RunResult r =
            run({"--replay", replay("late_back", "f 0.0166666675 | return | | 0,0,0,0 | 0,0\n").string(),
                 "--data-dir", data.string(), "-s", "1280x720", "--screenshot", shot.string()},
                assets);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_TRUE(has_line(r.err,
                             "basebreaker: scene: Gameplay.json: malformed JSON at line 1, column 14: "
                             "syntax error while parsing value - unexpected end of input; expected '[', '{', "
                             "or a literal"))
            << r.err;
        // A routine line: in a window it goes to the log file, not the console.
        const std::string log = slurp(data / "log.txt");
        EXPECT_NE(log.find("app: back in the menu after a scene failed to load"), std::string::npos) << log;
        EXPECT_NE(r.out.find("summary: scene MainMenu"), std::string::npos) << r.out;
        EXPECT_TRUE(fs::exists(shot));
    }
    {
        // The Quit button of a 1280x720 window: centre right, at 72 percent of the height.
        const RunResult r = run(
            {"--replay", replay("late_quit", "f 0.0166666675 | | 0,790,546,1 | 0,0,790,546 | 0,0\n").string(),
             "--data-dir", consented_data("late_window_quit").string(), "-s", "1280x720"},
            assets);
        EXPECT_EQ(r.exit_code, 3) << r.err;
        EXPECT_EQ(r.err.find("back in the menu"), std::string::npos) << r.err;
    }
    {
        // Scripted window runs stop like headless ones, with the screen in the screenshot.
        const fs::path data = consented_data("late_window_frames");
        const RunResult r = run(
            {"--frames", "60", "--data-dir", data.string(), "--screenshot", (data / "error.png").string()},
            assets);
        EXPECT_EQ(r.exit_code, 3) << r.err;
        EXPECT_TRUE(fs::exists(data / "error.png"));
    }
}

TEST(OutputFiles, UnwritableRecordingOrScreenshotIsAFailure) {
    {
        // Refused when not even the first line can be written.
        const RunResult r = run({"--headless", "--frames", "30", "--record", "/dev/full", "--data-dir",
                                 consented_data("rec_full").string()});
        EXPECT_EQ(r.exit_code, 2) << r.err;
        EXPECT_TRUE(has_line(r.err, "basebreaker: record: cannot write /dev/full (No space left on device)"))
            << r.err;
    }
    {
        // The disk fills up during the run: one line when it happens, and the run fails.
        const fs::path data = consented_data("rec_fills");
        RunRequest request;
        request.args = {"--headless", "--frames",   "600", "--record", (data / "run.input").string(),
                        "--data-dir", data.string()};
        request.max_file_size = 4096;
        const RunResult r = hardening::run_game(request);
        EXPECT_EQ(r.term_signal, 0) << r.err;
        EXPECT_EQ(r.exit_code, 1) << r.err;
        int lines = 0;
        for (const std::string& line : hardening::lines_of(r.err)) {
            lines += line == "basebreaker: record: cannot write " + (data / "run.input").string() +
                                 " (File too large); the recording is incomplete";
        }
        EXPECT_EQ(lines, 1) << r.err;
    }
    {
        const RunResult r = run({"--headless", "--frames", "3", "--screenshot", "shot.png"});
        EXPECT_EQ(r.exit_code, 2) << r.err;
        EXPECT_NE(r.err.find("--screenshot"), std::string::npos) << r.err;
    }
    if (has_display()) {
        const fs::path data = consented_data("shot_nowhere");
        const RunResult r = run({"--frames", "3", "--screenshot",
                                 (data / "no" / "such" / "shot.png").string(), "--data-dir", data.string()});
        EXPECT_EQ(r.exit_code, 1) << r.err;
        EXPECT_NE(r.err.find("shot.png"), std::string::npos) << r.err;
    }
}

// Sizes a damaged or foreign store may hold: the window opens within the minimum and the display, and what
// is stored back is a size it can open at.
TEST(StoredWindowSize, AnyStoredSizeOpensAndStoresAUsableOne) {
    if (!has_display()) {
        GTEST_SKIP() << "needs a display; scripts/test runs the suite under xvfb-run";
    }
    for (const auto& [w, h] :
         std::vector<std::pair<int, int>>{{100000, 100000}, {0, 0}, {-5, -5}, {100, 5000}}) {
        const fs::path data = consented_data("winsize", ", \"WindowWidth\": " + std::to_string(w) +
                                                            ", \"WindowHeight\": " + std::to_string(h));
        const RunResult r = run({"--frames", "5", "--data-dir", data.string()});
        ASSERT_EQ(r.exit_code, 0) << w << "x" << h << "\n" << r.err;
        engine::PreferenceStore back((data / "prefs.json").string());
        back.load();
        const int sw = back.get_int("WindowWidth", -1);
        const int sh = back.get_int("WindowHeight", -1);
        EXPECT_GE(sw, 640) << w << "x" << h;
        EXPECT_GE(sh, 360) << w << "x" << h;
        EXPECT_LE(sw, 16384) << w << "x" << h;
        EXPECT_LE(sh, 16384) << w << "x" << h;
    }
}

// Three runs at once on one folder: each ends normally, no save fails, one of them keeps the folder and the
// others say in one line that they will not save; the store reads back whole.
TEST(SharedDataFolder, SimultaneousRunsNeverBreakTheStore) {
    const fs::path data = consented_data("shared");
    std::vector<std::future<RunResult>> runs;
    for (int i = 0; i < 3; ++i) {
        runs.push_back(std::async(std::launch::async, [&data] {
            return run({"--headless", "--frames", "300", "--data-dir", data.string()});
        }));
    }
    int refused = 0;
    for (auto& f : runs) {
        const RunResult r = f.get();
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.err.find("cannot replace"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("cannot write"), std::string::npos) << r.err;
        refused += r.err.find("another Basebreaker is using") != std::string::npos;
    }
    EXPECT_LE(refused, 2);
    engine::PreferenceStore back((data / "prefs.json").string());
    back.load();
    EXPECT_EQ(back.get_int("isConsentYes", -1), 1);
    for (const auto& e : fs::directory_iterator(data)) {
        const fs::path name = e.path().filename();
        if (name != "log.txt" && name != "log.1.txt") {
            EXPECT_EQ(name, "prefs.json") << "left behind: " << e.path();
        }
    }
}

// While another process holds the folder, the game runs normally and says once that it will not save.
TEST(SharedDataFolder, RunBesideTheHolderKeepsItsHandsOffTheStore) {
    const fs::path data = consented_data("held");
    const std::string stored = slurp(data / "prefs.json");
    engine::PreferenceStore holder((data / "prefs.json").string());
    ASSERT_TRUE(holder.lock_folder());
    const RunResult r = run({"--headless", "--frames", "200", "--data-dir", data.string()});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    int lines = 0;
    for (const std::string& line : hardening::lines_of(r.err)) {
        lines += line.find("another Basebreaker is using " + data.string()) != std::string::npos;
    }
    EXPECT_EQ(lines, 1) << r.err;
    EXPECT_EQ(slurp(data / "prefs.json"), stored);
}

} // namespace
