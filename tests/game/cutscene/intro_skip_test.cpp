// Skipping the intro of the real "Gameplay" scene: available once the level has been completed, held
// for a second, and ending in the scene a full intro leaves, with the same log lines.
#include "game/cutscene/intro_skip.h"
#include "game/cutscene/start_cutscene.h"
#include "game/session/game_manager.h"
#include "test_world.h"

#include "engine/audio/audio_system.h"
#include "engine/scene_io/scene_io.h"
#include "engine/ui/ui_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using testing_support::TestWorld;

namespace {

bool shown(engine::SceneObject* obj) {
    return obj && obj->active_in_scene();
}

struct IntroRun {
    std::vector<std::string> lines;
    std::string dump;
    bool skipped_early = false;
};

// Plays the level's intro (holding Escape from `hold_at` seconds when it is not negative) and dumps the
// scene 30 frames after the creature is handed over.
IntroRun play_intro(bool completed_before, double hold_at, const char* hold_key = "escape") {
    TestWorld world;
    auto& files = world->system<engine::SceneFiles>();
    files.set_asset_root(BB_ASSETS_DIR);
    files.register_scenes();
    world->system<engine::UiSystem>().set_screen_size({1280.0f, 720.0f});
    world->random().seed(7);
    // The spawn point alternates with the stored one; both runs start from the same store.
    world->prefs().set_int("SpawnPos", 1);
    if (completed_before) {
        world->prefs().set_int(game::kLevelCompletedOnce, 1);
    }
    std::string error;
    EXPECT_TRUE(world->load_scene_now("Gameplay", error)) << error;
    world.step();
    game::GameManager& gm = *game::GameManager::instance;
    if (hold_at >= 0.0) {
        world.advance(hold_at);
        world->input().set_key(hold_key, true);
    }
    IntroRun run;
    EXPECT_TRUE(
        world.step_until([&] { return shown(gm.TpsPlayer.get()) && shown(gm.PlayControl.get()); }, 60 * 30));
    run.skipped_early = world->time().game_time < 10.0;
    world->input().set_key(hold_key, false);
    world.step(30);
    run.dump = engine::dump_scene(world.engine());
    for (const std::string& l : world.log_lines()) {
        if (l.rfind("StartTime", 0) == 0 || l.rfind("Enable", 0) == 0 ||
            l.find("intro skipped") != std::string::npos) {
            run.lines.push_back(l);
        }
    }
    EXPECT_TRUE(world.error_lines().empty()) << world.error_lines().front();
    return run;
}

TEST(IntroSkip, HeldForASecondItLeavesTheSceneAFullIntroLeaves) {
    const IntroRun full = play_intro(true, -1.0);
    // Held from 2 s: the skip comes at 3 s, in the intro's third wait (StartTime is 2 in the scene).
    const IntroRun skipped = play_intro(true, 2.0);
    EXPECT_TRUE(skipped.skipped_early);
    const std::vector<std::string> steps = {"StartTime 0.5", "Enable Laser After 2",
                                            "Enable orignal Zavel head 10", "Enable Player 1",
                                            "StartTime 0.2"};
    EXPECT_EQ(full.lines, steps);
    std::vector<std::string> with_skip = steps;
    with_skip.insert(with_skip.begin() + 3, "IntroCutscene (StartCutscene): intro skipped");
    EXPECT_EQ(skipped.lines, with_skip) << "every step's line, in order";
    EXPECT_EQ(skipped.dump.find("IntroCutscene"), std::string::npos) << "the intro is gone in both";
    EXPECT_NE(skipped.dump.find("Creature"), std::string::npos);
    EXPECT_EQ(skipped.dump, full.dump);
}

TEST(IntroSkip, NoSkipBeforeTheLevelHasBeenCompletedOnce) {
    const IntroRun run = play_intro(false, 2.0);
    EXPECT_FALSE(run.skipped_early);
    EXPECT_EQ(run.lines.size(), 5u);
}

TEST(IntroSkip, TheGamepadsAButtonSkipsToo) {
    EXPECT_TRUE(play_intro(true, 1.0, "joystick button 0").skipped_early);
}

} // namespace

namespace {

TEST(CutsceneMusic, TheIntroLoopsMusicOfItsOwnAndTheLevelMusicDucksUnderIt) {
    TestWorld world;
    auto& files = world->system<engine::SceneFiles>();
    files.set_asset_root(BB_ASSETS_DIR);
    files.register_scenes();
    std::string error;
    ASSERT_TRUE(world->load_scene_now("Gameplay", error)) << error;
    auto& audio = world->system<engine::audio::AudioSystem>();
    world.advance(2.0);
    const auto& played = audio.recorder()->played();
    auto started = [&](const std::string& clip) {
        return std::find_if(played.begin(), played.end(), [&](const auto& p) { return p.clip == clip; });
    };
    ASSERT_NE(started("music_intro"), played.end());
    EXPECT_TRUE(started("music_intro")->loop);
    ASSERT_NE(started("music_level"), played.end());
    EXPECT_NEAR(audio.recorder()->mixer().duck_level(), engine::audio::Mixer::kDuckGain, 1e-4f);
    // The intro ends (its object and music go); the level's music comes back up.
    game::GameManager& gm = *game::GameManager::instance;
    ASSERT_TRUE(world.step_until([&] { return shown(gm.PlayControl.get()); }, 60 * 30));
    world.advance(1.5);
    EXPECT_FLOAT_EQ(audio.recorder()->mixer().duck_level(), 1.0f);
}

} // namespace
