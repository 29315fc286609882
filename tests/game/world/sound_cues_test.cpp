// The game's cues: structure hits by size, the click on every button, and the sound switch.
#include "game/world/sound_cues.h"
#include "world_fixture.h"

#include "engine/audio/audio_system.h"
#include "engine/ui/button.h"

namespace {

using world_tests::WorldTest;

class Cues : public WorldTest {
protected:
    engine::audio::RecordingAudioDevice& rec() {
        return *world->system<engine::audio::AudioSystem>().recorder();
    }
};

TEST_F(Cues, StructureHitsSoundByTheStructuresSize) {
    add_fragmenter();
    game::ExplodObject* tower = structure("Tower", "baseone", {0, 0, 0}, 100.0f);
    game::ExplodObject* roof = structure("Roof", "baseone", {5, 0, 0}, 50.0f);
    world.step();
    tower->TPSApplyDamage(10.0f);
    roof->TPSApplyDamage(10.0f);
    world.step();
    EXPECT_EQ(rec().count("hit_large"), 1);
    EXPECT_EQ(rec().count("hit_small"), 1);

    world->prefs().set_int("Sounds", 1);
    tower->TPSApplyDamage(10.0f);
    EXPECT_EQ(rec().count("hit_large"), 1) << "the sound switch mutes cues";
}

TEST_F(Cues, EveryButtonClicksOnceEvenThoseWithoutAClickOfTheirOwn) {
    game::cues::install_button_clicks(world.engine());
    game::GameManager* gm = add_session();
    world.step();
    auto button = [&](const char* method) {
        auto* b = world.object(method)->add_component<engine::Button>();
        b->click_handler.target = gm;
        b->click_handler.method = method;
        return b;
    };
    // No click of its own: the cue clicks.
    ASSERT_TRUE(button("CheckGameComplete")->press());
    EXPECT_EQ(rec().count("click"), 1);
    // Pausing plays the session's own click source (none in this small scene), so the cue stays out.
    ASSERT_TRUE(button("GamePause")->press());
    world.step();
    EXPECT_EQ(rec().count("click"), 1);
}

} // namespace
