// Damage sources: the stomp and Zavel effects share one hit rule (300 to structures, 100 to characters
// other than the creature, reported at once); the stomp's sounds follow "MusicVolume" and its copy goes
// after its life time; the Zavel effect re-arms its hide on each showing; the creature's melee breaks
// structures only while it scans.
#include "game/world/power_hit.h"

#include "engine/components/components.h"
#include "engine/scene_io/scene_io.h"
#include "engine/ui/text.h"
#include "game/world/stomp_damage.h"
#include "game/world/zumo_deactivate_by_time.h"
#include "platform/character/melee_attack.h"
#include "world_fixture.h"

#include <optional>
#include <string>

using engine::Ref;
using engine::SceneObject;
using engine::Vec3;
using game::ExplodObject;

namespace world_tests {
namespace {

class Powers : public WorldTest {
protected:
    void SetUp() override {
        session = add_session();
        add_fragmenter();
        // The stomp template is read from the game's asset folder, so the root has to be set
        // before stomp_at is first called.
        world->system<engine::SceneFiles>().set_asset_root(BB_ASSETS_DIR);
    }

    // A copy of the game's stomp effect template, as the session makes one per stomp.
    SceneObject* stomp_at(Vec3 at) {
        std::string error;
        SceneObject* model = world->system<engine::SceneFiles>().find_template("StompEffect", error);
        if (!model) {
            // googletest's ASSERT macros cannot be used in a function that returns a value. The
            // failure is recorded here, and the callers stop on the null result.
            ADD_FAILURE() << "assets/templates/StompEffect.json does not load";
            return nullptr;
        }
        // glm takes the scalar part first, so these numbers mean no rotation.
        return world->instantiate_at(model, at, engine::Quat(1.0f, 0.0f, 0.0f, 0.0f));
    }

    // The Zavel effect carried by `carrier`, hidden as the session leaves it at creation.
    game::Zumo_DeactivateByTime* zavel_on(SceneObject* carrier) {
        SceneObject* effect = world.object("Zavel", carrier);
        effect->set_tag("effect");
        // Switched off before the effect component is added, so its first showing happens when a
        // test asks for it.
        effect->set_active(false);
        auto* volume = effect->add_component<engine::SphereCollider>();
        volume->set_trigger(true);
        volume->set_radius(2.0f);
        return effect->add_component<game::Zumo_DeactivateByTime>();
    }

    // The game time at which `effect` is next hidden, stepping at most `limit` seconds.
    double hidden_after(SceneObject* effect, double limit) {
        // Returns the time elapsed since the call. The step limit assumes 60 frames a second, so 4
        // seconds allow 242 steps; an effect that does not hide gives a time near the limit, and
        // the caller's check fails.
        const double start = world->time().game_time;
        world.step_until([&] { return !effect->active_self(); }, static_cast<int>(limit * 60.0) + 2);
        return world->time().game_time - start;
    }

    game::GameManager* session = nullptr;
};

TEST_F(Powers, AStompOverTwoStructuresAndABaseCharacterHitsAllThree) {
    ExplodObject* hut = structure("Hut", "baseone", {1.5f, 0.0f, 0.0f}, 1000.0f);
    ExplodObject* shed = structure("Shed", "Scenery", {-1.5f, 0.0f, 0.5f}, 1000.0f);
    platform::CharacterHealth* guard = character("Guard", "basethree", {0.0f, 0.0f, 1.5f});
    world.step();

    SceneObject* stomp = stomp_at({0.0f, 0.0f, 0.0f});
    ASSERT_NE(stomp, nullptr);
    // Overlaps are found by the physics, so the hits land during these steps and not when the copy
    // is made.
    physics_steps(2);
    EXPECT_FLOAT_EQ(hut->Health, 700.0f);
    EXPECT_FLOAT_EQ(shed->Health, 700.0f);
    EXPECT_FLOAT_EQ(guard->health, 150.0f);
    EXPECT_EQ(guard->object()->tag(), "Untagged") << "reported at the first hit, alive or not";
    EXPECT_TRUE(session->BaseThree);
    EXPECT_EQ(session->TeskText[2]->text, "100%");
    auto* damage = stomp->get_component<game::StompDamage>();
    // The field holds one structure although two were hit. Which of them depends on the order the
    // physics reports them in, so either is accepted.
    EXPECT_TRUE(damage->_ExplodObject == hut || damage->_ExplodObject == shed);

    // The targets stay inside the volume for ten more steps. Damage on contact instead of on entry
    // would take another 300 each time.
    physics_steps(10);
    EXPECT_FLOAT_EQ(hut->Health, 700.0f) << "one entry, one hit";
}

struct CharacterCase {
    const char* tag;
    // When false, the character ignores the damage and stays at 250, yet its tag must still change
    // if it belongs to a base.
    bool accept_damage;
    float health_after;
    const char* tag_after;
    bool base_three_destroyed;
};

// Adds the test parameter to the Powers fixture, so the cases share its session, fragmenter and
// asset root.
class CharacterHit : public Powers, public ::testing::WithParamInterface<CharacterCase> {};

// The health component reports base characters by itself; one that refuses damage shows that the
// power's own report goes out regardless. The session leaves any tag but the base tags alone.
TEST_P(CharacterHit, TakesAHundredAndIsReportedAtOnce) {
    const CharacterCase& c = GetParam();
    platform::CharacterHealth* guard = character("Guard", c.tag, {0.0f, 0.0f, 1.0f});
    guard->accept_damage = c.accept_damage;
    world.step();
    ASSERT_NE(stomp_at({0.0f, 0.0f, 0.0f}), nullptr);
    physics_steps(2);
    EXPECT_FLOAT_EQ(guard->health, c.health_after);
    EXPECT_EQ(guard->object()->tag(), c.tag_after);
    EXPECT_EQ(session->BaseThree, c.base_three_destroyed);
}

INSTANTIATE_TEST_SUITE_P(Powers, CharacterHit,
                         ::testing::Values(CharacterCase{"basethree", true, 150.0f, "Untagged", true},
                                           CharacterCase{"basethree", false, 250.0f, "Untagged", true},
                                           CharacterCase{"Enemy", true, 150.0f, "Enemy", false}),
                         [](const ::testing::TestParamInfo<CharacterCase>& info) {
                             // Test names must be unique, and two cases share the tag "basethree".
                             // The suffix separates them as "basethreeHurt" and
                             // "basethreeRefusingDamage".
                             return std::string(info.param.tag) +
                                    (info.param.accept_damage ? "Hurt" : "RefusingDamage");
                         });

TEST_F(Powers, TheCreatureIsNeverHurtByItsOwnPowers) {
    platform::CharacterHealth* self = creature({0.0f, 0.0f, 0.0f});
    game::Zumo_DeactivateByTime* zavel = zavel_on(self->object());
    // Serves as the control. An unhurt creature would also pass if neither volume had worked; the
    // hut loses 300 to the stomp and 300 to the Zavel effect, 1000 - 600 = 400.
    ExplodObject* hut = structure("Hut", "Scenery", {0.0f, 0.0f, 1.5f}, 1000.0f);
    world.step();

    ASSERT_NE(stomp_at({0.0f, 0.0f, 0.0f}), nullptr);
    physics_steps(2);
    zavel->object()->set_active(true);
    physics_steps(2);
    EXPECT_FLOAT_EQ(self->health, 100.0f);
    EXPECT_EQ(self->object()->tag(), "Player");
    EXPECT_FLOAT_EQ(hut->Health, 400.0f) << "both volumes did reach what stood in them";
    EXPECT_EQ(zavel->_ExplodObject.get(), hut);
}

TEST_F(Powers, TheFiveStompSoundsStartAtTheMusicVolumeSetting) {
    const std::optional<int> settings[] = {std::nullopt, 0, 1};
    for (const auto& setting : settings) {
        SCOPED_TRACE(setting ? std::to_string(*setting) : "absent");
        // One world serves the three settings, so the previous value has to go or "absent" would
        // not be absent.
        world->prefs().delete_all();
        if (setting) {
            world->prefs().set_int("MusicVolume", *setting);
        }
        SceneObject* stomp = stomp_at({50.0f, 0.0f, 0.0f});
        ASSERT_NE(stomp, nullptr);
        world.step();
        SceneObject* sounds = stomp->child(game::StompDamage::kSoundGroupIndex);
        ASSERT_NE(sounds, nullptr);
        ASSERT_GE(sounds->child_count(), 5u);
        for (size_t k = 0; k < 5; ++k) {
            auto* source = sounds->child(k)->get_component<engine::AudioSource>();
            ASSERT_NE(source, nullptr) << k;
            // The setting is used as the volume itself, and an absent one counts as 0, the same as
            // a stored 0.
            EXPECT_FLOAT_EQ(source->volume, setting ? static_cast<float>(*setting) : 0.0f) << k;
        }
        world->remove(stomp);
    }
    EXPECT_TRUE(world.error_lines().empty());
}

TEST_F(Powers, AStompEffectWithoutItsSoundsSaysSoOnceAndStillHits) {
    ExplodObject* hut = structure("Hut", "Scenery", {0.0f, 0.0f, 0.0f}, 1000.0f);
    SceneObject* bare = world.object("BareStomp");
    bare->add_component<engine::SphereCollider>()->set_trigger(true);
    bare->add_component<game::StompDamage>();
    // Four parts make child 3 exist, but it has no sounds below it. The effect must name the five
    // missing sources in a single error line and carry on with its hit.
    for (int i = 0; i < 4; ++i) {
        world.object("Part" + std::to_string(i), bare);
    }
    physics_steps(2);
    ASSERT_EQ(world.error_lines().size(), 1u);
    EXPECT_NE(world.error_lines()[0].find("BareStomp: child 3 has no AudioSource on sound 0, 1, 2, 3, 4"),
              std::string::npos)
        << world.error_lines()[0];
    EXPECT_FLOAT_EQ(hut->Health, 700.0f);
}

TEST_F(Powers, AStompCopyGoesAfterItsLifeTime) {
    for (float life : {5.0f, 1.5f}) {
        SCOPED_TRACE(life);
        SceneObject* stomp = stomp_at({50.0f, 0.0f, 0.0f});
        ASSERT_NE(stomp, nullptr);
        // Changed before the first step, because the timer takes its value once the copy starts
        // running.
        stomp->get_component<game::StompDamage>()->DisableEffectTime = life;
        Ref<SceneObject> copy = stomp;
        world.step();
        world.advance(life - 0.1);
        EXPECT_TRUE(copy);
        world.advance(0.15);
        EXPECT_FALSE(copy);
    }
}

TEST_F(Powers, TheZavelEffectHidesAfterItsTimeFromTheFirstFrameOfEachShowing) {
    platform::CharacterHealth* self = creature({0.0f, 0.0f, 0.0f});
    game::Zumo_DeactivateByTime* zavel = zavel_on(self->object());
    SceneObject* effect = zavel->object();
    world.step();

    for (int use = 0; use < 2; ++use) {
        SCOPED_TRACE(use);
        effect->set_active(true);
        // Showing the effect merely sets this mark; the first frame sees it, starts the timer and
        // clears it. The second pass of the loop proves that a new showing sets it again.
        EXPECT_TRUE(zavel->canUpdateState);
        EXPECT_FALSE(zavel->is_invoking("DeactivateThis")) << "armed on its first frame, not at showing";
        world.step();
        EXPECT_FALSE(zavel->canUpdateState);
        const double shown_for = hidden_after(effect, 4.0);
        EXPECT_FALSE(effect->active_self());
        // One and a half frames of tolerance, since hiding can happen only on a frame and the
        // count begins after the arming step.
        EXPECT_NEAR(shown_for, 3.0, 1.5 * world.frame_dt());
        world.advance(1.0);
    }
    EXPECT_TRUE(Ref<SceneObject>(effect)) << "hidden, ready for the next use";
}

TEST_F(Powers, WithDestroySetTheZavelEffectIsGoneAfterItsFirstUse) {
    platform::CharacterHealth* self = creature({0.0f, 0.0f, 0.0f});
    game::Zumo_DeactivateByTime* zavel = zavel_on(self->object());
    zavel->_Destroy = true;
    Ref<SceneObject> effect = zavel->object();
    world.step();
    effect->set_active(true);
    world.advance(2.9);
    // Shown and still present at 2.9 seconds. By 3.1 the object itself must be gone, where the
    // default would merely hide it.
    EXPECT_TRUE(effect && effect->active_self());
    world.advance(0.2);
    EXPECT_FALSE(effect);
}

TEST_F(Powers, TheMeleeBreaksStructuresOnlyWhileItScans) {
    platform::CharacterHealth* self = creature({0.0f, 0.0f, 0.0f});
    SceneObject* fist = world.object("Fist", self->object());
    fist->set_local_position({0.0f, 0.0f, 1.5f});
    auto* reach = fist->add_component<engine::BoxCollider>();
    reach->set_trigger(true);
    // The box reaches from 0.5 to 2.5 in front of the creature, far enough to overlap the hut
    // centred at 2.5.
    reach->set_size({2.0f, 2.0f, 2.0f});
    auto* melee = fist->add_component<platform::MeleeAttack>();
    melee->Damage = 40.0f;
    ExplodObject* hut = structure("Hut", "Scenery", {0.0f, 0.0f, 2.5f}, 100.0f);
    world.step();

    melee->begin_attack();
    ASSERT_TRUE(world.step_until([&] { return !melee->attacking(); }, 200));
    EXPECT_FLOAT_EQ(hut->Health, 60.0f);
    EXPECT_EQ(melee->Explod_Object.get(), hut);
    EXPECT_FLOAT_EQ(self->health, 100.0f);

    world.clear_log();
    // Calls the entry handler by hand between attacks. The log line shows that the call was turned
    // away by the scan check, so the unchanged health is not just a missed contact.
    melee->on_trigger_enter(*hut->get_component<engine::Collider>());
    EXPECT_TRUE(world.logged("Returning from attack: _isScanning : false"));
    EXPECT_FLOAT_EQ(hut->Health, 60.0f);

    // The hut has not moved out of the fist's reach, yet the new attack hits it again: 60 - 40 =
    // 20.
    melee->begin_attack();
    ASSERT_TRUE(world.step_until([&] { return !melee->attacking(); }, 200));
    EXPECT_FLOAT_EQ(hut->Health, 20.0f) << "a new scan is a new entry";
}

} // namespace
} // namespace world_tests
