// Rigid bodies: falling, resting, impulses, teleports and attaching to their collider.
#include "physics_fixture.h"

using engine::RigidBody;
using engine::SceneObject;
using engine::Vec3;
using physics_tests::PhysicsTest;

namespace {

class RigidBodyTest : public PhysicsTest {
public:
    void SetUp() override {
        PhysicsTest::SetUp();
        // The top face lies at y 0, so a unit crate at rest has its centre at y 0.5.
        box("Ground", Vec3(0.0f, -0.5f, 0.0f), Vec3(200.0f, 1.0f, 200.0f), false, false);
    }

    RigidBody* crate(Vec3 pos, float mass = 1.0f) {
        SceneObject* o = box("Crate", pos, Vec3(1.0f), false, false);
        auto* rb = o->add_component<RigidBody>();
        rb->set_mass(mass);
        return rb;
    }
};

TEST_F(RigidBodyTest, FallsLandsAndFallsAsleep) {
    RigidBody* rb = crate(Vec3(0.0f, 5.0f, 0.0f));
    world.advance(1.0);
    // Free fall covers about 4.9 in one second; asking for only half of that, below about 2.55,
    // leaves room for stepping and for the crate having landed.
    EXPECT_LT(rb->object()->position().y, 5.0f - 0.5f * 9.81f * 0.5f) << "it falls under gravity";
    world.advance(5.0);
    EXPECT_NEAR(rb->object()->position().y, 0.5f, 0.05f);
    EXPECT_TRUE(rb->is_sleeping());
    // Nothing awake: the dynamics world is not stepped at all.
    const uint64_t simulated = physics().stats().simulated_steps;
    world.advance(1.0);
    EXPECT_EQ(physics().stats().simulated_steps, simulated);
}

TEST_F(RigidBodyTest, ImpulseChangesVelocityByImpulseOverMass) {
    for (float mass : {0.5f, 1.0f, 4.0f}) {
        // Spacing by mass puts the crates at z 5, 10 and 40, so those of earlier rounds stay clear
        // of the new one.
        RigidBody* rb = crate(Vec3(0.0f, 20.0f, mass * 10.0f), mass);
        rb->set_use_gravity(false);
        // This step gives the body its chance to attach, which the next line insists on before the
        // impulse.
        physics_steps();
        ASSERT_TRUE(rb->attached());
        rb->add_impulse(Vec3(2.0f, 0.0f, 0.0f));
        EXPECT_NEAR(rb->velocity().x, 2.0f / mass, 1e-4f) << "mass " << mass;
        const float x0 = rb->object()->position().x;
        physics_steps(25);
        // The 25 steps stand for 0.5 s, which is 0.02 s each: mass 0.5 gets speed 4 and travels 2,
        // mass 4 gets 0.5 and travels 0.25.
        EXPECT_NEAR(rb->object()->position().x - x0, 2.0f / mass * 0.5f, 0.01f) << "mass " << mass;
        EXPECT_NEAR(rb->object()->position().y, 20.0f, 1e-4f);
    }
}

TEST_F(RigidBodyTest, MovingItsTransformTeleportsIt) {
    RigidBody* rb = crate(Vec3(0.0f, 0.5f, 0.0f));
    world.advance(3.0);
    // Asleep first, so that the check after the move shows the teleport itself wakes the body.
    ASSERT_TRUE(rb->is_sleeping());
    rb->object()->set_position(Vec3(10.0f, 5.0f, 0.0f));
    physics_steps();
    EXPECT_FALSE(rb->is_sleeping());
    EXPECT_NEAR(rb->object()->position().x, 10.0f, 1e-3f);
    EXPECT_LT(rb->object()->position().y, 5.0f);
    world.advance(3.0);
    EXPECT_NEAR(rb->object()->position().y, 0.5f, 0.05f);
}

TEST_F(RigidBodyTest, AttachesToAColliderAddedAfterIt) {
    SceneObject* o = world.object("Late");
    o->set_position(Vec3(0.0f, 5.0f, 0.0f));
    auto* rb = o->add_component<RigidBody>();
    physics_steps();
    EXPECT_FALSE(rb->attached());
    EXPECT_TRUE(world.logged_containing("has no enabled solid collider"));
    // Compared exactly: without a collider the body is not simulated, so not even one step of
    // gravity may show.
    EXPECT_EQ(o->position().y, 5.0f);
    o->add_component<engine::SphereCollider>();
    physics_steps();
    EXPECT_TRUE(rb->attached());
    world.advance(4.0);
    EXPECT_NEAR(o->position().y, 0.5f, 0.05f);
}

TEST_F(RigidBodyTest, KinematicBodyFollowsItsTransformAndCarriesNoGravity) {
    RigidBody* rb = crate(Vec3(0.0f, 3.0f, 0.0f));
    rb->set_kinematic(true);
    world.advance(1.0);
    // Exact again, as a kinematic body must not have its transform rewritten, not even by
    // rounding.
    EXPECT_EQ(rb->object()->position().y, 3.0f);
    rb->object()->set_position(Vec3(0.0f, 2.0f, 0.0f));
    physics_steps();
    EXPECT_EQ(rb->object()->position().y, 2.0f);
}

} // namespace
