// The same game on two CPUs: a cross-built executable (run under the emulator) against the host's build.
// Bullet comes from each system's packages and is compiled differently on each, so whole states may part
// in their last bits; what a player sees must not: the outcome, and the creature's path to a millimetre.
#include "game_run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// One line of the trace. The second stays text because it is only compared and printed, and xyz
// means something only when present is true.
struct Sample {
    std::string second;
    bool present = false;
    double xyz[3] = {0.0, 0.0, 0.0};
};

// Samples keep the order of the file. A trace that cannot be opened gives an empty list, which the
// test catches by asserting that the host's path is not empty.
std::vector<Sample> read_trace(const fs::path& path) {
    std::vector<Sample> samples;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        Sample s;
        std::string first;
        words >> s.second >> first;
        // The first word after the second decides: "12 -" leaves present false and xyz at zero,
        // while "12 1.5 0 3" gives the position (1.5, 0, 3). That word has already been read as
        // text, hence stod for x alone.
        if (first != "-") {
            s.present = true;
            s.xyz[0] = std::stod(first);
            words >> s.xyz[1] >> s.xyz[2];
        }
        samples.push_back(s);
    }
    return samples;
}

// Keeps just the lines that state how the run ended, in their order, so other output may differ
// between the builds without failing the comparison.
std::vector<std::string> outcome_lines(const std::string& out) {
    std::vector<std::string> lines;
    for (const auto& l : hardening::lines_of(out)) {
        if (l.rfind("summary:", 0) == 0 || l.rfind("autoplay: level", 0) == 0) {
            lines.push_back(l);
        }
    }
    return lines;
}

struct GameRun {
    hardening::RunResult result;
    std::vector<Sample> path;
};

// Plays one whole game in a folder of its own, so no saved state passes between runs. The trace is
// read only after run_game returns. An empty exe means the target build, which is not marked
// direct.
GameRun autoplay(const std::string& exe, int seed, const std::string& name) {
    const std::string dir = hardening::fresh_dir(name);
    const fs::path trace = fs::path(dir) / "trace.txt";
    hardening::RunRequest req;
    req.exe = exe;
    req.direct = !exe.empty(); // the host build runs on this CPU
    req.args = {"--headless", "--autoplay", "--seed",  std::to_string(seed),
                "--data-dir", dir,          "--trace", trace.string()};
    req.timeout_seconds = 1500;
    GameRun r;
    r.result = hardening::run_game(req);
    r.path = read_trace(trace);
    return r;
}

class CrossCpu : public ::testing::TestWithParam<int> {};

// Both exit codes are checked first, with the output attached, so a crash is reported as such and
// not as a difference in paths.
TEST_P(CrossCpu, AutoplayOutcomeAndCreaturePathMatchTheHostBuild) {
    const int seed = GetParam();
    const GameRun host = autoplay(BB_REFERENCE_EXE, seed, "host_" + std::to_string(seed));
    const GameRun target = autoplay("", seed, "target_" + std::to_string(seed));
    ASSERT_EQ(host.result.exit_code, 0) << host.result.out << host.result.err;
    ASSERT_EQ(target.result.exit_code, 0) << target.result.out << target.result.err;

    EXPECT_EQ(outcome_lines(target.result.out), outcome_lines(host.result.out));
    ASSERT_FALSE(host.path.empty());
    // Equal lengths are what make indexing target.path with the host's index valid in the loop
    // below.
    ASSERT_EQ(target.path.size(), host.path.size());
    // The largest difference on a single axis over all seconds, not a straight-line distance.
    double worst = 0.0;
    std::string worst_at;
    for (size_t i = 0; i < host.path.size(); ++i) {
        const Sample& h = host.path[i];
        const Sample& t = target.path[i];
        ASSERT_EQ(t.second, h.second);
        // Past this check both samples are present or both absent. Absent ones hold zeros on both
        // sides and add no difference.
        ASSERT_EQ(t.present, h.present) << "the creature is there on one CPU only at second " << h.second;
        for (int k = 0; k < 3; ++k) {
            const double d = std::fabs(t.xyz[k] - h.xyz[k]);
            // Strictly greater, so the first second with the largest difference is kept, and
            // identical paths leave worst_at empty, printed as "-".
            if (d > worst) {
                worst = d;
                worst_at = h.second;
            }
        }
    }
    std::printf("seed %d: %zu seconds compared, largest difference %.4f m at second %s\n", seed,
                host.path.size(), worst, worst_at.empty() ? "-" : worst_at.c_str());
    EXPECT_LE(worst, 1e-3) << "paths part at second " << worst_at;
}

// Each seed plays once on each build, so the suite makes six full runs.
INSTANTIATE_TEST_SUITE_P(Seeds, CrossCpu, ::testing::Values(1, 2, 3));

} // namespace
