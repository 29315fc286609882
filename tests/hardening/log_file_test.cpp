// The log file in the data folder: every line of a run in order, the run before kept beside it, and a
// windowed console that shows only warnings and errors unless asked for more.
#include "game_run.h"
#include "slurp.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using hardening::RunRequest;
using hardening::RunResult;

namespace {

using testing_support::slurp;

RunResult run_in(const fs::path& data, std::vector<std::string> args) {
    RunRequest request;
    request.args = std::move(args);
    request.args.insert(request.args.end(), {"--data-dir", data.string()});
    return hardening::run_game(request);
}

TEST(LogFile, HeadlessRunKeepsExactlyItsConsoleLinesAndThePreviousRunBesideThem) {
    const fs::path data = hardening::fresh_dir("log");
    // A seed the first run is told, so its lines differ from the second's.
    const RunResult first = run_in(data, {"--headless", "--frames", "300", "--seed", "11"});
    ASSERT_EQ(first.exit_code, 0) << first.err;
    ASSERT_FALSE(first.err.empty());
    EXPECT_EQ(slurp(data / "log.txt"), first.err);

    // A broken run writes its error to the log too; the good run before it is kept as log.1.txt.
    const RunResult second = run_in(data, {"--headless", "--frames", "10", "--scene", "NoSuchScene"});
    EXPECT_NE(second.exit_code, 0);
    EXPECT_EQ(slurp(data / "log.1.txt"), first.err);
    const std::string log = slurp(data / "log.txt");
    EXPECT_NE(log.find("NoSuchScene"), std::string::npos) << log;
    EXPECT_EQ(log, second.err.substr(0, log.size())) << "the log is the console's lines, in order";
}

TEST(LogFile, WindowedConsoleShowsWarningsAndErrorsAndVerboseShowsEverything) {
    if (std::getenv("DISPLAY") == nullptr) {
        GTEST_SKIP() << "needs a display (scripts/test gives it a virtual one)";
    }
    const fs::path data = hardening::fresh_dir("log_window");
    const RunResult quiet = run_in(data, {"--frames", "30", "-s", "640x360"});
    ASSERT_EQ(quiet.exit_code, 0) << quiet.err;
    const std::string log = slurp(data / "log.txt");
    ASSERT_TRUE(hardening::has_line(log, "Ads: Basebreaker engine on Linux")) << log;
    EXPECT_FALSE(hardening::has_line(quiet.err, "Ads: Basebreaker engine on Linux")) << quiet.err;
    for (const std::string& line : hardening::lines_of(log)) {
        if (line.rfind("warning: ", 0) == 0 || line.rfind("error: ", 0) == 0) {
            EXPECT_TRUE(hardening::has_line(quiet.err, line)) << line;
        }
    }

    const RunResult verbose = run_in(data, {"--frames", "30", "-s", "640x360", "--verbose"});
    ASSERT_EQ(verbose.exit_code, 0) << verbose.err;
    EXPECT_TRUE(hardening::has_line(verbose.err, "Ads: Basebreaker engine on Linux")) << verbose.err;
}

} // namespace
