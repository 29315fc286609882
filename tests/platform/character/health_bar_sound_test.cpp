// The health bar shows its target's health and follows a new target; the sound players play at the
// stored "MusicVolume".
#include "platform/character/health_bar.h"

#include "engine/components/components.h"
#include "engine/ui/image.h"
#include "platform/character/character_health.h"
#include "platform/character/sound_player.h"
#include "test_world.h"

#include <gtest/gtest.h>

using engine::SceneObject;
using platform::CharacterHealth;
using platform::HealthBar;
using testing_support::TestWorld;

namespace {

// What a component is told in a small world is compared with what reaches its Image or
// AudioSource. The bar is looked up through HealthBar::instance() and turns its target's health
// into a fill amount when the world steps. The sound player needs no step: play() reads the stored
// setting and leaves a start that take_starts() hands over.
TEST(HealthBar, ShowsItsTargetsHealthAndFollowsANewTarget) {
    TestWorld world;
    SceneObject* bar_obj = world.object("HealthBar");
    bar_obj->add_component<engine::Image>();
    auto* bar = bar_obj->add_component<HealthBar>();
    EXPECT_EQ(HealthBar::instance(world.engine()), bar);

    auto make = [&](float health) {
        SceneObject* c = world.object("Creature");
        auto* h = c->add_component<CharacterHealth>();
        h->health = health;
        return h;
    };
    CharacterHealth* first = make(40.0f);
    HealthBar::instance(world.engine())->target = first->object();
    world.step();
    EXPECT_FLOAT_EQ(bar_obj->get_component<engine::Image>()->fill_amount(), 0.4f);

    CharacterHealth* second = make(100.0f);
    HealthBar::instance(world.engine())->target = second->object();
    // The bar is pointed at the second creature before the first is removed, and the step comes
    // after both, so it never updates with a removed target.
    world->remove(first->object());
    world.step();
    EXPECT_FLOAT_EQ(bar_obj->get_component<engine::Image>()->fill_amount(), 1.0f);

    world->remove(bar_obj);
    world.step();
    // Without a bar in the world the lookup gives null, so callers have to expect that.
    EXPECT_EQ(HealthBar::instance(world.engine()), nullptr);
}

class SoundVolume : public ::testing::TestWithParam<int> {};

TEST_P(SoundVolume, PlaysAtTheStoredMusicVolume) {
    TestWorld world;
    world->prefs().set_int("MusicVolume", GetParam());
    SceneObject* o = world.object("Soldier");
    auto* source = o->add_component<engine::AudioSource>();
    auto* player = o->add_component<platform::SoundPlayer>();
    player->play("explosion");
    // Taking the starts also clears them, which is why the later at(0) is "stomp" and not
    // "explosion" again.
    const auto starts = source->take_starts();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].clip, "explosion");
    EXPECT_FLOAT_EQ(starts[0].volume, static_cast<float>(GetParam()));

    // A change of the setting applies to the next sound.
    world->prefs().set_int("MusicVolume", 1 - GetParam());
    player->play("stomp");
    EXPECT_FLOAT_EQ(source->take_starts().at(0).volume, static_cast<float>(1 - GetParam()));
}

// Each run ends on the opposite value, so both switching on and switching off are covered. At 0
// the sound is still started, with volume 0.
INSTANTIATE_TEST_SUITE_P(MusicOffAndOn, SoundVolume, ::testing::Values(0, 1));

} // namespace
