// A simulator with short latencies run in lockstep, and a journal that handlers fill through network A's
// executor, as the game's handlers do: each entry is noted on the main thread in the order events arrived.
#pragma once

#include "platform/ads/simulator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace platform::ads::testing {

inline SimulatorConfig quick_config() {
    SimulatorConfig c;
    c.a.init_latency = 0.25f;
    c.a.load_latency = 0.5f;
    c.b.init_latency = 0.25f;
    c.b.load_latency = 0.5f;
    c.interstitial_seconds = 1.0f;
    c.rewarded_seconds = 2.0f;
    c.video_seconds = 1.5f;
    c.lockstep = true;
    return c;
}

class SimFixture : public ::testing::Test {
protected:
    void SetUp() override { make_sim(quick_config()); }

    void TearDown() override {
        sim.reset();
        EXPECT_EQ(events_on_main.load(), 0) << "a network callback ran on the main thread";
    }

    void make_sim(SimulatorConfig config) {
        sim.reset();
        sim = std::make_unique<Simulator>(config);
        journal.clear();
    }

    // Feeds `seconds` of real time in frames of 1/8 s (exact in binary, so countdowns end on a frame).
    void run_for(double seconds) {
        for (double t = 0.0; t < seconds - 1e-9; t += 0.125) {
            sim->update(0.125f);
        }
    }

    // Runs the callbacks already due, and what they posted to the executor.
    void settle() { sim->update(0.0f); }

    // A handler that notes `line`: it checks it was called off the main thread and posts the note.
    void note(const std::string& line) {
        if (std::this_thread::get_id() == main_thread) {
            ++events_on_main;
        }
        sim->network_a().main_thread_executor().post([this, line] {
            EXPECT_EQ(std::this_thread::get_id(), main_thread);
            journal.push_back(line);
        });
    }
    std::function<void()> noter(std::string line) {
        return [this, line] { note(line); };
    }

    const std::thread::id main_thread = std::this_thread::get_id();
    std::atomic<int> events_on_main{0};
    std::unique_ptr<Simulator> sim;
    // Main thread only.
    std::vector<std::string> journal;
};

using Lines = std::vector<std::string>;

} // namespace platform::ads::testing
