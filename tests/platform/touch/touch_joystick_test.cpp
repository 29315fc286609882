// The joystick: a press or drag gives the direction from the centre, at most length 1, with a dead
// zone; the handle follows the finger within the rim; releasing centres both.
#include "platform/touch/touch_joystick.h"

#include "platform/touch/sprite_animator.h"
#include "touch_fixture.h"

namespace {

// Drives an on-screen stick through the UI system's pointer calls and checks its value, its
// handle's offset and the pressed flags of the two sprite animators. SetUp puts a 200 by 200 root
// with a background and a handle under the fixture's canvas, adds the stick last and steps the
// world once before any pointer arrives. The tests then send events with explicit finger ids at
// offsets from `centre` and read the results at once, with no further step.
class Joystick : public touch_tests::TouchKit {
protected:
    void SetUp() override {
        TouchKit::SetUp();
        engine::SceneObject* root = world.object("Joystick", canvas);
        root->add_component<engine::RectTransform>()->size_delta = {200.0f, 200.0f};
        back = panel("Background", root, {200.0f, 200.0f});
        knob = panel("Handle", root, {60.0f, 60.0f});
        back->add_component<platform::JoystickSpriteAnimator>();
        knob->add_component<platform::JoystickSpriteAnimator>();
        stick = root->add_component<platform::TouchJoystick>();
        world.step();
    }

    engine::Vec2 handle_position() const {
        return knob->get_component<engine::RectTransform>()->anchored_position;
    }

    engine::SceneObject* back = nullptr;
    engine::SceneObject* knob = nullptr;
    platform::TouchJoystick* stick = nullptr;
    const engine::Vec2 centre{640.0f, 360.0f};
};

TEST_F(Joystick, PressAndDragGiveTheDirectionClampedToTheRim) {
    struct Case {
        engine::Vec2 at;     // offset from the centre, pixels
        engine::Vec2 value;  // expected direction
        engine::Vec2 handle; // expected handle offset
    };
    // Full deflection is 100 pixels, half the root's width. {300, 400} is 500 long, so it is cut
    // to {0.6, 0.8} and the handle stops at {60, 80}. {5, 0} would be 0.05, which the dead zone
    // turns into zero while the handle still moves 5 pixels.
    const Case cases[] = {
        {{50.0f, 0.0f}, {0.5f, 0.0f}, {50.0f, 0.0f}},   {{0.0f, -100.0f}, {0.0f, -1.0f}, {0.0f, -100.0f}},
        {{0.0f, 300.0f}, {0.0f, 1.0f}, {0.0f, 100.0f}}, {{300.0f, 400.0f}, {0.6f, 0.8f}, {60.0f, 80.0f}},
        {{5.0f, 0.0f}, {0.0f, 0.0f}, {5.0f, 0.0f}},
    };
    // The press alone must already give a direction: 20 of 100 pixels is 0.2.
    ui().pointer_down(3, centre + engine::Vec2(20.0f, 0.0f));
    EXPECT_NEAR(stick->value().x, 0.2f, 1e-4f);
    EXPECT_TRUE(back->get_component<platform::JoystickSpriteAnimator>()->pressed());
    for (const Case& c : cases) {
        ui().pointer_move(3, centre + c.at);
        EXPECT_NEAR(stick->value().x, c.value.x, 1e-4f) << c.at.x << "," << c.at.y;
        EXPECT_NEAR(stick->value().y, c.value.y, 1e-4f) << c.at.x << "," << c.at.y;
        EXPECT_NEAR(handle_position().x, c.handle.x, 1e-3f) << c.at.x << "," << c.at.y;
        EXPECT_NEAR(handle_position().y, c.handle.y, 1e-3f) << c.at.x << "," << c.at.y;
    }
    // Released 90 pixels off centre, so the zero cannot come from the finger's last place.
    ui().pointer_up(3, centre + engine::Vec2(90.0f, 0.0f));
    EXPECT_EQ(stick->value(), engine::Vec2(0.0f));
    EXPECT_EQ(handle_position(), engine::Vec2(0.0f));
    EXPECT_FALSE(knob->get_component<platform::JoystickSpriteAnimator>()->pressed());
}

TEST_F(Joystick, ASecondFingerDoesNotTakeOverTheStick) {
    ui().pointer_down(3, centre + engine::Vec2(50.0f, 0.0f));
    // The second finger lands on the opposite side, so a takeover would turn the value negative.
    ui().pointer_down(4, centre + engine::Vec2(-50.0f, 0.0f));
    ui().pointer_move(4, centre + engine::Vec2(-90.0f, 0.0f));
    EXPECT_NEAR(stick->value().x, 0.5f, 1e-4f);
    ui().pointer_up(4, centre);
    EXPECT_TRUE(stick->held());
    ui().pointer_up(3, centre);
    EXPECT_FALSE(stick->held());
}

TEST_F(Joystick, HidingTheStickReleasesIt) {
    ui().pointer_down(3, centre + engine::Vec2(80.0f, 0.0f));
    // No pointer_up is sent: deactivating the object must itself end the hold.
    stick->object()->set_active(false);
    EXPECT_EQ(stick->value(), engine::Vec2(0.0f));
    EXPECT_FALSE(stick->held());
}

} // namespace
