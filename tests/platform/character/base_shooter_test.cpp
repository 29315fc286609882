// Base characters that fight back: they turn to the creature within range and shoot it at their rate,
// so it dies in normal play; out of range, dead, or with a dead creature they hold fire.
#include "platform/character/base_shooter.h"

#include "platform/character/character_health.h"
#include "platform/character/character_hooks.h"
#include "platform/character/character_motor.h"
#include "test_world.h"

#include <gtest/gtest.h>

#include <cmath>

using engine::SceneObject;
using engine::Vec3;
using platform::BaseShooter;
using platform::CharacterHealth;
using testing_support::TestWorld;

namespace {

// A tank with a range of 25 faces away from a creature 20 units off, and simulated time drives
// both. The shooter finds its prey by the "Player" tag, turns, and takes damage off the creature's
// CharacterHealth; when that is empty the player_died hook counts a death. The tests read
// shots_fired() and the two healths after stretches of time worked out from the settings in SetUp.
class Shooter : public ::testing::Test {
protected:
    void SetUp() override {
        SceneObject* c = world.object("Creature");
        c->set_tag("Player");
        c->set_position({0.0f, 0.0f, 20.0f});
        // The motor is needed for the death sequence to start on a "Player" object; with input off
        // it leaves the creature where the test puts it.
        c->add_component<platform::CharacterMotor>()->read_input = false;
        creature = c->add_component<CharacterHealth>();
        platform::character_hooks(world.engine()).player_died = [this](CharacterHealth&) { ++deaths; };

        SceneObject* s = world.object("Tank");
        s->set_tag("basetwo");
        own = s->add_component<CharacterHealth>();
        shooter = s->add_component<BaseShooter>();
        shooter->range = 25.0f;
        shooter->damage = 10.0f;
        shooter->fire_interval = 1.0f;
        shooter->turn_speed = 90.0f;
        // Facing away: it must turn half round before the first shot.
        s->set_local_euler({0.0f, 180.0f, 0.0f});
    }

    TestWorld world;
    CharacterHealth* creature = nullptr;
    CharacterHealth* own = nullptr;
    BaseShooter* shooter = nullptr;
    int deaths = 0;
};

TEST_F(Shooter, TurnsToTheCreatureThenShootsAtItsRateUntilItDies) {
    // Half a turn at 90 degrees per second takes 2 s, so at 1.5 s about 45 degrees are left. At
    // 2.5 s one shot is out and the next, a second later, is not yet due.
    world.advance(1.5);
    EXPECT_EQ(shooter->shots_fired(), 0) << "still turning";
    world.advance(1.0);
    EXPECT_EQ(shooter->shots_fired(), 1);
    const Vec3 f = shooter->object()->forward();
    EXPECT_GT(f.z, 0.98f) << "facing the creature";
    EXPECT_FLOAT_EQ(creature->health, 90.0f);

    // The remaining 90 health needs nine more shots of 10, one per second, so 12 s is enough.
    world.advance(12.0);
    EXPECT_FLOAT_EQ(creature->health, 0.0f);
    EXPECT_EQ(deaths, 1) << "the creature can die in normal play";
    const int shots = shooter->shots_fired();
    world.advance(3.0);
    EXPECT_EQ(shooter->shots_fired(), shots) << "no shots at the dead";
}

TEST_F(Shooter, HoldsFireOutOfRangeOrWhenItsOwnHealthIsGone) {
    creature->object()->set_position({0.0f, 0.0f, 40.0f});
    world.advance(4.0);
    EXPECT_FALSE(shooter->engaging());
    EXPECT_EQ(shooter->shots_fired(), 0);

    // Now well within range, so its own empty health is the one thing left that holds fire.
    creature->object()->set_position({0.0f, 0.0f, 10.0f});
    own->health = 0.0f;
    world.advance(4.0);
    EXPECT_EQ(shooter->shots_fired(), 0);
}

TEST_F(Shooter, FindsTheRecreatedCreatureByItsTag) {
    world.advance(2.5);
    ASSERT_EQ(shooter->shots_fired(), 1);
    world->remove(creature->object());
    SceneObject* revived = world.object("Creature(Clone)");
    revived->set_tag("Player");
    revived->set_position({0.0f, 0.0f, 15.0f});
    auto* fresh = revived->add_component<CharacterHealth>();
    // The tank already faces this way and needs no new turn, so 2 s leaves time for a shot at one
    // per second.
    world.advance(2.0);
    EXPECT_LT(fresh->health, 100.0f);
}

} // namespace
