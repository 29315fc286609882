// FlyingPlayerController and PlayerController: flight keys, gravity that never builds up, ladders.
#include "game/desktop/flying_player_controller.h"
#include "game/desktop/player_controller.h"
#include "test_world.h"

#include "engine/physics/character_controller.h"
#include "engine/physics/collider.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using engine::Vec2;
using engine::Vec3;
using testing_support::TestWorld;

namespace {

// Drives two movement components with simulated keys and stick, and compares how far their object
// moves with a speed times the elapsed frames. The flight cases are a table of held inputs and the
// velocity expected in the object's own axes, run through one parameterized test. The Walker
// fixture builds a body with a CharacterController and offers helpers for measuring height per
// frame and for placing trigger boxes. Tests step once or more before measuring, so that
// first-frame setup does not mix with the movement.
struct FlightCase {
    std::vector<std::string> keys;
    Vec2 stick;
    Vec3 local_per_second;
};

// Lets GoogleTest print the held inputs of a failing case instead of its raw bytes.
void PrintTo(const FlightCase& c, std::ostream* os) {
    for (const auto& k : c.keys) {
        *os << k << ' ';
    }
    *os << "stick " << c.stick.x << ',' << c.stick.y;
}

class Flight : public ::testing::TestWithParam<FlightCase> {};

TEST_P(Flight, MovesAlongOwnAxesAtMoveSpeed) {
    const FlightCase c = GetParam();
    TestWorld world(60.0f);
    engine::SceneObject* flyer = world.object("Flyer");
    flyer->set_local_position(Vec3(0.0f, 50.0f, 0.0f));
    // A quarter turn separates own axes from world axes: stick forward has to move the flyer along
    // world +x, not +z.
    flyer->set_local_euler(Vec3(0.0f, 90.0f, 0.0f));
    flyer->add_component<engine::CharacterController>();
    flyer->add_component<game::FlyingPlayerController>();
    // The first frame runs with no input, and `start` is taken after it.
    world.step();
    const Vec3 start = flyer->position();
    for (const auto& k : c.keys) {
        world->input().set_key(k, true);
    }
    world->input().set_stick(c.stick);
    world.step(30);
    // 30 frames at 60 a second are half a second, so 40 units a second give 20 units, turned into
    // world space by the flyer's rotation. The cases with no vertical input also show that nothing
    // pulls the flyer down.
    const Vec3 expected = flyer->rotation() * c.local_per_second * (30.0f * world.frame_dt());
    const Vec3 moved = flyer->position() - start;
    EXPECT_NEAR(glm::length(moved - expected), 0.0f, 1e-2f) << moved.x << " " << moved.y << " " << moved.z;
    EXPECT_TRUE(world.error_lines().empty());
}

INSTANTIATE_TEST_SUITE_P(FlyingPlayerController, Flight,
                         ::testing::Values(FlightCase{{"e"}, Vec2(0.0f), Vec3(0.0f, 40.0f, 0.0f)},
                                           FlightCase{{"q"}, Vec2(0.0f), Vec3(0.0f, -40.0f, 0.0f)},
                                           FlightCase{{"e", "q"}, Vec2(0.0f), Vec3(0.0f)},
                                           FlightCase{{}, Vec2(0.0f, 1.0f), Vec3(0.0f, 0.0f, 40.0f)},
                                           FlightCase{{}, Vec2(-1.0f, 0.0f), Vec3(-40.0f, 0.0f, 0.0f)}),
                         [](const ::testing::TestParamInfo<FlightCase>& info) {
                             std::string name = "Keys";
                             for (const auto& k : info.param.keys) {
                                 name += k;
                             }
                             // The two stick cases hold no keys and would both be called "Keys"
                             // without a suffix; GoogleTest requires unique names.
                             if (info.param.stick.y > 0.0f) {
                                 name += "StickForward";
                             } else if (info.param.stick.x < 0.0f) {
                                 name += "StickLeft";
                             }
                             return name;
                         });

TEST(FlyingPlayerController, ReleasesTheCursorAtStartAndOnL) {
    TestWorld world;
    engine::SceneObject* flyer = world.object("Flyer");
    flyer->add_component<engine::CharacterController>();
    flyer->add_component<game::FlyingPlayerController>();
    world->input().set_cursor_lock(engine::CursorLock::Locked);
    world.step();
    EXPECT_EQ(world->input().cursor_lock(), engine::CursorLock::None);
    // The release at the start happens once: a cursor mode set afterwards has to survive a frame
    // in which l is not pressed.
    world->input().set_cursor_lock(engine::CursorLock::Confined);
    world.step();
    EXPECT_EQ(world->input().cursor_lock(), engine::CursorLock::Confined);
    world->set_input_source([](engine::Input& in, float) { in.set_key("l", true); });
    world.step();
    EXPECT_EQ(world->input().cursor_lock(), engine::CursorLock::None);
}

TEST(FlyingPlayerController, WithoutACharacterControllerReportsOnceAndStaysPut) {
    TestWorld world;
    engine::SceneObject* flyer = world.object("Flyer");
    flyer->add_component<game::FlyingPlayerController>();
    world->input().set_key("e", true);
    // Ten frames with a key held: a report made per frame would give ten errors, and any movement
    // would break the exact comparison.
    world.step(10);
    EXPECT_EQ(world.error_lines().size(), 1u);
    EXPECT_EQ(flyer->position(), Vec3(0.0f));
}

// Nothing in the fixture puts a floor under the body, so it falls freely from height 1 unless a
// ladder holds it.
class Walker : public ::testing::Test {
protected:
    void SetUp() override {
        body = world.object("Walker");
        body->set_local_position(Vec3(0.0f, 1.0f, 0.0f));
        body->add_component<engine::CharacterController>();
        walker = body->add_component<game::PlayerController>();
    }
    // Per-frame height changes over `frames` frames.
    std::vector<float> falls(int frames) {
        std::vector<float> out;
        for (int i = 0; i < frames; ++i) {
            // The height is read again before each step, so an entry is the change of a single
            // frame and not a running total.
            const float y = body->position().y;
            world.step();
            out.push_back(body->position().y - y);
        }
        return out;
    }
    // Adds a box that marks a volume without blocking the way. The tag is a parameter because it,
    // and not the object's name, is what separates a ladder from other volumes.
    engine::SceneObject* trigger(const char* name, const char* tag, Vec3 center, Vec3 size) {
        engine::SceneObject* t = world.object(name);
        t->set_tag(tag);
        t->set_local_position(center);
        auto* box = t->add_component<engine::BoxCollider>();
        box->set_size(size);
        box->set_trigger(true);
        return t;
    }

    TestWorld world{60.0f};
    engine::SceneObject* body = nullptr;
    game::PlayerController* walker = nullptr;
};

TEST_F(Walker, TakesLayerTwentyAtItsFirstFrame) {
    world.step();
    EXPECT_EQ(body->layer(), 20);
}

TEST_F(Walker, AirborneFallsTheSameSmallStepEveryFrame) {
    world.step();
    // 500 / 60 / 60 is about 0.139 units. If speed built up, the second frame would already fall
    // twice as far and miss the tolerance.
    for (float dy : falls(30)) {
        EXPECT_NEAR(dy, -500.0f / 60.0f / 60.0f, 1e-3f);
    }
}

TEST_F(Walker, ClimbsInsideALadderAndWalksWithGravityAfterLeavingIt) {
    // Another trigger with a different tag overlapping the whole climb changes nothing.
    trigger("Water", "Untagged", Vec3(0.0f, 3.0f, 0.0f), Vec3(6.0f, 10.0f, 6.0f));
    // The box spans y 0 to 4 and x -1 to 1, so the walker at height 1 starts inside it, with room
    // left for the climb below.
    trigger("Ladder", "Ladder", Vec3(0.0f, 2.0f, 0.0f), Vec3(2.0f, 4.0f, 2.0f));
    // Climbing is checked only after two frames, which leaves time for the first frame and the
    // trigger contact.
    world.step(2);
    ASSERT_TRUE(walker->is_climbing());

    // Hanging on the ladder with no input: no gravity.
    for (float dy : falls(10)) {
        EXPECT_NEAR(dy, 0.0f, 1e-5f);
    }
    // Forward on the vertical axis climbs along the body's up axis at `speed`.
    world->input().set_stick(Vec2(0.0f, 1.0f));
    // Ten frames at 5 units a second climb about 0.83 units, which stays below the ladder's top at
    // 4.
    for (float dy : falls(10)) {
        EXPECT_NEAR(dy, 5.0f / 60.0f, 1e-3f);
    }
    // On the ladder the vertical axis must lift the body only; the same input must not also walk
    // it forward.
    EXPECT_NEAR(body->position().z, 0.0f, 1e-4f);

    // Sideways off the ladder: walking again, gravity pulls one frame's worth and the axis moves along x.
    world->input().set_stick(Vec2(1.0f, 0.0f));
    // Waits for the exit instead of assuming a frame, since the body first has to cross the rest
    // of the box. Fatal, because the checks below only hold off the ladder.
    ASSERT_TRUE(world.step_until([&] { return !walker->is_climbing(); }, 120));
    const float x = body->position().x;
    for (float dy : falls(5)) {
        EXPECT_NEAR(dy, -500.0f / 60.0f / 60.0f, 1e-3f);
    }
    // Five frames at 5 units a second are about 0.42 units along x, measured from the frame in
    // which climbing ended.
    EXPECT_NEAR(body->position().x - x, 5.0f * 5.0f / 60.0f, 1e-3f);
    EXPECT_FALSE(walker->is_climbing());
}

} // namespace
