// A small "Gameplay" scene built in code around one GameManager, for the session and reward tests.
#pragma once

#include "game/ads/ads_manager.h"
#include "game/session/game_manager.h"
#include "test_world.h"

#include <string>
#include <vector>

namespace session_tests {

struct SceneSetup {
    // Active structures tagged "baseone", "basetwo", "basethree".
    int base_one = 3;
    int base_two = 3;
    int base_three = 3;
    // Children of Soldiers, tagged "baseone": counted at start, then switched off.
    int base_one_soldiers = 0;
    bool cut_scene_play = false;
    // Preset destroyed flags, as an editor may set them.
    bool preset_base_two = false;
};

// The colours and fog the scene starts from, chosen to differ from every tier's values.
inline const engine::Color kStartSky{0.9f, 0.1f, 0.9f, 1.0f};
inline constexpr float kStartFog = 123.0f;
inline const engine::Color kLow{0.1f, 0.2f, 0.3f, 1.0f};
inline const engine::Color kMedium{0.4f, 0.5f, 0.6f, 1.0f};
inline const engine::Color kHigh{0.7f, 0.8f, 0.9f, 1.0f};

// Registers "Gameplay" (built from `setup`) and an empty "MainMenu" on the world's engine.
void register_scenes(testing_support::TestWorld& world, const SceneSetup& setup = {});

// Loads "Gameplay" and steps one frame, so the session's first-frame steps have run.
game::GameManager& enter_gameplay(testing_support::TestWorld& world);

// A surviving ad manager, as the start scene leaves behind (the world must have its scenes registered). No ad
// ever loads; `rewarded_ready` marks its rewarded placement ready. Each ShowAds call then takes the miss path
// and logs "Interstitial is not ready yet."; LogEvent logs "LogSentBydrel".
game::AdsManager& add_ads_manager(testing_support::TestWorld& world, bool rewarded_ready = false);

// The structures of a base as the scene built them (children of "Base1", "Base2", "Base3").
std::vector<engine::SceneObject*> structures(testing_support::TestWorld& world, int base);

} // namespace session_tests
