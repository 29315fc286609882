// The log: every line kept in the log file in order, the console filtered by level, the last run kept.
#include "engine/core/log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// A file that can't be opened gives an empty string, so a missing log shows up as a failed
// comparison and not as an exception.
std::string read_file(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class LogFile : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps parallel runs apart. Tests in one process share the name, so the
        // folder is emptied first.
        dir_ = fs::path(::testing::TempDir()) / ("bb_log_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        // The log file and the console level belong to the whole process, so both are put back
        // here or they would carry over into later tests. The folder stays when a test fails, for
        // a look at the file.
        engine::close_log_file();
        engine::set_log_console_level(engine::LogLevel::Info);
        if (!HasFailure()) {
            fs::remove_all(dir_);
        }
    }
    fs::path dir_;
};

TEST_F(LogFile, KeepsEveryLineInOrderWhileTheConsoleShowsOnlyWarningsAndErrors) {
    const fs::path path = dir_ / "log.txt";
    const fs::path previous = dir_ / "log.1.txt";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // log is opened and the old file is moved to its second name.
    std::ofstream(path) << "the run before\n";

    engine::set_log_console_level(engine::LogLevel::Warning);
    ::testing::internal::CaptureStderr();
    std::string error;
    ASSERT_TRUE(engine::open_log_file(path.string(), previous.string(), error)) << error;
    engine::log("routine line");
    engine::log_warning("something odd");
    engine::log("another routine line");
    engine::log_error("something broke");
    const std::string console = ::testing::internal::GetCapturedStderr();
    // Closed before the file is read, so that no line is still waiting in a buffer.
    engine::close_log_file();

    EXPECT_EQ(console, "warning: something odd\nerror: something broke\n");
    const std::string kept = read_file(path);
    EXPECT_NE(
        kept.find("routine line\nwarning: something odd\nanother routine line\nerror: something broke\n"),
        std::string::npos)
        << kept;
    EXPECT_EQ(read_file(previous), "the run before\n");
}

TEST_F(LogFile, UnwritableLogFileIsReportedAndTheLogGoesOn) {
    // The parent folder is not there, so opening must fail. Lines still reach an attached sink
    // afterwards.
    const fs::path path = dir_ / "no-such-folder" / "log.txt";
    std::string error;
    EXPECT_FALSE(engine::open_log_file(path.string(), (dir_ / "log.1.txt").string(), error));
    EXPECT_NE(error.find(path.string()), std::string::npos) << error;
    std::vector<std::string> seen;
    int sink =
        engine::attach_log_sink([&](engine::LogLevel, std::string_view line) { seen.emplace_back(line); });
    engine::log("still logged");
    engine::detach_log_sink(sink);
    EXPECT_EQ(seen, std::vector<std::string>{"still logged"});
}

} // namespace
