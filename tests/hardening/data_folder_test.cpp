// The game on a data folder it cannot write or read: a full disk, a read-only folder, an unreadable store.
// Each run ends normally, says what went wrong in one clear line, and keeps the player's old file.
#include "engine/core/prefs.h"
#include "game_run.h"
#include "slurp.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using hardening::has_line;
using hardening::RunRequest;
using hardening::RunResult;

namespace {

// Past the splash into the menu, so the run saves on a scene change and again on quit.
RunRequest short_run(bool unprivileged = false) {
    RunRequest request;
    request.args = {"--headless", "--frames", "400"};
    request.unprivileged = unprivileged;
    return request;
}

const char* const kStoredText =
    "{\n  \"version\": 1,\n  \"int\": {\"HardeningMarker\": 5, \"isConsentYes\": 1},\n"
    "  \"float\": {\"MusicVolume\": 0.25}\n}\n";

using testing_support::slurp;

// What a run left in the data folder besides the store and the log.
std::vector<std::string> leftovers(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) {
        const fs::path name = e.path().filename();
        if (name != "prefs.json" && name != "log.txt" && name != "log.1.txt") {
            names.push_back(e.path().filename().string());
        }
    }
    return names;
}

RunResult run_on(const fs::path& data, RunRequest request) {
    request.args.insert(request.args.end(), {"--data-dir", data.string()});
    return hardening::run_game(request);
}

void expect_clean_exit(const RunResult& r) {
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.term_signal, 0) << r.err;
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
}

TEST(DataFolder, FullDiskKeepsTheOldStoreAndSaysSo) {
    const fs::path data = hardening::fresh_dir("full");
    std::ofstream(data / "prefs.json") << kStoredText;
    RunRequest request = short_run();
    // Smaller than any store the game writes: every save runs out of room part-way.
    request.max_file_size = 64;
    const RunResult r = run_on(data, request);
    expect_clean_exit(r);
    const std::string store = (data / "prefs.json").string();
    EXPECT_TRUE(has_line(r.err, "error: prefs: cannot write " + store + ": File too large")) << r.err;
    EXPECT_EQ(slurp(data / "prefs.json"), kStoredText) << "a failed save must not touch the old store";
    EXPECT_TRUE(leftovers(data).empty()) << "a half-written temporary file stays behind";
}

class UnprivilegedDataFolder : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() == 0) {
            // Root ignores file modes; the runs drop to an unprivileged user instead.
            RunRequest probe_request = short_run(true);
            probe_request.args = {"--version"};
            const RunResult probe = hardening::run_game(probe_request);
            if (probe.exit_code != 0) {
                GTEST_SKIP() << "cannot run the game as an unprivileged user here: " << probe.err;
            }
        }
    }
};

TEST_F(UnprivilegedDataFolder, ReadOnlyFolderKeepsSettingsAndSaysWhyNothingIsSaved) {
    const fs::path data = hardening::fresh_dir("readonly");
    std::ofstream(data / "prefs.json") << kStoredText;
    fs::permissions(data, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    const RunRequest request = short_run(true);
    const RunResult r = run_on(data, request);
    fs::permissions(data, fs::perms::owner_write, fs::perm_options::add);
    expect_clean_exit(r);
    const std::string store = (data / "prefs.json").string();
    EXPECT_TRUE(has_line(r.err, "error: prefs: cannot write " + store + ": Permission denied")) << r.err;
    EXPECT_EQ(r.err.find("moved to"), std::string::npos) << "a readable store is not moved aside: " << r.err;
    EXPECT_EQ(slurp(data / "prefs.json"), kStoredText);
    EXPECT_TRUE(leftovers(data).empty());
}

TEST_F(UnprivilegedDataFolder, FolderThatCannotBeCreatedRunsWithoutSaving) {
    const fs::path parent = hardening::fresh_dir("nocreate");
    fs::permissions(parent, fs::perms::owner_write, fs::perm_options::remove);
    const fs::path data = parent / "basebreaker";
    const RunRequest request = short_run(true);
    const RunResult r = run_on(data, request);
    fs::permissions(parent, fs::perms::owner_write, fs::perm_options::add);
    expect_clean_exit(r);
    EXPECT_TRUE(has_line(r.err, "warning: app: cannot create the data folder " + data.string() +
                                    " (Permission denied); settings will not be kept"))
        << r.err;
    EXPECT_FALSE(fs::exists(data));
}

TEST_F(UnprivilegedDataFolder, UnreadableStoreIsMovedAsideWithTheReason) {
    const fs::path data = hardening::fresh_dir("unreadable");
    fs::permissions(data, fs::perms::all);
    std::ofstream(data / "prefs.json") << kStoredText;
    fs::permissions(data / "prefs.json", fs::perms::owner_read | fs::perms::owner_write);
    const RunRequest request = short_run(true);
    const RunResult r = run_on(data, request);
    expect_clean_exit(r);
    const std::vector<std::string> aside = leftovers(data);
    ASSERT_EQ(aside.size(), 1u) << r.err;
    EXPECT_EQ(aside[0].rfind("prefs.json.corrupt-", 0), 0u) << aside[0];
    EXPECT_EQ(slurp(data / aside[0]), kStoredText) << "the old file is kept, not deleted";
    const std::string path = (data / "prefs.json").string();
    EXPECT_TRUE(has_line(r.err, "warning: prefs: " + path +
                                    ": cannot be read (Permission denied); moved to " +
                                    (data / aside[0]).string() + ", using defaults"))
        << r.err;
    // The game went on with defaults and saved a fresh store of its own.
    engine::PreferenceStore fresh(path);
    fresh.load();
    EXPECT_FALSE(fresh.has_key("HardeningMarker"));
}

} // namespace
