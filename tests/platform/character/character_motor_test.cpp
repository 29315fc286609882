// The motor: walks where the axes point (world or camera relative), turns toward its walk at its turn
// speed, lands and walks on ground through the capsule mover, and after the death operation neither
// walks nor attacks.
#include "platform/character/character_motor.h"

#include "engine/components/components.h"
#include "engine/physics/character_controller.h"
#include "platform/character/melee_attack.h"
#include "test_world.h"

#include <gtest/gtest.h>

#include <cmath>

using engine::SceneObject;
using engine::Vec3;
using platform::CharacterMotor;
using testing_support::TestWorld;

namespace {

// A stick value is fed in through the world's input source, and position, heading and animator
// state are read back after simulated time. The source reads the stick member every time it runs,
// so a test steers by assigning to it between advances. The creature has no CharacterController
// unless a test adds one, so both ways of moving are covered. The last test stands apart and
// exercises only the Animator's trigger list.
class Motor : public ::testing::Test {
protected:
    void SetUp() override {
        world->set_input_source([this](engine::Input& in, float) { in.set_stick(stick); });
        body = world.object("Creature");
        animator = body->add_component<engine::Animator>();
        motor = body->add_component<CharacterMotor>();
        motor->camera_relative = false;
        motor->walk_speed = 4.0f;
        motor->turn_speed = 90.0f;
    }

    // Degrees from +z toward +x: facing (0, 0, 1) gives 0 and facing (1, 0, 0) gives 90. The
    // argument order (x, z) is what makes +z the zero.
    float yaw() const {
        const Vec3 f = body->forward();
        return glm::degrees(std::atan2(f.x, f.z));
    }

    TestWorld world;
    engine::Vec2 stick{0.0f};
    SceneObject* body = nullptr;
    engine::Animator* animator = nullptr;
    CharacterMotor* motor = nullptr;
};

TEST_F(Motor, WalksWhereTheStickPointsAndTurnsAtItsTurnSpeed) {
    stick = {1.0f, 0.0f};
    world.advance(0.5);
    EXPECT_NEAR(yaw(), 45.0f, 3.0f) << "90 degrees per second for half a second";
    // Two more seconds could turn it another 180 degrees, so ending at 90 shows that the turn
    // stops at the walking direction.
    world.advance(2.0);
    EXPECT_NEAR(yaw(), 90.0f, 0.5f);
    // The distance is taken over a later second, when the turn is finished, so the start of the
    // walk does not affect it.
    const float x = body->position().x;
    world.advance(1.0);
    EXPECT_NEAR(body->position().x - x, 4.0f, 0.1f) << "walk speed at full input";
    EXPECT_NEAR(body->position().z, 0.0f, 1e-3f);
    EXPECT_NEAR(animator->get_float("Speed"), 1.0f, 1e-3f);
}

TEST_F(Motor, CameraRelativeWalkFollowsTheViewNotTheWorld) {
    motor->camera_relative = true;
    SceneObject* cam = world.object("Camera");
    cam->add_component<engine::Camera>();
    // The camera looks down as well as along -x. Using its tilted direction unflattened would
    // cover only about 4 * 10 / 11.2 = 3.6 units, outside the tolerance.
    cam->set_position({10.0f, 5.0f, 0.0f});
    cam->look_at({0.0f, 0.0f, 0.0f}); // looking along -x
    stick = {0.0f, 1.0f};
    world.advance(1.0);
    EXPECT_NEAR(body->position().x, -4.0f, 0.3f) << "forward on the stick is away from the camera";
    EXPECT_NEAR(body->position().z, 0.0f, 0.05f);
}

TEST_F(Motor, LandsOnTheGroundAndWalksOnIt) {
    SceneObject* ground = world.object("Ground");
    // A box 1 unit high centred at -0.5 has its top at y = 0, the level the standing height below
    // is measured from.
    ground->set_position({0.0f, -0.5f, 0.0f});
    ground->add_component<engine::BoxCollider>()->set_size({100.0f, 1.0f, 100.0f});
    auto* mover = body->add_component<engine::CharacterController>();
    body->set_position({0.0f, 4.0f, 0.0f});
    // The stick stays at zero during the fall, so landing is checked apart from walking.
    world.advance(2.0);
    EXPECT_TRUE(mover->is_grounded());
    EXPECT_NEAR(body->position().y, 1.0f, 0.1f) << "a 2-unit capsule stands with its centre 1 unit up";
    stick = {0.0f, 1.0f};
    world.advance(1.0);
    EXPECT_NEAR(body->position().z, 4.0f, 0.4f);
    EXPECT_TRUE(mover->is_grounded());
}

TEST_F(Motor, AttackRollAndDeath) {
    SceneObject* fist = world.object("Fist", body);
    auto* melee = fist->add_component<platform::MeleeAttack>();
    // The fist was added after the motor, so the motor's search for it is given a frame. Without
    // it the Attack() calls below would have nothing to start.
    world.step();
    EXPECT_EQ(motor->melee.get(), melee) << "found below the character";

    motor->Attack();
    EXPECT_TRUE(melee->attacking());
    motor->Attack();
    // A running attack blocks a second attack but not a roll, so exactly two triggers are
    // expected.
    motor->Roll();
    EXPECT_EQ(animator->triggers_fired(), (std::vector<std::string>{"Attack", "Roll"}))
        << "no second attack while one runs";

    world.step(2);
    motor->die();
    EXPECT_FALSE(melee->attacking()) << "death cuts the attack off";
    stick = {0.0f, 1.0f};
    // Compared exactly and not within a tolerance: a dead motor must not move the body at all,
    // even with the stick held forward.
    const Vec3 at = body->position();
    world.advance(1.0);
    EXPECT_EQ(body->position(), at);
    motor->Attack();
    EXPECT_FALSE(melee->attacking());
    EXPECT_TRUE(animator->get_bool("Dead"));
    // "Die" being last also shows that the Attack() after death fired no trigger.
    EXPECT_EQ(animator->triggers_fired().back(), "Die");
}

TEST(AnimatorHistory, KeepsTheLatestTriggersAndStillHandsEachOneOver) {
    // A whole level of swings fires thousands of triggers: the list keeps the latest, not all.
    TestWorld world;
    auto* animator = world.object("Body")->add_component<engine::Animator>();
    // With K kept, the oldest survivor is firing number 3K + 5 - K = 2K + 5. That is odd for
    // whatever K, so the list must begin with "Attack".
    const size_t fired = engine::Animator::kFiredKept * 3 + 5;
    for (size_t i = 0; i < fired; ++i) {
        animator->set_trigger(i % 2 ? "Attack" : "Roll");
        ASSERT_TRUE(animator->consume_trigger(i % 2 ? "Attack" : "Roll")) << i;
    }
    ASSERT_EQ(animator->triggers_fired().size(), engine::Animator::kFiredKept);
    EXPECT_EQ(animator->triggers_fired().back(), (fired - 1) % 2 ? "Attack" : "Roll");
    EXPECT_EQ(animator->triggers_fired().front(),
              (fired - engine::Animator::kFiredKept) % 2 ? "Attack" : "Roll");
    // Fired and never consumed: each firing is still handed over once, however many piled up.
    for (int i = 0; i < 500; ++i) {
        animator->set_trigger("Attack");
    }
    // Consuming looks up the name and is not held up by the 500 "Attack" firings queued before it.
    animator->set_trigger("Roll");
    EXPECT_TRUE(animator->consume_trigger("Roll"));
    EXPECT_FALSE(animator->consume_trigger("Roll"));
    int handed = 0;
    while (animator->consume_trigger("Attack")) {
        ++handed;
    }
    EXPECT_EQ(handed, 500);
    EXPECT_FALSE(animator->consume_trigger("Die"));
}

} // namespace
