// The melee component with the game's hook: its volume and `Wave` exist exactly while it scans, a
// structure entering the scan takes `Damage` once per entry, and a contact outside a scan is ignored
// with its debug line.
#include "platform/character/melee_attack.h"

#include "engine/physics/collider.h"
#include "platform/character/character_health.h"
#include "platform/character/character_hooks.h"
#include "platform/character/character_motor.h"
#include "test_world.h"

#include <gtest/gtest.h>

using engine::SceneObject;
using platform::MeleeAttack;
using testing_support::TestWorld;

namespace character_tests {

// Stands in for the game's destructible structure.
class Structure : public engine::Component {
    BB_COMPONENT(Structure)
public:
    int hits = 0;
    float taken = 0.0f;
    // Stays true once set, so a single hit outside a scan shows up even if later ones are fine.
    bool hit_outside_scan = false;
};

namespace {

class Melee : public ::testing::Test {
protected:
    void SetUp() override {
        creature = world.object("Creature");
        creature->set_tag("Player");
        creature->add_component<engine::CapsuleCollider>();
        creature->add_component<platform::CharacterMotor>()->read_input = false;
        own_health = creature->add_component<platform::CharacterHealth>();

        SceneObject* fist = world.object("Fist", creature);
        fist->set_local_position({0.0f, 0.0f, 1.5f});
        auto* volume = fist->add_component<engine::BoxCollider>();
        volume->set_trigger(true);
        volume->set_size({2.0f, 2.0f, 2.0f});
        wave = world.object("Wave", creature);
        wave->set_active(false);
        melee = fist->add_component<MeleeAttack>();
        melee->Wave = wave;
        melee->Damage = 40.0f;

        hut = world.object("Hut");
        hut->set_position({0.0f, 0.0f, 2.5f});
        hut_collider = hut->add_component<engine::BoxCollider>();
        structure = hut->add_component<Structure>();

        // The hook returns the component it hit, or null for an object without a Structure; the
        // returned one is what later appears in Explod_Object.
        platform::character_hooks(world.engine()).melee_structure_hit = [this](SceneObject& o, float damage) {
            auto* s = o.get_component<Structure>();
            if (s) {
                ++s->hits;
                s->taken += damage;
                // Read at the moment of the hit, because by the end of the attack the scan is over
                // and could no longer be checked.
                s->hit_outside_scan = s->hit_outside_scan || !melee->scanning();
            }
            return static_cast<engine::Component*>(s);
        };
        // One frame lets the motor find the fist and the melee component switch its volume off
        // before a test looks.
        world.step();
    }

    // Runs one whole attack, checking every frame that the volume and `Wave` follow the scan.
    int attack_and_watch() {
        creature->get_component<platform::CharacterMotor>()->Attack();
        int scanning_frames = 0;
        // The limit of 120 frames turns an attack that never ends into a failed check below
        // instead of a hang.
        for (int frame = 0; frame < 120 && melee->attacking(); ++frame) {
            world.step();
            EXPECT_EQ(wave->active_self(), melee->scanning()) << "frame " << frame;
            EXPECT_EQ(melee->collider->enabled(), melee->scanning()) << "frame " << frame;
            scanning_frames += melee->scanning() ? 1 : 0;
        }
        EXPECT_FALSE(melee->attacking());
        // The count matters to callers: if no scan ever ran, volume, `Wave` and scanning() would
        // all stay false and the comparisons above would still agree.
        return scanning_frames;
    }

    TestWorld world;
    SceneObject* creature = nullptr;
    SceneObject* wave = nullptr;
    SceneObject* hut = nullptr;
    engine::Collider* hut_collider = nullptr;
    platform::CharacterHealth* own_health = nullptr;
    MeleeAttack* melee = nullptr;
    Structure* structure = nullptr;
};

TEST_F(Melee, TheVolumeAndWaveExistOnlyWhileScanning) {
    EXPECT_FALSE(melee->collider->enabled()) << "no volume between attacks";
    // The hut is within reach for all ten frames, so no hits here means that the volume really is
    // off.
    world.step(10);
    EXPECT_EQ(structure->hits, 0);
    EXPECT_GT(attack_and_watch(), 0);
    EXPECT_FALSE(wave->active_self());
}

TEST_F(Melee, AStructureInTheScanTakesTheDamageOncePerEntry) {
    attack_and_watch();
    EXPECT_EQ(structure->hits, 1);
    EXPECT_FLOAT_EQ(structure->taken, 40.0f);
    EXPECT_FALSE(structure->hit_outside_scan);
    EXPECT_EQ(melee->Explod_Object.get(), structure);
    EXPECT_FLOAT_EQ(own_health->health, 100.0f) << "the attacker's own body is never hit";

    // The hut never left its place. The volume going off and on again is what makes this a new
    // entry, bringing the total to 2.
    attack_and_watch();
    EXPECT_EQ(structure->hits, 2) << "each scan is a new entry";
}

TEST_F(Melee, AContactOutsideAScanIsIgnoredWithItsDebugLine) {
    // Called directly because the switched-off volume would not report this contact by itself.
    melee->on_trigger_enter(*hut_collider);
    EXPECT_TRUE(world.logged("Returning from attack: _isScanning : false"));
    EXPECT_EQ(structure->hits, 0);
}

TEST_F(Melee, CharactersInTheScanTakeTheDamageThroughTheirHealth) {
    SceneObject* soldier = world.object("Soldier");
    soldier->set_tag("basetwo");
    // The centre lies on the volume's side face at x = 1, so the capsule reaches into it while
    // standing clear of the attacker. One entry of 40 leaves 60 of the 100 health.
    soldier->set_position({1.0f, 0.0f, 1.5f});
    soldier->add_component<engine::CapsuleCollider>();
    auto* health = soldier->add_component<platform::CharacterHealth>();
    std::string reported;
    // Captures a local by reference, so no hit may arrive after the test body ends; the attack is
    // run to its end below.
    platform::character_hooks(world.engine()).base_character_hit = [&](const std::string& tag, SceneObject&) {
        reported = tag;
    };
    attack_and_watch();
    EXPECT_FLOAT_EQ(health->health, 60.0f);
    EXPECT_EQ(reported, "basetwo");
}

} // namespace
} // namespace character_tests
