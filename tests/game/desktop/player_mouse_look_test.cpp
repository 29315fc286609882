// PlayerMouseLook: smoothing, unlimited yaw on the body, the pitch limit landing one frame late.
#include "game/desktop/player_mouse_look.h"
#include "test_world.h"

#include <gtest/gtest.h>

#include <cmath>

using engine::Vec2;
using engine::Vec3;
using game::PlayerMouseLook;
using testing_support::TestWorld;

namespace {

// Feeds mouse motion to a PlayerMouseLook on a camera and checks the accumulated angles and the
// resulting rotations. The fixture hangs the camera under a body: yaw goes to the body, pitch to
// the camera. Its input source reads the `mouse` member in every frame, so a test changes the
// motion by assigning that member and stepping, and the motion repeats until it is reset. The last
// test builds its own world, with a camera that has no parent.
class MouseLook : public ::testing::Test {
protected:
    void SetUp() override {
        world->set_input_source([this](engine::Input& in, float) { in.add_mouse_motion(mouse.x, mouse.y); });
        body = world.object("Body");
        camera = world.object("Camera", body);
        camera->set_local_position(Vec3(0.0f, 1.6f, 0.0f));
        look = camera->add_component<PlayerMouseLook>();
    }

    TestWorld world{60.0f};
    Vec2 mouse{0.0f};
    engine::SceneObject* body = nullptr;
    engine::SceneObject* camera = nullptr;
    PlayerMouseLook* look = nullptr;
};

TEST_F(MouseLook, FirstFrameTakesBaseOrientationsAndTheParentAsBody) {
    body->set_local_euler(Vec3(0.0f, 40.0f, 0.0f));
    camera->set_local_euler(Vec3(10.0f, 0.0f, 0.0f));
    // With no body set, the first frame has to fall back to the camera's parent.
    look->characterBody = nullptr;
    world.step();
    EXPECT_EQ(look->characterBody.get(), body);
    EXPECT_NEAR(look->targetDirection.x, 10.0f, 1e-3f);
    EXPECT_NEAR(look->targetCharacterDirection.y, 40.0f, 1e-3f);
    // No mouse: both keep their base orientation.
    EXPECT_NEAR(body->local_euler().y, 40.0f, 1e-3f);
    EXPECT_NEAR(camera->local_euler().x, 10.0f, 1e-3f);
}

TEST_F(MouseLook, DefaultYawIsSmoothedAndUnlimitedAndTurnsTheBody) {
    mouse = Vec2(1.0f, 0.0f);
    world.step();
    // Sensitivity 2 x smoothing 3 gives 6, approached by a third each frame: 2, then 2 + 4/3.
    EXPECT_NEAR(look->mouse_absolute().x, 2.0f, 1e-4f);
    world.step();
    // The smoothed motion goes 2, then 2 + (6 - 2) / 3 = 3.33, and the total adds both up to 5.33.
    EXPECT_NEAR(look->mouse_absolute().x, 2.0f + 2.0f + 4.0f / 3.0f, 1e-4f);

    mouse = Vec2(10.0f, 0.0f);
    // 10 x 2 x 3 is 60 degrees a frame once smoothed, so 60 frames add up to roughly 3490 degrees.
    world.step(60);
    const float yaw = look->mouse_absolute().x;
    EXPECT_GT(yaw, 720.0f);
    const float r = glm::radians(yaw);
    // Compares directions, because Euler angles would wrap after so many turns.
    const Vec3 expected(std::sin(r), 0.0f, std::cos(r));
    EXPECT_NEAR(glm::length(body->forward() - expected), 0.0f, 1e-3f);
    // The camera only pitches relative to the body.
    EXPECT_NEAR(glm::length(camera->local_rotation() * Vec3(0.0f, 0.0f, 1.0f) - Vec3(0.0f, 0.0f, 1.0f)), 0.0f,
                1e-4f);
}

TEST_F(MouseLook, PitchBeyondTheLimitShowsForOneFrameThenHoldsAtNinety) {
    // With smoothing and sensitivity at 1 the motion arrives whole in its own frame, so 100 units
    // are 100 degrees.
    look->smoothing = Vec2(1.0f);
    look->sensitivity = Vec2(1.0f);
    world.step(); // first frame, no movement
    mouse = Vec2(0.0f, 100.0f);
    world.step();
    // This frame used the unlimited 100 degrees: looking up and slightly back.
    const Vec3 f1 = camera->local_rotation() * Vec3(0.0f, 0.0f, 1.0f);
    EXPECT_NEAR(f1.y, std::sin(glm::radians(100.0f)), 1e-4f);
    EXPECT_NEAR(f1.z, std::cos(glm::radians(100.0f)), 1e-4f);
    // The rotation was set from 100 degrees before the total was cut to 90, so the two disagree
    // for this frame.
    EXPECT_FLOAT_EQ(look->mouse_absolute().y, 90.0f);

    mouse = Vec2(0.0f);
    // Without new motion this frame applies the limited total, and the camera looks straight up.
    world.step();
    const Vec3 f2 = camera->local_rotation() * Vec3(0.0f, 0.0f, 1.0f);
    EXPECT_NEAR(f2.y, 1.0f, 1e-4f);
}

TEST_F(MouseLook, DefaultPitchTotalStaysWithinNinetyFromTheNextFrameOn) {
    mouse = Vec2(0.0f, -25.0f);
    for (int i = 0; i < 120; ++i) {
        world.step();
        // Motion of -25 gives -50 in the first frame and would reach -133 in the second, so the
        // limit is at work from then on.
        ASSERT_GE(look->mouse_absolute().y, -90.0f) << i;
    }
    EXPECT_FLOAT_EQ(look->mouse_absolute().y, -90.0f);
}

TEST_F(MouseLook, LimitedYawStopsAtHalfTheRange) {
    // The value is the whole range, so 90 allows 45 degrees to either side.
    look->clampInDegrees = Vec2(90.0f, 180.0f);
    mouse = Vec2(50.0f, 0.0f);
    // The first frame already overshoots to 100 degrees. Further frames let the body show the
    // limited yaw, which lags one frame behind.
    world.step(30);
    EXPECT_FLOAT_EQ(look->mouse_absolute().x, 45.0f);
    EXPECT_NEAR(body->local_euler().y, 45.0f, 1e-3f);
}

TEST(MouseLookWithoutBody, CameraWithoutParentIsReportedAndTurnsItself) {
    TestWorld world(60.0f);
    Vec2 mouse(30.0f, 0.0f);
    world->set_input_source([&mouse](engine::Input& in, float) { in.add_mouse_motion(mouse.x, mouse.y); });
    engine::SceneObject* camera = world.object("Camera");
    auto* look = camera->add_component<PlayerMouseLook>();
    look->smoothing = Vec2(1.0f);
    look->sensitivity = Vec2(1.0f);
    world.step();
    EXPECT_FALSE(look->characterBody);
    EXPECT_EQ(world.error_lines().size(), 1u);
    EXPECT_NEAR(camera->local_euler().y, 30.0f, 1e-3f);
    // Pitching up 20 degrees keeps the 30 degree heading.
    mouse = Vec2(0.0f, 20.0f);
    world.step();
    const float yaw = glm::radians(30.0f);
    const float pitch = glm::radians(20.0f);
    // Pitch is applied inside the yawed frame: up is sin 20°, and the remaining cos 20° is split
    // over x and z by the 30 degree heading.
    const Vec3 expected(std::sin(yaw) * std::cos(pitch), std::sin(pitch), std::cos(yaw) * std::cos(pitch));
    EXPECT_NEAR(glm::length(camera->forward() - expected), 0.0f, 1e-4f);
}

} // namespace
