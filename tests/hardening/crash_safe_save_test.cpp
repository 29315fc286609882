// Killing the game while it saves: hundreds of SIGKILLs at random moments, and the store always reads back
// whole, as the generation before the kill or a later one, never a mix and never moved aside as corrupt.
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "scratch_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int kKills = 300;
// Enough entries that a save takes a while, so kills land inside write, flush and rename.
constexpr int kEntries = 400;

// Every entry of generation `g` is derived from g, so a file mixing two saves is caught.
void fill(engine::PreferenceStore& store, int32_t g) {
    store.set_int("Generation", g);
    for (int i = 0; i < kEntries; ++i) {
        store.set_int("Int" + std::to_string(i), g * 1000 + i);
        store.set_float("Float" + std::to_string(i), static_cast<float>(g) + 0.25f * static_cast<float>(i));
    }
}

// Empty when the store is one whole generation, otherwise what is wrong with it.
std::string problem_with(const engine::PreferenceStore& store) {
    const int32_t g = store.get_int("Generation", -1);
    if (g < 0) {
        return "no generation";
    }
    if (store.entries().size() != static_cast<size_t>(2 * kEntries + 1)) {
        return "generation " + std::to_string(g) + " has " + std::to_string(store.entries().size()) +
               " entries";
    }
    for (int i = 0; i < kEntries; ++i) {
        if (store.get_int("Int" + std::to_string(i), -1) != g * 1000 + i ||
            store.get_float("Float" + std::to_string(i), -1.0f) !=
                static_cast<float>(g) + 0.25f * static_cast<float>(i)) {
            return "entry " + std::to_string(i) + " does not belong to generation " + std::to_string(g);
        }
    }
    return {};
}

// The child: read the store, save one newer generation, say it is ready, then save newer ones until killed.
[[noreturn]] void save_forever(const std::string& path, int ready_fd) {
    engine::set_log_to_stderr(false);
    engine::PreferenceStore store(path);
    store.load();
    int32_t g = store.get_int("Generation", 0);
    fill(store, ++g);
    store.save();
    const char byte = 1;
    (void)!::write(ready_fd, &byte, 1);
    for (;;) {
        fill(store, ++g);
        store.save();
    }
}

// How long one fill and save takes in this build (sanitizer builds are many times slower).
std::chrono::microseconds one_cycle(const std::string& path) {
    engine::PreferenceStore scratch(path);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 5; ++i) {
        fill(scratch, i);
        scratch.save();
    }
    const auto took = std::chrono::steady_clock::now() - start;
    return std::max(std::chrono::microseconds(50),
                    std::chrono::duration_cast<std::chrono::microseconds>(took) / 5);
}

TEST(CrashSafeSave, StoreSurvivesSigkillAtAnyMoment) {
    const fs::path dir = testing_support::scratch_dir("bb_hard_", "kill");
    const std::string path = (dir / "prefs.json").string();
    {
        engine::PreferenceStore first(path);
        fill(first, 0);
        ASSERT_TRUE(first.save());
    }

    // Kills fall anywhere in the next two save cycles, whatever the speed of the build. A fixed seed, so a
    // failure names its kill and a rerun lands the kills at the same points of the cycle.
    const auto cycle = one_cycle((dir / "timing.json").string());
    fs::remove(dir / "timing.json");
    std::mt19937 rng(15);
    std::uniform_int_distribution<long> delay_us(0, 2 * cycle.count());
    int32_t last = 0;
    int mid_save = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(ready[0]);
            save_forever(path, ready[1]);
        }
        ::close(ready[1]);
        char byte = 0;
        ASSERT_EQ(::read(ready[0], &byte, 1), 1) << "the saving child died before it was ready";
        ::close(ready[0]);
        std::this_thread::sleep_for(std::chrono::microseconds(delay_us(rng)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "kill " << kill;

        mid_save += fs::exists(path + ".tmp") ? 1 : 0;
        engine::PreferenceStore back(path);
        back.load();
        const std::string problem = problem_with(back);
        ASSERT_EQ(problem, "") << "after kill " << kill;
        const int32_t g = back.get_int("Generation", -1);
        ASSERT_GE(g, last) << "after kill " << kill << " the store went back to an older save";
        last = g;
        for (const auto& e : fs::directory_iterator(dir)) {
            const std::string name = e.path().filename().string();
            ASSERT_TRUE(name == "prefs.json" || name == "prefs.json.tmp")
                << "after kill " << kill << ": " << name;
        }
    }
    // Kills landed both between saves (new generations read back) and inside them (a temporary file left).
    EXPECT_GT(last, 0);
    EXPECT_GT(mid_save, 0) << "no kill landed inside a save";
    fs::remove_all(dir);
}

} // namespace
