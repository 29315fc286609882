// The health component: base characters reported at their first hit and removed 4 s later, the
// creature's death sequence started once at 0 health, and regeneration kept within 0..maximum.
#include "platform/character/character_health.h"

#include "platform/character/character_hooks.h"
#include "platform/character/character_motor.h"
#include "test_world.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using engine::Ref;
using engine::SceneObject;
using platform::CharacterHealth;
using platform::CharacterMotor;
using testing_support::TestWorld;

namespace {

// Both hooks write into vectors, so a test can tell who was reported or died and how often.
// character() builds an object whose tag and motor select the path under test: base tags are
// reported and later removed, while "Player" with a motor starts the death sequence. Damage acts
// at once inside deal_damage(); removal, regeneration and draining need the world to advance.
class Health : public ::testing::Test {
protected:
    void SetUp() override {
        auto& hooks = platform::character_hooks(world.engine());
        hooks.base_character_hit = [this](const std::string& tag, SceneObject& obj) {
            reports.push_back({tag, &obj});
        };
        hooks.player_died = [this](CharacterHealth& h) { deaths.push_back(&h); };
    }

    // Health is assigned directly, not through deal_damage(), so a character can start wounded or
    // at 0 without a report or a death.
    CharacterHealth* character(const std::string& tag, bool with_motor, float health = 100.0f) {
        SceneObject* o = world.object("Character");
        o->set_tag(tag);
        if (with_motor) {
            o->add_component<CharacterMotor>()->read_input = false;
        }
        auto* h = o->add_component<CharacterHealth>();
        h->health = health;
        h->max_health = 100.0f;
        return h;
    }

    struct Report {
        std::string tag;
        SceneObject* obj;
    };
    TestWorld world;
    std::vector<Report> reports;
    std::vector<CharacterHealth*> deaths;
};

// Health already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class BaseCharacterHit : public Health, public ::testing::WithParamInterface<const char*> {};

TEST_P(BaseCharacterHit, FirstHitReportsOnceAndTheCharacterGoesFourSecondsLater) {
    CharacterHealth* soldier = character(GetParam(), false);
    // The Ref turns false when the object goes, whereas the plain soldier pointer would dangle, so
    // after the last advance only the Ref is looked at.
    Ref<SceneObject> obj(soldier->object());
    soldier->deal_damage(10.0f);
    ASSERT_EQ(reports.size(), 1u) << "the first hit counts although it does not kill";
    EXPECT_EQ(reports[0].tag, GetParam());
    EXPECT_EQ(reports[0].obj, obj.get());
    EXPECT_FLOAT_EQ(soldier->health, 90.0f);

    // The hit at 1.0 s must not restart the countdown. 1.0 + 2.9 = 3.9 s finds the object still
    // there and another 0.15 makes 4.05 s; a restarted countdown would keep it until 5 s.
    world.advance(1.0);
    soldier->deal_damage(10.0f);
    EXPECT_EQ(reports.size(), 1u) << "later hits are not reported again";
    world.advance(2.9);
    EXPECT_TRUE(obj) << "still there before 4 s";
    world.advance(0.15);
    EXPECT_FALSE(obj) << "removed 4 s after the first hit";
}

INSTANTIATE_TEST_SUITE_P(ThreeBases, BaseCharacterHit, ::testing::Values("baseone", "basetwo", "basethree"));

TEST_F(Health, OtherCharactersAreNeitherReportedNorRemoved) {
    // "BaseOne" differs from "baseone" only in its capitals, which pins the tag comparison as case
    // sensitive.
    for (const char* tag : {"Untagged", "Player", "BaseOne"}) {
        CharacterHealth* c = character(tag, false);
        Ref<SceneObject> obj(c->object());
        c->deal_damage(10.0f);
        world.advance(4.5);
        EXPECT_TRUE(obj) << tag;
    }
    EXPECT_TRUE(reports.empty());
}

TEST_F(Health, HitsDoNothingAtZeroHealthOrWhileDamageIsNotAccepted) {
    CharacterHealth* guarded = character("basetwo", false);
    guarded->accept_damage = false;
    guarded->deal_damage(30.0f);
    EXPECT_FLOAT_EQ(guarded->health, 100.0f);
    EXPECT_TRUE(reports.empty()) << "a refused hit is no hit";

    // The tag is a base one, so the health of 0 alone must keep this hit from being reported.
    CharacterHealth* fallen = character("basethree", false, 0.0f);
    fallen->deal_damage(30.0f);
    EXPECT_FLOAT_EQ(fallen->health, 0.0f);
    EXPECT_TRUE(reports.empty());

    CharacterHealth* soldier = character("baseone", false);
    // A plain subtraction would give 100 - (-50) = 150.
    soldier->deal_damage(-50.0f);
    EXPECT_FLOAT_EQ(soldier->health, 100.0f) << "negative damage must not heal";
}

// The sequence needs both the "Player" tag and a motor; each of the two negative cases takes one
// of them away.
struct DeathCase {
    const char* tag;
    bool with_motor;
    bool sequence_starts;
};

class DeathAtZero : public Health, public ::testing::WithParamInterface<DeathCase> {};

TEST_P(DeathAtZero, OnlyTheCreatureWithAMotorStartsTheSequenceAndOnlyOnce) {
    const DeathCase& c = GetParam();
    CharacterHealth* h = character(c.tag, c.with_motor, 30.0f);
    h->deal_damage(20.0f);
    EXPECT_TRUE(deaths.empty()) << "still alive at 10";
    // 10 - 50 would be -40, which is held at 0. The third hit then lands on an empty health and
    // must not start the sequence again.
    h->deal_damage(50.0f);
    EXPECT_FLOAT_EQ(h->health, 0.0f) << "health never goes below 0";
    h->deal_damage(50.0f);
    world.step(3);
    EXPECT_EQ(deaths.size(), c.sequence_starts ? 1u : 0u);
    EXPECT_EQ(h->death_started(), c.sequence_starts);
    // This holds for the "Untagged" case too: the motor dies at 0 health even where no death
    // sequence starts.
    if (c.with_motor) {
        EXPECT_TRUE(h->get_component<CharacterMotor>()->is_dead()) << "the motor's death operation ran";
    }
}

INSTANTIATE_TEST_SUITE_P(Characters, DeathAtZero,
                         ::testing::Values(DeathCase{"Player", true, true}, DeathCase{"Player", false, false},
                                           DeathCase{"Untagged", true, false}),
                         [](const ::testing::TestParamInfo<DeathCase>& info) {
                             // Test names must be unique and made of letters, digits or
                             // underscores. Two cases share "Player", so the suffix separates
                             // PlayerWithMotor from PlayerAlone.
                             return std::string(info.param.tag) +
                                    (info.param.with_motor ? "WithMotor" : "Alone");
                         });

TEST_F(Health, ACreatureDrainedToZeroByItsZoneDiesToo) {
    CharacterHealth* creature = character("Player", true, 2.0f);
    // At -5 per second 2 health lasts 0.4 s. No deal_damage() is called, so the death has to be
    // noticed by the frame update, and only once over the second that follows.
    creature->regeneration = -5.0f;
    world.advance(0.5);
    EXPECT_FLOAT_EQ(creature->health, 0.0f);
    ASSERT_EQ(deaths.size(), 1u);
    world.advance(1.0);
    EXPECT_EQ(deaths.size(), 1u);
}

TEST_F(Health, RegenerationAddsPerSecondWhileAliveAndStopsAtTheMaximum) {
    CharacterHealth* creature = character("Player", true, 90.0f);
    creature->regeneration = 5.0f;
    world.advance(1.0);
    EXPECT_NEAR(creature->health, 95.0f, 0.1f);
    // Three more seconds at 5 would lead to about 110, so the maximum is what stops it.
    world.advance(3.0);
    EXPECT_FLOAT_EQ(creature->health, 100.0f);

    // A pickup may push it over for one frame; the next frame takes it back to the maximum.
    creature->health += 40.0f;
    EXPECT_FLOAT_EQ(creature->health, 140.0f);
    world.step();
    EXPECT_FLOAT_EQ(creature->health, 100.0f);

    CharacterHealth* dead = character("Untagged", false, 0.0f);
    dead->regeneration = 5.0f;
    world.advance(1.0);
    EXPECT_FLOAT_EQ(dead->health, 0.0f) << "the dead do not regenerate";
}

} // namespace
