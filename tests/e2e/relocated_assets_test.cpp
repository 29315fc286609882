// The game installed elsewhere: the executable beside a copy of the build's asset folder, as a package
// would lay it out, reads everything from that copy and nothing from the build or source trees.
#include "game_run.h"
#include "slurp.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

#ifndef BB_HAVE_WINDOW
#define BB_HAVE_WINDOW 0
#endif

namespace {

using testing_support::slurp;

class RelocatedGame : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::path(hardening::fresh_dir("installed"));
        fs::create_directories(root / "bin");
        fs::copy(BB_ASSETS_DIR, root / "assets", fs::copy_options::recursive);
        exe = (root / "bin" / "basebreaker").string();
        fs::copy_file(hardening::game_exe(), exe);
    }
    hardening::RunResult run(std::vector<std::string> args) const {
        hardening::RunRequest r;
        r.exe = exe;
        r.args = std::move(args);
        r.args.insert(r.args.end(), {"--data-dir", hardening::fresh_dir("installed_data")});
        // An asset folder named in the environment would win over the one beside the executable.
        r.env = {"BASEBREAKER_ASSETS="};
        return hardening::run_game(r);
    }
    fs::path root;
    std::string exe;
};

TEST_F(RelocatedGame, PlaysIntoTheLevelFromTheCopiedAssets) {
    const auto r = run({"--headless", "--autoplay", "--seed", "3", "--frames", "900"});
    EXPECT_EQ(r.term_signal, 0) << r.err;
    EXPECT_NE(r.out.find("summary: scene Gameplay"), std::string::npos) << r.out << r.err;
    EXPECT_EQ(r.err.find("cannot"), std::string::npos) << r.err;
}

TEST_F(RelocatedGame, TheCopysManifestDecidesWhichScenesExist) {
    // Without the consent scene in the copy's manifest the game starts in the main menu, which it would
    // not if it read the build's or the source tree's assets.
    std::string manifest = slurp(root / "assets" / "manifest.txt");
    const std::string splash = "scenes/Splash.json\n";
    ASSERT_NE(manifest.find(splash), std::string::npos);
    manifest.erase(manifest.find(splash), splash.size());
    std::ofstream(root / "assets" / "manifest.txt", std::ios::binary | std::ios::trunc) << manifest;
    const auto r = run({"--headless", "--frames", "5"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("summary: scene MainMenu"), std::string::npos) << r.out;
}

TEST_F(RelocatedGame, TheUiFontIsTheOneShippedWithTheAssets) {
    const char* display = std::getenv("DISPLAY");
    if (!BB_HAVE_WINDOW || !display || !*display) {
        GTEST_SKIP() << "no display; scripts/test runs this under xvfb-run";
    }
    const auto ok = run({"--frames", "3", "-s", "640x360"});
    ASSERT_EQ(ok.exit_code, 0) << ok.err;
    EXPECT_EQ(ok.err.find("no UI texts"), std::string::npos) << ok.err;
    // Taken away from the copy, the font is missed by its path there: nothing falls back to the system's.
    fs::remove(root / "assets" / "fonts" / "DejaVuSans.ttf");
    const auto missing = run({"--frames", "3", "-s", "640x360"});
    EXPECT_EQ(missing.exit_code, 0) << missing.err;
    EXPECT_NE(missing.err.find("no UI texts: " + (root / "assets" / "fonts" / "DejaVuSans.ttf").string()),
              std::string::npos)
        << missing.err;
}

} // namespace
