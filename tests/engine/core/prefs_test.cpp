// The preference store: typed reads, defaults, atomic saves and unreadable files.
#include "engine/core/log.h"
#include "engine/core/prefs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using engine::PreferenceStore;

namespace {

class Prefs : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::path(::testing::TempDir()) / ("prefs_" + std::to_string(::getpid()) + "_" +
                                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        path = (dir / "prefs.json").string();
        sink = engine::attach_log_sink([this](engine::LogLevel, std::string_view l) { lines.emplace_back(l); });
    }
    void TearDown() override {
        engine::detach_log_sink(sink);
        fs::remove_all(dir);
    }
    fs::path dir;
    std::string path;
    int sink = 0;
    std::vector<std::string> lines;
};

TEST_F(Prefs, TypedEntriesSurviveASaveAndTheOtherTypeReadsAsDefault) {
    PreferenceStore a(path);
    a.set_int("Quality", 3);
    a.set_float("Opacity", 0.5f);
    ASSERT_TRUE(a.save());
    PreferenceStore b(path);
    b.load();
    EXPECT_EQ(b.get_int("Quality"), 3);
    EXPECT_FLOAT_EQ(b.get_float("Opacity"), 0.5f);
    EXPECT_EQ(b.get_int("Opacity", 7), 7);
    EXPECT_FLOAT_EQ(b.get_float("Quality", 1.5f), 1.5f);
    EXPECT_EQ(b.get_int("quality", -1), -1) << "keys are case-sensitive";
    EXPECT_TRUE(b.has_key("Quality"));
    EXPECT_FALSE(b.has_key("Missing"));
    EXPECT_FALSE(fs::exists(path + ".tmp"));
}

TEST_F(Prefs, UnreadableFileIsMovedAsideWithOneLineAndDefaultsUsed) {
    const char* bad_files[] = {"{ not json", "[1,2,3]", "{\"int\": {\"Quality\": \"high\"}}", "",
                               "{\"int\": {\"x\": 99999999999}}"};
    for (const char* text : bad_files) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::ofstream(path) << text;
        lines.clear();
        PreferenceStore s(path);
        s.load();
        EXPECT_EQ(s.get_int("Quality", 0), 0) << text;
        EXPECT_FALSE(fs::exists(path)) << text;
        int aside = 0;
        for (auto& e : fs::directory_iterator(dir)) {
            aside += e.path().filename().string().find("prefs.json.corrupt-") == 0;
        }
        EXPECT_EQ(aside, 1) << text;
        ASSERT_EQ(lines.size(), 1u) << text;
        EXPECT_NE(lines[0].find("moved to"), std::string::npos);
        // The game then saves over it cleanly.
        s.set_int("Quality", 2);
        EXPECT_TRUE(s.save());
    }
}

TEST_F(Prefs, SaveIntoAnUnwritableFolderFailsWithALogLine) {
    PreferenceStore s((dir / "file_not_dir" / "prefs.json").string());
    std::ofstream(dir / "file_not_dir") << "x";
    s.set_int("a", 1);
    EXPECT_FALSE(s.save());
    EXPECT_FALSE(lines.empty());
    EXPECT_EQ(s.get_int("a"), 1) << "nothing is lost in memory";
}

TEST_F(Prefs, MissingFileIsAnEmptyStore) {
    PreferenceStore s(path);
    s.load();
    EXPECT_TRUE(s.entries().empty());
    EXPECT_TRUE(lines.empty());
}

} // namespace
