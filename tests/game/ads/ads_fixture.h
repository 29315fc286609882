// A start scene built in code around one AdsManager on a quick simulator, with counting "MainMenu" and
// "Gameplay" scenes, and helpers that run real time past the networks' latencies.
#pragma once

#include "game/ads/ad_system.h"
#include "game/ads/ads_manager.h"
#include "test_world.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace ads_tests {

// Identifiers the built scene gives the manager.
inline constexpr const char* kGameId = "game-7";
inline constexpr const char* kInterPlacement = "inter";
inline constexpr const char* kRewardedPlacement = "rewd";
inline constexpr const char* kBannerId = "a-banner";
inline constexpr const char* kInterstitialId = "a-inter";
inline constexpr const char* kRewardedId = "a-rewd";

// Network A is ready 0.25 s after the first frame and loads in 0.5 s; network B likewise, so its placements
// are loaded 10.5 s after creation. Shows complete by themselves.
platform::ads::SimulatorConfig quick_sim();

struct StartScene {
    // The "isConsentYes" entry before the run; none: first launch.
    std::optional<int> stored_consent;
    bool debug_logs = true;
    bool with_popup = true;
    platform::ads::SimulatorConfig sim = quick_sim();
};

class AdsFixture : public ::testing::Test {
protected:
    // Registers the scenes and loads "Splash" built from `setup`; returns its manager.
    game::AdsManager& start(const StartScene& setup = {});
    // A later launch past both networks' first loads: consent stored, menu loaded, every ad loaded.
    game::AdsManager& start_all_loaded(const StartScene& setup = {});

    platform::ads::Simulator& sim();
    // Steps frames until `seconds` of real time have passed; the networks count real time.
    void run_for(double seconds);
    // The "consent" values network B was sent, oldest first.
    std::vector<std::string> consents();
    // How many loads of `format` the simulator saw.
    int loads_of(platform::ads::AdFormat format);
    // The stored entry, or -1 when absent.
    int stored_consent();
    engine::SceneObject* popup();

    int menu_loads = 0;
    testing_support::TestWorld world;
};

} // namespace ads_tests
