// Settings of the test-mode ad simulator: fill, latency and failures per network, how long shown ads run
// and how headless runs finish them. The start scene's settings and tests set them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::ads {

// How a shown full-screen ad ends.
enum class ShowPolicy {
    Manual,   // the viewer presses the close control (a windowed game)
    Complete, // the ad runs its countdown and closes itself: rewarded ads reward
    Skip,     // the ad closes itself at once: no reward
    Fail      // the show fails without putting anything on screen
};

inline constexpr const char* kShowPolicyNames[] = {"Manual", "Complete", "Skip", "Fail"};
inline constexpr int kShowPolicyCount = 4;

struct NetworkSimulation {
    // Initialization reports failure (network A still calls back, with a status saying so).
    bool init_fails = false;
    // Seconds of real time, measured on the simulator's clock (Simulator::update).
    float init_latency = 0.5f;
    float load_latency = 1.0f;
    // Chance (0..1) that a load gets an ad; otherwise it fails with "no fill".
    float fill_rate = 1.0f;
    // Chance (0..1) that a load fails with a network error, tried before the fill.
    float load_failure_rate = 0.0f;
};

struct SimulatorConfig {
    NetworkSimulation a;
    NetworkSimulation b;
    // Countdowns of shown ads, in seconds of real time: network A interstitials (close control from the
    // end), network A rewarded formats (reward at the end), network B placements (completed at the end).
    float interstitial_seconds = 5.0f;
    float rewarded_seconds = 10.0f;
    float video_seconds = 8.0f;
    ShowPolicy show_policy = ShowPolicy::Manual;
    // Network B: a placement shown (or failed to show) is loaded again as soon as it closes.
    bool reload_after_show = true;
    // Simulator::update waits until the callbacks due by then have run, so a callback lands in the same
    // frame on every run and a replay repeats exactly. Off, callbacks land whenever the worker gets to them.
    bool lockstep = true;
    int seed = 1;

    // Clamps out-of-range values; returns one line per fixed field, naming it.
    std::vector<std::string> sanitize();

    // Describes the fields for a field visitor (engine::FieldVisitor or any class with the same calls).
    template <class V> void visit(V& v) {
        // Names are literals: visitors may keep the pointers for their messages.
        v.field("SimAInitFails", a.init_fails);
        v.field("SimAInitLatency", a.init_latency);
        v.field("SimALoadLatency", a.load_latency);
        v.field("SimAFillRate", a.fill_rate);
        v.field("SimALoadFailureRate", a.load_failure_rate);
        v.field("SimBInitFails", b.init_fails);
        v.field("SimBInitLatency", b.init_latency);
        v.field("SimBLoadLatency", b.load_latency);
        v.field("SimBFillRate", b.fill_rate);
        v.field("SimBLoadFailureRate", b.load_failure_rate);
        v.field("SimInterstitialSeconds", interstitial_seconds);
        v.field("SimRewardedSeconds", rewarded_seconds);
        v.field("SimVideoSeconds", video_seconds);
        v.field_enum("SimShowPolicy", show_policy, kShowPolicyNames, kShowPolicyCount);
        v.field("SimReloadAfterShow", reload_after_show);
        v.field("SimLockstep", lockstep);
        v.field("SimSeed", seed);
    }
};

} // namespace platform::ads
