// Death and revive in the "Gameplay" scene of the assets: the real creature, its template and controls.
#include "game/cutscene/disperse_player.h"
#include "game/session/game_manager.h"
#include "test_world.h"

#include "engine/scene_io/scene_io.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/ui_testing.h"
#include "platform/character/character_motor.h"

#include <gtest/gtest.h>

#include <limits>

using engine::SceneObject;
using game::GameManager;
using testing_support::TestWorld;

namespace {

bool shown(engine::SceneObject* obj) {
    return obj && obj->active_in_scene();
}

TEST(GameplayRevive, TheCreatureDiesComesBackAndPlaysOnWithoutAnError) {
    TestWorld world;
    auto& files = world->system<engine::SceneFiles>();
    files.set_asset_root(BB_ASSETS_DIR);
    files.register_scenes();
    world->system<engine::UiSystem>().set_screen_size({1280.0f, 720.0f});
    std::string error;
    ASSERT_TRUE(world->load_scene_now("Gameplay", error)) << error;
    world.step();
    GameManager& gm = *GameManager::instance;
    // Past the intro, which hands the creature back.
    ASSERT_TRUE(
        world.step_until([&] { return shown(gm.TpsPlayer.get()) && shown(gm.PlayControl.get()); }, 60 * 30));
    world.step(10);
    const engine::Ref<SceneObject> old_creature = gm.TpsPlayer;

    gm.Character_Health->deal_damage(1.0e9f);
    ASSERT_TRUE(world.step_until([&] { return shown(gm.FailPanel.get()); }, 60 * 5));
    EXPECT_FALSE(shown(gm.ReviveButton.get())) << "no ad manager, no revive offer";
    // The watched ad, as the reward routing hands it on.
    gm.GameRevive();
    world->set_time_scale(1.0f);
    ASSERT_TRUE(world.step_until([&] { return gm.TpsPlayer.get() != old_creature.get(); }, 90));
    world.step();
    EXPECT_FALSE(old_creature);
    SceneObject* creature = gm.TpsPlayer.get();
    ASSERT_NE(creature, nullptr);
    EXPECT_EQ(world->find_with_tag("Player"), std::vector<SceneObject*>{creature});
    EXPECT_EQ(world->find_with_tag("position").size(), 1u) << "the new creature's stomp marker";

    // The controls drive the new creature: attack, stomp at its marker, the burst it carries.
    ASSERT_TRUE(engine::ui_testing::click(world.engine(), "AttackButton"));
    auto* animator = creature->get_component<engine::Animator>();
    ASSERT_NE(animator, nullptr);
    EXPECT_EQ(animator->triggers_fired().empty() ? "" : animator->triggers_fired().back(), "Attack");
    world.advance(1.0);
    ASSERT_TRUE(engine::ui_testing::click(world.engine(), "StompButton"));
    world.advance(1.0);
    EXPECT_EQ(gm.EffectSpwnPostion->parent(), creature);
    ASSERT_TRUE(engine::ui_testing::click(world.engine(), "ZavelButton"));
    EXPECT_TRUE(shown(gm.ZavelEffcet.get()));
    EXPECT_EQ(gm.ZavelEffcet->parent(), creature);

    world.advance(4.0);
    EXPECT_EQ(game::DispersePlayer::instance->fadingMode, game::DispersePlayer::FOM::outInstantly);
    EXPECT_TRUE(world.error_lines().empty()) << world.error_lines().front();

    // The level ends: the panel tells the time, the wreckage, the death and the revive, and the time is
    // the best one, kept in the store.
    const double played = world->time().game_time;
    gm.GameComplete();
    ASSERT_TRUE(shown(gm.CompletePanel.get()));
    ASSERT_TRUE(gm.CompleteResult);
    const std::string& text = gm.CompleteResult->text;
    EXPECT_NE(text.find("Time " + game::format_duration(played)), std::string::npos) << text;
    EXPECT_NE(text.find("NEW BEST!"), std::string::npos) << text;
    EXPECT_NE(text.find("Deaths 1   Revives 1"), std::string::npos) << text;
    EXPECT_NE(text.find("Bases wrecked  "), std::string::npos) << text;
    EXPECT_GT(world->prefs().get_float("BestTime"), 0.0f);
    EXPECT_FALSE(world->prefs().dirty()) << "the best time is on disk at once";
}

// Times and results as the complete panel words them.
TEST(LevelResult, TheLinesTellTimeBestWreckageDeathsAndRevives) {
    struct Case {
        double seconds;
        const char* shown;
    };
    for (const Case& c : {Case{0.0, "0:00"}, Case{59.99, "0:59"}, Case{61.0, "1:01"}, Case{3725.0, "62:05"},
                          Case{-3.0, "0:00"}, Case{std::numeric_limits<double>::quiet_NaN(), "0:00"}}) {
        EXPECT_EQ(game::format_duration(c.seconds), c.shown) << c.seconds;
    }
    game::LevelResult r;
    r.seconds = 200.0;
    r.base_percent = {92, 88, 100};
    r.deaths = 2;
    r.revives = 1;
    r.previous_best = 0.0;
    EXPECT_EQ(game::describe_result(r),
              "Time 3:20   NEW BEST!\nBases wrecked  92%  88%  100%\nDeaths 2   Revives 1");
    r.previous_best = 150.0;
    EXPECT_FALSE(r.new_best());
    EXPECT_EQ(game::describe_result(r).substr(0, 20), "Time 3:20   Best 2:3");
    r.previous_best = 250.0;
    EXPECT_TRUE(r.new_best());
    EXPECT_DOUBLE_EQ(r.best(), 200.0);
}

} // namespace
