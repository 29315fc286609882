// The third-person camera: sits behind and above its target, orbits with the mouse while the orbit key
// is held, pulls in front of the map where it blocks the view, and follows a new target when re-pointed.
#include "platform/character/third_person_camera.h"

#include "engine/physics/collider.h"
#include "platform/character/character_motor.h"
#include "test_world.h"

#include <gtest/gtest.h>

#include <cmath>

using engine::SceneObject;
using engine::Vec3;
using platform::CharacterMotor;
using platform::ThirdPersonCamera;
using testing_support::TestWorld;

namespace {

::testing::AssertionResult near(Vec3 actual, Vec3 expected, float tolerance = 0.05f) {
    // The tolerance is a straight-line distance, not a limit per axis, so small errors on several
    // axes add up.
    if (glm::length(actual - expected) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") instead of (" << expected.x
           << ", " << expected.y << ", " << expected.z << ")";
}

// The camera rests 10 units behind and 2 above its target, with pitch 0 so that expected positions
// can be worked out by hand. A follow_sharpness of 0 makes it take its place at once instead of
// gliding there, which is why one or two steps are enough before a position is compared. The
// target is a motor, and the camera is read through the object it sits on.
class FollowCamera : public ::testing::Test {
protected:
    void SetUp() override {
        creature = make_creature("Creature", {0.0f, 0.0f, 0.0f});
        camera = world.object("Camera")->add_component<ThirdPersonCamera>();
        camera->target = creature;
        camera->distance = 10.0f;
        camera->height = 2.0f;
        camera->pitch = 0.0f;
        camera->follow_sharpness = 0.0f;
    }

    CharacterMotor* make_creature(const std::string& name, Vec3 at) {
        SceneObject* o = world.object(name);
        o->set_position(at);
        // Gives the creature a body that lies in the camera's line of sight, so the wall test can
        // show that it is not taken for an obstacle.
        o->add_component<engine::CapsuleCollider>();
        auto* m = o->add_component<CharacterMotor>();
        m->read_input = false;
        return m;
    }

    Vec3 camera_position() const { return camera->object()->position(); }

    TestWorld world;
    CharacterMotor* creature = nullptr;
    ThirdPersonCamera* camera = nullptr;
};

TEST_F(FollowCamera, SitsBehindItsTargetLookingAtIt) {
    world.step(2);
    EXPECT_TRUE(near(camera_position(), {0.0f, 2.0f, -10.0f}));
    // The view is level although the camera is 2 units above the creature's origin: it looks at a
    // point at its own height, not down at the feet.
    EXPECT_TRUE(near(camera->object()->forward(), {0.0f, 0.0f, 1.0f}, 1e-3f));
    creature->object()->set_position({3.0f, 0.0f, 4.0f});
    world.step();
    // The target's (3, 0, 4) plus the offset (0, 2, -10).
    EXPECT_TRUE(near(camera_position(), {3.0f, 2.0f, -6.0f}));
}

TEST_F(FollowCamera, TheMouseOrbitsOnlyWhileTheOrbitKeyIsHeld) {
    bool held = false;
    world->set_input_source([&](engine::Input& in, float) {
        in.set_key("mouse 1", held);
        // 360 pixels.
        in.add_mouse_motion(360.0f * engine::Input::kMouseAxisPerPixel, 0.0f);
    });
    // The mouse moves in this frame too, so the yaw staying at 0 is due to the key alone.
    world.step();
    EXPECT_FLOAT_EQ(camera->yaw, 0.0f);
    held = true;
    world.step();
    // 360 pixels at a quarter degree each make 90 degrees. The view then runs along +x, which puts
    // the camera 10 units toward -x.
    EXPECT_FLOAT_EQ(camera->yaw, 90.0f);
    EXPECT_TRUE(near(camera_position(), {-10.0f, 2.0f, 0.0f}));
}

// A quarter degree per pixel of drag times the player's sensitivity, the vertical turned over on request,
// and the right stick turning at a steady rate.
TEST_F(FollowCamera, OrbitFollowsThePlayersSensitivityInversionAndTheRightStick) {
    struct Case {
        const char* what;
        float sensitivity; // < 0: the key left out
        int invert;
        engine::Vec2 drag_pixels;
        engine::Vec2 stick;
        float yaw;
        float pitch;
    };
    // Second row: 100 * 0.25 * 2 = 50 degrees of yaw, and 40 * 0.25 * 2 = 20 off the starting
    // pitch of 30 leaves 10. Inverted, the 40 pixels add their 10 degrees instead and give 40. The
    // stick row turns 120 degrees in a second at full deflection, and its pitch comes down to 0,
    // which is also min_pitch.
    const Case cases[] = {
        {"300-pixel drag, defaults", -1.0f, 0, {300.0f, 0.0f}, {0.0f, 0.0f}, 75.0f, 30.0f},
        {"twice as sensitive", 2.0f, 0, {100.0f, 40.0f}, {0.0f, 0.0f}, 50.0f, 10.0f},
        {"inverted", 1.0f, 1, {0.0f, 40.0f}, {0.0f, 0.0f}, 0.0f, 40.0f},
        {"a nonsense sensitivity reads as 1", -5.0f, 0, {40.0f, 0.0f}, {0.0f, 0.0f}, 10.0f, 30.0f},
        {"right stick for a second", 1.0f, 0, {0.0f, 0.0f}, {1.0f, 0.5f}, 120.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One camera serves all the cases, so angles and preferences are put back before each;
        // otherwise a case would start from where the last one ended.
        camera->yaw = 0.0f;
        camera->pitch = 30.0f;
        camera->min_pitch = 0.0f;
        camera->max_pitch = 60.0f;
        world->prefs().delete_all();
        // Exactly -1 leaves the key out and so tests the default. The -5 is really stored and
        // tests how a negative value is read.
        if (c.sensitivity != -1.0f) {
            world->prefs().set_float("CameraSensitivity", c.sensitivity);
        }
        world->prefs().set_int("CameraInvertY", c.invert);
        int frames = 0;
        world->set_input_source([&](engine::Input& in, float) {
            // Held only for the drags, so the stick case also shows that the right stick orbits
            // without the orbit key.
            in.set_key("mouse 1", c.drag_pixels != engine::Vec2(0.0f));
            // The drag is given in the first frame only, as its whole length is meant to count
            // once.
            if (frames++ == 0) {
                in.add_mouse_motion(c.drag_pixels.x * engine::Input::kMouseAxisPerPixel,
                                    c.drag_pixels.y * engine::Input::kMouseAxisPerPixel);
            }
            in.set_look_stick(c.stick);
        });
        // A drag is a distance and is done in one frame; the stick is a rate and needs time to add
        // up.
        if (c.stick != engine::Vec2(0.0f)) {
            world.advance(1.0);
        } else {
            world.step();
        }
        // The source refers to this pass's c and frames, so it has to go before they do. The look
        // stick is put back to zero as well.
        world->set_input_source({});
        world->input().set_look_stick({});
        EXPECT_NEAR(camera->yaw, c.yaw, 1.5f);
        EXPECT_NEAR(camera->pitch, c.pitch, 1.5f);
    }
}

// A shake moves the view off its rest and dies away within its time; the rest stays where following
// puts it, so the camera settles back exactly.
TEST_F(FollowCamera, AShakeDiesAwayAndLeavesTheCameraWhereItRests) {
    world.step(2);
    const Vec3 rest = camera_position();
    camera->shake(0.4f, 0.5f);
    float most = 0.0f;
    for (int i = 0; i < 15; ++i) {
        world.step();
        most = std::max(most, glm::length(camera_position() - rest));
        // Two axes at up to 0.4 each give at most 0.4 * 1.414 = 0.566 along the diagonal; the 1e-4
        // allows for rounding.
        EXPECT_LE(camera->shake_offset(), 0.4f * std::sqrt(2.0f) + 1e-4f)
            << "at most the amplitude on each axis";
    }
    // A lower bound is needed too, because a shake that did nothing would pass all the other
    // checks.
    EXPECT_GT(most, 0.1f) << "the view shook";
    world.advance(0.5);
    EXPECT_TRUE(near(camera_position(), rest, 1e-4f));
    EXPECT_FLOAT_EQ(camera->shake_offset(), 0.0f);
    // The first call has no amplitude and the second a negative duration; each must leave the view
    // at rest.
    camera->shake(0.0f, 1.0f);
    camera->shake(0.3f, -1.0f);
    world.step();
    EXPECT_FLOAT_EQ(camera->shake_offset(), 0.0f) << "no shake from nonsense";
}

TEST_F(FollowCamera, TheMapPullsItInButTheTargetsOwnBodyDoesNot) {
    SceneObject* wall = world.object("Wall");
    // The wall is 1 unit thick, from z = -5.5 to -4.5, and crosses the line between the creature
    // and the camera's place at -10. The camera must stop at the face nearer the creature, moved
    // toward it by collision_margin.
    wall->set_position({0.0f, 2.0f, -5.0f});
    wall->add_component<engine::BoxCollider>()->set_size({10.0f, 10.0f, 1.0f});
    world.step(2);
    EXPECT_TRUE(near(camera_position(), {0.0f, 2.0f, -4.5f + camera->collision_margin}));

    wall->set_active(false);
    // Nothing blocks the view now, so it has to go back out to the full distance.
    world.step(2);
    EXPECT_TRUE(near(camera_position(), {0.0f, 2.0f, -10.0f}));
}

TEST_F(FollowCamera, FollowsTheNewTargetOnceRepointed) {
    world.step();
    CharacterMotor* revived = make_creature("Creature(Clone)", {20.0f, 0.0f, 0.0f});
    // The camera does not search for a successor here; it is handed the new motor, and before the
    // old creature is removed, so no step runs with a target that is gone.
    camera->target = revived;
    world->remove(creature->object());
    world.step(2);
    EXPECT_TRUE(near(camera_position(), {20.0f, 2.0f, -10.0f}));
}

} // namespace
