// WASD: each key moves the object along its own axes at `speed`, opposite keys cancel.
#include "game/desktop/wasd.h"
#include "test_world.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using engine::Vec3;
using testing_support::TestWorld;

namespace {

// Holds sets of keys for one second on an object with a WASD component and compares the distance
// moved with the velocity expected in the object's own axes. One parameterized test runs the whole
// table, which covers single keys, opposite pairs and a three-axis mix.
struct KeysCase {
    std::vector<std::string> keys;
    Vec3 local_per_second;
};

void PrintTo(const KeysCase& c, std::ostream* os) {
    for (const auto& k : c.keys) {
        *os << k << ' ';
    }
}

class WasdKeys : public ::testing::TestWithParam<KeysCase> {};

TEST_P(WasdKeys, MovesAlongOwnAxes) {
    // q raises and e lowers here, the reverse of the flight cases for FlyingPlayerController.
    const KeysCase c = GetParam();
    TestWorld world(60.0f);
    engine::SceneObject* obj = world.object("Flyer");
    // Turned a quarter about y and tilted, so own axes differ from the world's.
    obj->set_local_euler(Vec3(30.0f, 90.0f, 0.0f));
    obj->add_component<game::WASD>();
    world.step();
    const Vec3 start = obj->position();
    for (const auto& k : c.keys) {
        world->input().set_key(k, true);
    }
    // 60 frames at 60 a second are one second, so the table's speeds are also the distances. Axes
    // add up without normalizing: w, d and q together expect 5 on each axis, about 8.66 units in
    // all.
    world.step(60);
    const Vec3 moved = obj->position() - start;
    const Vec3 expected = obj->rotation() * c.local_per_second * (60.0f * world.frame_dt());
    EXPECT_NEAR(glm::length(moved - expected), 0.0f, 1e-3f) << moved.x << " " << moved.y << " " << moved.z;
}

INSTANTIATE_TEST_SUITE_P(
    WASD, WasdKeys,
    ::testing::Values(KeysCase{{"w"}, Vec3(0.0f, 0.0f, 5.0f)}, KeysCase{{"s"}, Vec3(0.0f, 0.0f, -5.0f)},
                      KeysCase{{"w", "s"}, Vec3(0.0f)}, KeysCase{{"d"}, Vec3(5.0f, 0.0f, 0.0f)},
                      KeysCase{{"a"}, Vec3(-5.0f, 0.0f, 0.0f)}, KeysCase{{"q"}, Vec3(0.0f, 5.0f, 0.0f)},
                      KeysCase{{"e"}, Vec3(0.0f, -5.0f, 0.0f)}, KeysCase{{"q", "e", "a", "d"}, Vec3(0.0f)},
                      KeysCase{{"w", "d", "q"}, Vec3(5.0f, 5.0f, 5.0f)}),
    [](const ::testing::TestParamInfo<KeysCase>& info) {
        // Joins the keys into the test name, such as "wdq". A set listed twice in the same order
        // would clash.
        std::string name;
        for (const auto& k : info.param.keys) {
            name += k;
        }
        return name;
    });

} // namespace
