// Scenery props: the growth object's delayed swap, trees hidden at the start of play, effects started at
// creation and sound volumes from "MusicVolume".
#include "game/world/dis_able_trees.h"
#include "game/world/play_effect.h"
#include "game/world/sound_manager.h"
#include "game/world/tree_grow.h"

#include "engine/components/components.h"
#include "world_fixture.h"

#include <optional>
#include <string>

using engine::Ref;
using engine::SceneObject;

namespace world_tests {
namespace {

using Props = WorldTest;

// Twelve seconds outlasts the delay of about ten seconds that the next test brackets, so the
// object survives because Tree is unset, not because the wait was cut short.
TEST_F(Props, AGrowthObjectWithoutATreeStays) {
    Ref<SceneObject> growth = world.object("Growth");
    growth->add_component<game::TreeGrow>();
    world.advance(12.0);
    EXPECT_TRUE(growth);
}

// advance() counts game time, so 9.8 s must leave the swap pending and the further 0.3 s, 10.1 s
// in total, must complete it. A delay measured in unscaled time would already have fired during
// the 19.6 s of frames.
TEST_F(Props, TheGrowthDelayStretchesWithTheTimeScale) {
    SceneObject* tree = world.object("Tree");
    tree->set_active(false);
    Ref<SceneObject> growth = world.object("Growth");
    growth->add_component<game::TreeGrow>()->Tree = tree;
    world.step();
    world->set_time_scale(0.5f);
    // 9.8 s of game time take 19.6 s of frames at half speed.
    world.advance(9.8);
    EXPECT_TRUE(growth);
    EXPECT_FALSE(tree->active_self());
    world.advance(0.3);
    EXPECT_FALSE(growth);
    EXPECT_TRUE(tree->active_self());
}

TEST_F(Props, DisAbleTreesHidesItsObjectAndEverythingBelowFromTheFirstFrame) {
    SceneObject* grove = world.object("Grove");
    grove->add_component<game::DisAbleTrees>();
    // The oak carries no component of its own; it disappears because its parent is switched off,
    // which is why it is checked with active_in_scene().
    SceneObject* oak = world.object("Oak", grove);
    EXPECT_TRUE(oak->active_in_scene()) << "still there when created";
    world.step();
    EXPECT_FALSE(grove->active_self());
    EXPECT_FALSE(oak->active_in_scene());
}

TEST_F(Props, PlayEffectStartsItsEffectAndTheOnesBelowAtCreation) {
    SceneObject* fountain = world.object("Fountain");
    // Kept off until thisEffect is assigned, because the creation steps run on activation and
    // would otherwise find no effect. With play_on_enable cleared on both systems, only PlayEffect
    // can start them.
    fountain->set_active(false);
    auto* spray = fountain->add_component<engine::ParticleSystem>();
    spray->play_on_enable = false;
    SceneObject* drops = world.object("Drops", fountain);
    auto* mist = drops->add_component<engine::ParticleSystem>();
    mist->play_on_enable = false;
    fountain->add_component<game::PlayEffect>()->thisEffect = spray;
    EXPECT_FALSE(spray->is_playing());

    fountain->set_active(true);
    EXPECT_TRUE(spray->is_playing());
    EXPECT_TRUE(mist->is_playing());
}

TEST_F(Props, SoundManagerSetsTheVolumeOnceFromMusicVolume) {
    const std::optional<int> settings[] = {std::nullopt, 0, 1};
    for (const auto& setting : settings) {
        SCOPED_TRACE(setting ? std::to_string(*setting) : "absent");
        // Clears what the previous pass wrote, so the first case really has no key.
        world->prefs().delete_all();
        if (setting) {
            world->prefs().set_int("MusicVolume", *setting);
        }
        SceneObject* speaker = world.object("Speaker");
        auto* source = speaker->add_component<engine::AudioSource>();
        // Half volume matches neither expected result, so leaving the source untouched would fail
        // in each case.
        source->volume = 0.5f;
        speaker->add_component<game::SoundManager>();
        world.step();
        const float expected = setting ? static_cast<float>(*setting) : 0.0f;
        EXPECT_FLOAT_EQ(source->volume, expected);
        // Writes the opposite setting: 1 after an expected 0 or an absent key, 0 after an expected
        // 1.
        world->prefs().set_int("MusicVolume", 1 - static_cast<int>(expected));
        world.step(3);
        EXPECT_FLOAT_EQ(source->volume, expected) << "a later change does not reach it";
        world->remove(speaker);
    }
}

} // namespace
} // namespace world_tests
