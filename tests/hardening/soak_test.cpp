// The soak: headless autoplay over many seeds, normal and die-and-revive, run side by side. Every run must
// complete with nothing reported by a sanitizer, and no run's peak memory may stand out from the others.
#include "game_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <thread>

using hardening::RunResult;

namespace {

// 50 by default; BB_SOAK_RUNS sets another count (the sanitizer stage runs a few, they are slow there).
int soak_runs() {
    const char* v = std::getenv("BB_SOAK_RUNS");
    // atoi gives 0 for text that doesn't start with a number, so "abc", "0" and "-3" all fall back
    // to 50.
    const int n = v ? std::atoi(v) : 50;
    return n > 0 ? n : 50;
}

// No run may peak this much above the median of its mode.
constexpr double kFlatMemory = 1.25;

struct Soaked {
    uint64_t seed = 0;
    bool die = false;
    RunResult result;
};

// The text is compared with a complete output line, so the death and revive counts must match
// exactly for the mode.
std::string expected_summary(bool die) {
    return die ? "autoplay: level completed, 1 death(s), 1 revive(s)"
               : "autoplay: level completed, 0 death(s), 0 revive(s)";
}

TEST(Soak, AutoplayCompletesForEverySeedWithFlatPeakMemory) {
    const int n = soak_runs();
    std::vector<Soaked> runs(static_cast<size_t>(n));
    // Seeds run upward from 1000 and the modes alternate: seed 1000 plays normally, 1001 dies and
    // revives. With 50 runs each mode gets 25.
    for (int i = 0; i < n; ++i) {
        runs[static_cast<size_t>(i)].seed = static_cast<uint64_t>(1000 + i);
        runs[static_cast<size_t>(i)].die = i % 2 == 1;
    }
    std::atomic<size_t> next{0};
    auto worker = [&] {
        // The atomic increment hands each index to one worker, so the threads write to different
        // elements and need no lock. The vector must not be resized while they run.
        for (size_t i = next++; i < runs.size(); i = next++) {
            Soaked& s = runs[i];
            hardening::RunRequest request;
            // The data folder is named after the seed, which keeps runs going side by side out of
            // each other's files.
            request.args = {"--headless", s.die ? "--autoplay=die" : "--autoplay",
                            "--seed",     std::to_string(s.seed),
                            "--data-dir", hardening::fresh_dir("soak_" + std::to_string(s.seed))};
            s.result = hardening::run_game(request);
        }
    };
    // hardware_concurrency may return 0 when the count is unknown; the outer max still leaves one
    // worker.
    const unsigned parallel =
        std::max(1u, std::min(std::thread::hardware_concurrency(), static_cast<unsigned>(n)));
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < parallel; ++t) {
        pool.emplace_back(worker);
    }
    for (auto& t : pool) {
        t.join();
    }

    for (const Soaked& s : runs) {
        const RunResult& r = s.result;
        SCOPED_TRACE("seed " + std::to_string(s.seed) + (s.die ? " (die and revive)" : ""));
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.term_signal, 0);
        // A failure prints at most the last 2000 characters: with 5000 captured, the text starts
        // at offset 3000.
        EXPECT_EQ(r.exit_code, 0) << r.out.substr(r.out.size() > 2000 ? r.out.size() - 2000 : 0);
        EXPECT_TRUE(hardening::has_line(r.out, expected_summary(s.die)));
        EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err;
    }
    for (bool die : {false, true}) {
        std::vector<long> peaks;
        for (const Soaked& s : runs) {
            if (s.die == die) {
                peaks.push_back(s.result.peak_rss_kb);
            }
        }
        // With a single run there is no die-and-revive result, and the median below would index an
        // empty vector.
        if (peaks.empty()) {
            continue;
        }
        // Sorting a copy leaves the peaks in seed order for the failure message.
        std::vector<long> sorted = peaks;
        std::sort(sorted.begin(), sorted.end());
        // For an even count this is the upper of the two middle values: four peaks give index 2.
        const long median = sorted[sorted.size() / 2];
        std::ostringstream all;
        for (long p : peaks) {
            all << p << " ";
        }
        std::printf("soak: %zu %s runs, peak memory median %ld kB, lowest %ld kB, highest %ld kB\n",
                    peaks.size(), die ? "die-and-revive" : "normal", median, sorted.front(), sorted.back());
        // The limit scales with the median: at a median of 200000 kB the highest peak may reach
        // 250000 kB.
        EXPECT_LE(static_cast<double>(sorted.back()), kFlatMemory * static_cast<double>(median))
            << (die ? "die-and-revive" : "normal") << " runs, peak kB by seed: " << all.str();
    }
}

} // namespace
