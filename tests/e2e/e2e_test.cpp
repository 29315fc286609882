// The executable run headless, as a player or CI would: autoplay, revive, spawn points, replay, bad data.
#include "engine/core/prefs.h"
#include "exe_command.h"
#include "scratch_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// exit_code is the game's own status, or 128 plus the signal number if a signal ended it.
struct GameRun {
    int exit_code = -1;
    std::string out;
    std::string err;
};

// Runs the game with `args` (no shell: arguments go straight to execv) and collects its output.
GameRun run_game(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    const fs::path dir = testing_support::scratch_dir("bb_e2e_", "run");
    // A file, unlike a pipe, cannot fill up and stall the child while the parent sits in waitpid.
    const std::string out_path = (dir / "out.txt").string();
    const std::string err_path = (dir / "err.txt").string();
    pid_t pid = ::fork();
    // Everything in this branch happens in the child alone, so the redirected streams, the alarm
    // and the environment do not touch the test process.
    if (pid == 0) {
        // Both streams are redirected before the exec because the new program inherits the open
        // descriptors.
        FILE* o = std::freopen(out_path.c_str(), "w", stdout);
        FILE* e = std::freopen(err_path.c_str(), "w", stderr);
        (void)o;
        (void)e;
        // The alarm survives exec: a game that hangs ends itself instead of outliving the test.
        ::alarm(600);
        // putenv keeps the pointer it is given and copies nothing. The strings belong to the
        // caller's env, which stays alive until the exec replaces the process.
        for (const auto& kv : env) {
            ::putenv(const_cast<char*>(kv.c_str()));
        }
        // The command may be more than one word, so the game's arguments are appended to it and
        // its first word is what gets executed.
        std::vector<std::string> copy = bbtest::exe_command(BB_EXE);
        copy.insert(copy.end(), args.begin(), args.end());
        // These pointers lead into the strings of copy, so copy must not be changed once they are
        // taken. execv also needs the null at the end to find where the list stops.
        std::vector<char*> argv;
        for (auto& a : copy) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        ::execv(copy[0].c_str(), argv.data());
        // Reached only when the exec fails. _Exit skips exit handlers and stream flushing, which
        // in a forked child would repeat the test program's own; 127 is the shell's code for a
        // command that could not be run.
        std::_Exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    GameRun r;
    // An exit with 3 gives 3. A run ended by the alarm dies of SIGALRM, signal 14 on Linux, and
    // gives 142, so it cannot be taken for one of the game's small codes.
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // A file that cannot be opened reads as an empty string, so the checks on the text fail rather
    // than the helper.
    auto slurp = [](const std::string& p) {
        std::ifstream in(p);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    };
    r.out = slurp(out_path);
    r.err = slurp(err_path);
    return r;
}

fs::path fresh_dir(const std::string& name) {
    return testing_support::scratch_dir("bb_e2e_", name);
}

// The last matching line wins, and output without one gives an empty string. Callers that compare
// two summaries must rule out that case first.
std::string summary_line(const std::string& out) {
    std::istringstream in(out);
    std::string line;
    std::string found;
    while (std::getline(in, line)) {
        if (line.rfind("summary:", 0) == 0) {
            found = line;
        }
    }
    return found;
}

// Opens a new store on each call, so it sees what the latest finished run wrote. The tests pass -1
// as def to tell a missing key from a stored spawn point.
int stored_int(const fs::path& data, const std::string& key, int def) {
    engine::PreferenceStore s((data / "prefs.json").string());
    s.load();
    return s.get_int(key, def);
}

TEST(EndToEnd, AutoplayCompletesTheLevelFromAnEmptyDataFolder) {
    const fs::path data = fresh_dir("complete");
    GameRun r = run_game({"--headless", "--autoplay", "--seed", "11", "--data-dir", data.string()});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("autoplay: level completed, 0 death(s), 0 revive(s)"), std::string::npos) << r.out;
    // Each milestone may be anywhere in the output: this checks that it happened, not in which
    // order.
    for (const char* m : {"consent accepted", "pressed play", "base 1 destroyed", "base 2 destroyed",
                          "base 3 destroyed", "base 3 healed", "level complete"}) {
        EXPECT_NE(r.out.find(m), std::string::npos) << m;
    }
    EXPECT_TRUE(fs::exists(data / "prefs.json"));
}

// At the slowest pace the game keeps real time at, a frame is a quarter second: swings, facing and
// getting round walls must not hang on the frame count. Runs without a display, unlike the windowed runs.
TEST(EndToEnd, AutoplayCompletesTheLevelAtFourFramesASecond) {
    const fs::path data = fresh_dir("four_fps");
    GameRun r = run_game(
        {"--headless", "--autoplay", "--frame-time", "1/4", "--seed", "3", "--data-dir", data.string()});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("autoplay: level completed, 0 death(s), 0 revive(s)"), std::string::npos) << r.out;
}

TEST(EndToEnd, DieAndReviveCompletesWithExactlyOneRevive) {
    const fs::path data = fresh_dir("die");
    GameRun r = run_game({"--headless", "--autoplay=die", "--seed", "5", "--data-dir", data.string()});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    // The exact counts matter: a second death or a free restart would still complete the level but
    // change this line.
    EXPECT_NE(r.out.find("autoplay: level completed, 1 death(s), 1 revive(s)"), std::string::npos) << r.out;
    // One request, said once, however long the ad keeps the fail panel up.
    int asked = 0;
    // The newline in the searched text ties the match to the end of a line, and each search
    // resumes one character past the last hit.
    for (size_t at = r.out.find("autoplay: asked for a revive\n"); at != std::string::npos;
         at = r.out.find("autoplay: asked for a revive\n", at + 1)) {
        ++asked;
    }
    EXPECT_EQ(asked, 1) << r.out;
}

TEST(EndToEnd, AReplayKeepsTheScreenItWasRecordedOn) {
    const fs::path data = fresh_dir("screen");
    const std::string log = (data / "run.input").string();
    // No size is given, so the log must carry the default one. The first line of the log is enough
    // to check that; nothing is replayed here.
    GameRun rec = run_game({"--headless", "--frames", "30", "--record", log, "--data-dir", data.string()});
    ASSERT_EQ(rec.exit_code, 0) << rec.err;
    std::ifstream in(log);
    std::string header;
    std::getline(in, header);
    EXPECT_NE(header.find(" screen=1280x720"), std::string::npos) << header;
}

TEST(EndToEnd, SecondRunStartsAtADifferentSpawnPoint) {
    const fs::path data = fresh_dir("spawn");
    // Enough frames to get through consent and the menu into the level.
    GameRun first =
        run_game({"--headless", "--autoplay", "--frames", "900", "--seed", "3", "--data-dir", data.string()});
    // 900 frames may stop the run before the level's end, which is not a success code either. Only
    // 2, the code for bad flags, would mean that the game never started.
    ASSERT_NE(first.exit_code, 2) << first.err;
    // Read before the second run, which shares the folder and overwrites the value.
    const int a = stored_int(data, "SpawnPos", -1);
    GameRun second =
        run_game({"--headless", "--autoplay", "--frames", "900", "--seed", "4", "--data-dir", data.string()});
    const int b = stored_int(data, "SpawnPos", -1);
    // From an empty folder the first run leaves 1 or 2, and the second must then leave 0, so the
    // two can never be equal.
    EXPECT_TRUE(a == 1 || a == 2) << a;
    EXPECT_EQ(b, 0);
}

// The replay gets a data folder of its own and neither --seed nor --autoplay, so the log alone has
// to bring about the same run.
TEST(EndToEnd, ReplayReproducesTheRecordedRun) {
    const fs::path data1 = fresh_dir("rec");
    const fs::path data2 = fresh_dir("play");
    const std::string log = (data1 / "run.input").string();
    GameRun rec =
        run_game({"--headless", "--autoplay", "--seed", "21", "--record", log, "--data-dir", data1.string()});
    ASSERT_EQ(rec.exit_code, 0) << rec.err;
    GameRun rep = run_game({"--headless", "--replay", log, "--data-dir", data2.string()});
    ASSERT_EQ(rep.exit_code, 0) << rep.err;
    // Two missing summaries would compare equal below, so an empty one is ruled out first.
    EXPECT_FALSE(summary_line(rec.out).empty());
    // Same frame count and the same simulated time: the replay ends where the recorded run did.
    EXPECT_EQ(summary_line(rec.out), summary_line(rep.out));
    EXPECT_NE(summary_line(rep.out).find("level complete"), std::string::npos)
        << "the replay reaches the end";
    // What the game saved has to match as well, not only what it printed.
    EXPECT_EQ(stored_int(data1, "SpawnPos", -1), stored_int(data2, "SpawnPos", -1));
}

TEST(EndToEnd, BrokenSceneFileExitsWithThreeAndNamesTheFile) {
    const fs::path assets = fresh_dir("assets");
    fs::create_directories(assets / "scenes");
    fs::create_directories(assets / "templates");
    // Valid JSON with a number where the object's name belongs, so it is the scene's content that
    // fails and not the JSON syntax. The unnamed stream closes at the end of the statement, so the
    // file is complete before the game starts.
    std::ofstream(assets / "scenes" / "Gameplay.json") << "{ \"objects\": [ { \"name\": 5 } ] }";
    std::ofstream(assets / "manifest.txt") << "scenes/Gameplay.json\n";
    GameRun r = run_game(
        {"--headless", "--scene", "Gameplay", "--frames", "5", "--data-dir", fresh_dir("bad").string()},
        {"BASEBREAKER_ASSETS=" + assets.string()});
    // A code apart from the 2 of bad flags lets a caller tell broken data from a wrong command
    // line.
    EXPECT_EQ(r.exit_code, 3) << r.out << r.err;
    EXPECT_NE(r.err.find("Gameplay.json"), std::string::npos) << r.err;
}

TEST(EndToEnd, BadFlagsExitWithTwo) {
    EXPECT_EQ(run_game({"--frames", "many"}).exit_code, 2);
    // Asking for help is not an error: the text goes to standard output and the exit code is 0.
    GameRun help = run_game({"--help"});
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_NE(help.out.find("--autoplay"), std::string::npos);
}

TEST(EndToEnd, TraceHasASecondPerLineAndTheCreatureOnceInTheLevel) {
    const fs::path data = fresh_dir("trace");
    const fs::path trace = data / "trace.txt";
    GameRun r = run_game({"--headless", "--autoplay", "--frames", "1800", "--seed", "2", "--data-dir",
                          data.string(), "--trace", trace.string()});
    // The scripted player ends with 1 when the frames run out before the level is complete. Any
    // other code means that this run did not go as planned.
    ASSERT_EQ(r.exit_code, 1) << "stopped before the level's end" << r.err;
    std::ifstream in(trace);
    std::string line;
    int expected_second = 0;
    bool absent_first = false;
    int present = 0;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        int second = -1;
        std::string x;
        words >> second >> x;
        // Counting up inside the check makes a skipped, repeated or out-of-order second fail at
        // its own line.
        ASSERT_EQ(second, expected_second++) << line;
        if (x == "-") {
            // Becomes true only if a "-" line comes before the first position, and then stays
            // true.
            absent_first = absent_first || present == 0;
            EXPECT_EQ(present, 0) << "the creature stays once it is there: " << line;
            continue;
        }
        double y = 0.0;
        double z = 0.0;
        // x was read as text to recognise the dash, so only y and z are checked to be numbers.
        ASSERT_TRUE(static_cast<bool>(words >> y >> z)) << line;
        ++present;
    }
    EXPECT_TRUE(absent_first) << "no creature on the consent screen and in the menu";
    EXPECT_GT(present, 5);
    // One line per second of game time from second 0 on, as far as the run simulated (a full-screen ad
    // holds the clock, so that is less than the 30 s of 1800 frames).
    const size_t at = r.out.find(" s simulated");
    ASSERT_NE(at, std::string::npos) << r.out;
    // The number stands between the space before it and the one at `at`. The backward search
    // starts at at - 1 so as not to find the latter: from "27.5 s simulated" it cuts out "27.5".
    const size_t from = r.out.rfind(' ', at - 1) + 1;
    const double simulated = std::stod(r.out.substr(from, at - from));
    EXPECT_GT(simulated, 10.0) << r.out;
    // With 27.5 s simulated, seconds 0 to 27 make 28 lines, and 27 to 29 are accepted. The slack
    // of one either way covers a run that stops right at a full second.
    EXPECT_GE(expected_second, static_cast<int>(simulated));
    EXPECT_LE(expected_second, static_cast<int>(simulated) + 2);

    // A trace file that cannot be created ends the run with the code for bad flags, and the
    // message has to name the path.
    GameRun bad = run_game({"--headless", "--frames", "1", "--trace", "/nonexistent_dir/t.txt"});
    EXPECT_EQ(bad.exit_code, 2);
    EXPECT_NE(bad.err.find("/nonexistent_dir/t.txt"), std::string::npos) << bad.err;
}

} // namespace
