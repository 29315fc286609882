// The map overlay: markers sit where their world objects are on the map, and the creature's marker
// follows whichever transform "PlayerTransformMethod" sent last.
#include "platform/map_overlay/map_overlay.h"

#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "test_world.h"

#include <gtest/gtest.h>

#include <cmath>

using engine::Ref;
using engine::SceneObject;
using engine::Vec2;
using engine::Vec3;

namespace {

::testing::AssertionResult near(Vec2 actual, Vec2 expected) {
    // Returns an assertion result instead of a bool so that a failed EXPECT_TRUE prints both
    // positions. The tolerance is a thousandth of a map unit.
    if (glm::length(actual - expected) < 1e-3f) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ") instead of ("
                                         << expected.x << ", " << expected.y << ")";
}

// A 200 x 200 minimap of the world square from (-100, -100) to (100, 100): one unit per map unit.
class Minimap : public ::testing::Test {
protected:
    // The map is 200 units wide and covers 200 world units, with both centred on zero. A marker's
    // expected position is therefore simply the world x and z of its object, with no scaling to
    // work out.
    void SetUp() override {
        SceneObject* canvas = world.object("Canvas");
        canvas->add_component<engine::Canvas>();
        SceneObject* map = world.object("Map", canvas);
        map->add_component<engine::RectTransform>()->size_delta = {200.0f, 200.0f};
        overlay = map->add_component<platform::MapOverlay>();
        overlay->world_min = {-100.0f, -100.0f};
        overlay->world_max = {100.0f, 100.0f};
        creature_marker = marker("You", map);
        overlay->player_marker = creature_marker;
    }

    engine::RectTransform* marker(const std::string& name, SceneObject* map) {
        auto* rt = world.object(name, map)->add_component<engine::RectTransform>();
        rt->size_delta = {8.0f, 8.0f};
        return rt;
    }

    // The tag matters only to the overlay's fallback, which looks for the object tagged "Player"
    // while no transform has been sent.
    SceneObject* at(const std::string& name, Vec3 p, const std::string& tag = "Untagged") {
        SceneObject* o = world.object(name);
        o->set_position(p);
        o->set_tag(tag);
        return o;
    }

    testing_support::TestWorld world;
    platform::MapOverlay* overlay = nullptr;
    engine::RectTransform* creature_marker = nullptr;
};

TEST_F(Minimap, TracksTheTransformItIsSentFromThenOn) {
    SceneObject* first = at("Creature", {50.0f, 3.0f, -20.0f}, "Player");
    world.step();
    // World x becomes map x and world z becomes map y; the height of 3 plays no part.
    EXPECT_TRUE(near(creature_marker->anchored_position, Vec2(50.0f, -20.0f)))
        << "unset: the object tagged Player";

    // This object has another name and no "Player" tag, so the marker can reach it only through
    // the message.
    SceneObject* revived = at("Creature(Clone)", {-30.0f, 0.0f, 40.0f});
    ASSERT_TRUE(
        overlay->object()->send_message("PlayerTransformMethod", engine::Arg(Ref<engine::Object>(revived))));
    // With the first creature gone, a marker that still depended on it could not arrive at the new
    // position.
    world->remove(first);
    world.step();
    EXPECT_TRUE(near(creature_marker->anchored_position, Vec2(-30.0f, 40.0f)));

    // Moved without a second message: the overlay has to keep the transform and read it each
    // frame, not just the position it had when sent.
    revived->set_position({10.0f, 0.0f, 10.0f});
    world.step();
    EXPECT_TRUE(near(creature_marker->anchored_position, Vec2(10.0f, 10.0f)));
}

// The creature's marker turns with it: the map has +z up, so facing +x turns it a quarter clockwise.
TEST_F(Minimap, TheCreaturesMarkerTurnsWithItsHeading) {
    SceneObject* creature = at("Creature", {0.0f, 0.0f, 0.0f}, "Player");
    struct Case {
        float yaw;
        float rotation;
    };
    for (const Case& c :
         {Case{0.0f, 0.0f}, Case{90.0f, -90.0f}, Case{-45.0f, 45.0f}, Case{180.0f, -180.0f}}) {
        // The yaw turns about the vertical axis, and at 0 the creature faces +z, which is up on
        // the map. UI rotation counts counter-clockwise as positive, so the marker's angle is the
        // yaw with its sign reversed.
        creature->set_rotation(glm::quat(glm::radians(Vec3(0.0f, c.yaw, 0.0f))));
        world.step();
        // Folds the difference into -180 to 180 degrees, so that equal headings match however they
        // are written: 180 against -180 differs by 360, which becomes 0.
        EXPECT_NEAR(std::remainder(creature_marker->rotation - c.rotation, 360.0f), 0.0f, 0.01f) << c.yaw;
    }
}

TEST_F(Minimap, AMessageWithoutATransformKeepsTheOldOne) {
    SceneObject* creature = at("Creature", {20.0f, 0.0f, 20.0f});
    overlay->PlayerTransformMethod(creature);
    // Sent with no argument. The overlay must report it in the log and keep the creature it was
    // given directly before, rather than clear its player.
    overlay->object()->send_message("PlayerTransformMethod");
    world.step();
    EXPECT_EQ(overlay->player.get(), creature);
    EXPECT_TRUE(world.logged_containing("PlayerTransformMethod needs a transform"));
}

TEST_F(Minimap, BaseMarkersSitOverTheirBasesAndWhatIsOffTheMapStaysOnItsRim) {
    struct Case {
        Vec3 base;
        Vec2 expected;
    };
    // The last base is off the map on both axes. Each axis is limited on its own, 400 to 100 and
    // -300 to -100, which puts the marker in a corner.
    const Case cases[] = {
        {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f}},
        {{-75.0f, 12.0f, 60.0f}, {-75.0f, 60.0f}},
        {{400.0f, 0.0f, -300.0f}, {100.0f, -100.0f}},
    };
    for (const Case& c : cases) {
        // Targets and markers are paired by index, so both lists must grow together.
        overlay->marker_targets.emplace_back(at("Zone", c.base));
        overlay->markers.emplace_back(marker("Base", overlay->object()));
    }
    world.step();
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_TRUE(near(overlay->markers[i]->anchored_position, cases[i].expected)) << "base " << i;
    }
}

} // namespace
