// Input mapping from synthetic SDL events: key names, mouse, touches, gamepads, focus loss.
#include "engine/sdl/input_mapper.h"

#include "engine/sdl/app_services.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace {

using engine::Input;
using engine::Vec2;
using engine::sdl::InputMapper;

SDL_Event key(SDL_Keycode code, bool down, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = code;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}

// x and y are in window coordinates, while dx and dy are the movement since the last event, with
// positive dy pointing down. Passing SDL_TOUCH_MOUSEID as which marks the event as made from a
// touch.
SDL_Event motion(int x, int y, int dx, int dy, Uint32 which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.which = which;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.xrel = dx;
    e.motion.yrel = dy;
    return e;
}

// A button event carries its own position, so a click can move the pointer without a motion event
// before it.
SDL_Event button(Uint8 b, bool down, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.which = which;
    e.button.button = b;
    e.button.x = x;
    e.button.y = y;
    return e;
}

// SDL gives finger positions as fractions of the window, from 0 to 1, unlike the mouse's window
// coordinates.
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

// SDL identifies the pad by its joystick instance id in button, axis and removal events, so the
// same number links all three.
SDL_Event pad_button(SDL_JoystickID pad, Uint8 b, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    e.cbutton.which = pad;
    e.cbutton.button = b;
    return e;
}

// The value is SDL's raw one, from -32768 to 32767. For a stick's vertical axis the negative end
// is up.
SDL_Event pad_axis(SDL_JoystickID pad, Uint8 axis, Sint16 value) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.which = pad;
    e.caxis.axis = axis;
    e.caxis.value = value;
    return e;
}

SDL_Event pad_removed(SDL_JoystickID pad) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERDEVICEREMOVED;
    e.cdevice.which = pad;
    return e;
}

// Events are handed straight to the mapper, so these tests need neither a window nor SDL's event
// queue.
class Mapping : public ::testing::Test {
protected:
    // One frame: the engine clears per-frame state, the mapper takes the events.
    void frame(std::initializer_list<SDL_Event> events) {
        // The order matters: last frame's presses and releases are cleared before new events
        // arrive, and the axes are updated last so that they see the keys and sticks of this same
        // frame.
        input.begin_frame();
        mapper.begin_frame(input);
        for (const SDL_Event& e : events) {
            mapper.handle(e, input);
        }
        input.update_axes(1.0f / 60.0f);
    }
    // Gives null when no pointer has that id. The tests look pointers up again after each frame,
    // because the list changes as touches come and go.
    const Input::Pointer* pointer(int id) const {
        for (const auto& p : input.pointers()) {
            if (p.id == id) {
                return &p;
            }
        }
        return nullptr;
    }
    Input input;
    InputMapper mapper;
};

TEST(KeyNames, FollowTheEditorsNames) {
    // Keypad digits are written in brackets, which keeps "[4]" apart from the "4" of the top row.
    // A key without a name, such as mute, gives an empty string.
    const std::pair<SDL_Keycode, const char*> cases[] = {
        {SDLK_w, "w"},
        {SDLK_a, "a"},
        {SDLK_7, "7"},
        {SDLK_SPACE, "space"},
        {SDLK_ESCAPE, "escape"},
        {SDLK_RETURN, "return"},
        {SDLK_F11, "f11"},
        {SDLK_F1, "f1"},
        {SDLK_F15, "f15"},
        {SDLK_UP, "up"},
        {SDLK_LEFT, "left"},
        {SDLK_LSHIFT, "left shift"},
        {SDLK_RCTRL, "right ctrl"},
        {SDLK_LALT, "left alt"},
        {SDLK_PAGEUP, "page up"},
        {SDLK_KP_4, "[4]"},
        {SDLK_KP_0, "[0]"},
        {SDLK_KP_ENTER, "enter"},
        {SDLK_MINUS, "-"},
        {SDLK_BACKQUOTE, "`"},
        {SDLK_MUTE, ""},
    };
    for (const auto& [code, name] : cases) {
        EXPECT_EQ(engine::sdl::key_name(code), name) << code;
    }
}

TEST_F(Mapping, KeysAreHeldPressedAndReleasedByName) {
    frame({key(SDLK_w, true)});
    EXPECT_TRUE(input.key("w"));
    EXPECT_TRUE(input.key_down("w"));
    // The repeat flag is what separates this event from a first press. The key stays held, but
    // key_down must not fire again.
    frame({key(SDLK_w, true, true)});
    EXPECT_TRUE(input.key("w"));
    EXPECT_FALSE(input.key_down("w")) << "key repeat is not a new press";
    frame({key(SDLK_w, false)});
    EXPECT_FALSE(input.key("w"));
    EXPECT_TRUE(input.key_up("w"));
}

TEST_F(Mapping, WasdAndArrowsDriveTheSmoothedAxes) {
    frame({key(SDLK_d, true), key(SDLK_UP, true)});
    // Thirty frames of 1/60 second give the smoothed axes half a second to reach their full value
    // of 1.
    for (int i = 0; i < 30; ++i) {
        frame({});
    }
    EXPECT_FLOAT_EQ(input.axis("Horizontal"), 1.0f);
    EXPECT_FLOAT_EQ(input.axis("Vertical"), 1.0f);
    // One frame is enough to take the axis from 1 to below 0, so a change of direction does not
    // have to wait for the old value to fade out.
    frame({key(SDLK_d, false), key(SDLK_a, true)});
    EXPECT_LT(input.axis("Horizontal"), 0.0f);
}

TEST_F(Mapping, TheMouseIsPointerZeroInDrawablePixels) {
    // The first value scales window coordinates to drawable pixels, so (100, 50) becomes (200,
    // 100). The second is the drawable size, which touches are multiplied by.
    mapper.set_screen(Vec2(2.0f), Vec2(2560.0f, 1440.0f));
    frame({motion(100, 50, 10, -4)});
    const auto* p = pointer(0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->position, Vec2(200.0f, 100.0f));
    EXPECT_FALSE(p->down);
    // The axis uses the movement as SDL reported it: 10 stays 10 and is not doubled by the screen
    // scale.
    EXPECT_FLOAT_EQ(input.axis("Mouse X"), 10.0f * InputMapper::kMouseAxisScale);
    EXPECT_FLOAT_EQ(input.axis("Mouse Y"), 4.0f * InputMapper::kMouseAxisScale) << "moving up is positive";
    frame({button(SDL_BUTTON_LEFT, true, 100, 50)});
    EXPECT_TRUE(pointer(0)->down);
    EXPECT_TRUE(input.key_down("mouse 0"));
    EXPECT_FLOAT_EQ(input.axis("Mouse X"), 0.0f) << "motion is per frame";
    // The pointer's down state follows the left button alone, so holding the right one does not
    // keep it down. The release event's own position moves the pointer, 110 * 2 = 220.
    frame({button(SDL_BUTTON_RIGHT, true, 100, 50), button(SDL_BUTTON_LEFT, false, 110, 50)});
    EXPECT_FALSE(pointer(0)->down);
    EXPECT_TRUE(input.key("mouse 1"));
    EXPECT_EQ(input.mouse_position(), Vec2(220.0f, 100.0f));
}

// SDL can also report a touch as a mouse event. Taking both would give one finger two pointers and
// press "mouse 0" as well.
TEST_F(Mapping, MouseEventsMadeFromTouchesAreNotASecondPointer) {
    frame(
        {motion(10, 10, 1, 1, SDL_TOUCH_MOUSEID), button(SDL_BUTTON_LEFT, true, 10, 10, SDL_TOUCH_MOUSEID)});
    EXPECT_EQ(pointer(0), nullptr);
    EXPECT_FALSE(input.key("mouse 0"));
}

TEST_F(Mapping, TouchesArePointersFromOneUpAndStayOneFrameAfterLifting) {
    mapper.set_screen(Vec2(1.0f), Vec2(1000.0f, 500.0f));
    // Ids are handed out in order of arrival, so finger 77 becomes pointer 1 and finger 91 pointer
    // 2. The position is the fraction times the size: 0.5 * 1000 = 500 and 0.5 * 500 = 250.
    frame({finger(SDL_FINGERDOWN, 77, 0.5f, 0.5f), finger(SDL_FINGERDOWN, 91, 0.1f, 0.2f)});
    ASSERT_NE(pointer(1), nullptr);
    ASSERT_NE(pointer(2), nullptr);
    EXPECT_EQ(pointer(1)->position, Vec2(500.0f, 250.0f));
    EXPECT_TRUE(pointer(2)->down);
    // A new finger in the frame the old one lifts must not take its id.
    frame({finger(SDL_FINGERMOTION, 77, 0.6f, 0.5f), finger(SDL_FINGERUP, 91, 0.1f, 0.2f),
           finger(SDL_FINGERDOWN, 5, 0.9f, 0.9f)});
    EXPECT_EQ(pointer(1)->position, Vec2(600.0f, 250.0f));
    ASSERT_NE(pointer(2), nullptr) << "the release is seen";
    EXPECT_FALSE(pointer(2)->down);
    ASSERT_NE(pointer(3), nullptr);
    frame({});
    EXPECT_EQ(pointer(2), nullptr) << "gone the frame after";
    // Pointers 1 and 3 still belong to fingers 77 and 5, so the new finger gets 2, the lowest free
    // id.
    frame({finger(SDL_FINGERDOWN, 6, 0.2f, 0.2f)});
    ASSERT_NE(pointer(2), nullptr) << "freed ids are used again";
    EXPECT_TRUE(pointer(2)->down);
    // Motion of a finger never seen going down is ignored.
    frame({finger(SDL_FINGERMOTION, 1234, 0.3f, 0.3f)});
    // The three are fingers 77, 5 and 6. The stray motion adds none, and there has been no mouse
    // event to create pointer 0.
    EXPECT_EQ(input.pointers().size(), 3u);
}

TEST(GamepadButtons, MapToNumberedButtonsAndTheGamesKeys) {
    using V = std::vector<std::string>;
    // One button may stand for several names, all held together. Some of these are also keyboard
    // names, so a pad and a keyboard can hold the same key. An invalid button gives an empty list.
    const std::pair<int, V> cases[] = {
        {SDL_CONTROLLER_BUTTON_A, {"joystick button 0", "space"}},
        {SDL_CONTROLLER_BUTTON_B, {"joystick button 1", "e"}},
        {SDL_CONTROLLER_BUTTON_X, {"joystick button 2", "j"}},
        {SDL_CONTROLLER_BUTTON_Y, {"joystick button 3", "q"}},
        {SDL_CONTROLLER_BUTTON_START, {"joystick button 7"}},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, {"joystick button 4"}},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, {"left"}},
        {SDL_CONTROLLER_BUTTON_INVALID, {}},
    };
    for (const auto& [b, names] : cases) {
        EXPECT_EQ(engine::sdl::gamepad_button_names(b), names) << b;
    }
}

// "space" has two holders here, the keyboard and pad 3, while "joystick button 0" has one. Letting
// go of A therefore releases the second at once and the first only after the keyboard's own
// release.
TEST_F(Mapping, AKeyHeldOnTwoDevicesIsReleasedWhenBothLetGo) {
    frame({key(SDLK_SPACE, true), pad_button(3, SDL_CONTROLLER_BUTTON_A, true)});
    EXPECT_TRUE(input.key("space"));
    EXPECT_TRUE(input.key("joystick button 0"));
    frame({pad_button(3, SDL_CONTROLLER_BUTTON_A, false)});
    EXPECT_TRUE(input.key("space"));
    EXPECT_FALSE(input.key_up("space"));
    EXPECT_TRUE(input.key_up("joystick button 0"));
    frame({key(SDLK_SPACE, false)});
    EXPECT_TRUE(input.key_up("space"));
}

TEST_F(Mapping, TheLeftStickSteersTheAxesAndTheOtherSticksDoNot) {
    // Both values take full effect after a single frame, without the gradual rise that keys have.
    // -32768 on the vertical axis becomes +1.
    frame({pad_axis(1, SDL_CONTROLLER_AXIS_LEFTX, 32767), pad_axis(1, SDL_CONTROLLER_AXIS_LEFTY, -32768)});
    EXPECT_FLOAT_EQ(input.axis("Horizontal"), 1.0f);
    EXPECT_FLOAT_EQ(input.axis("Vertical"), 1.0f) << "stick pushed away is forward";
    // The right stick is pushed fully left, so the axis would be pulled towards -1 if that stick
    // counted.
    frame({pad_axis(1, SDL_CONTROLLER_AXIS_RIGHTX, -32768), pad_axis(1, SDL_CONTROLLER_AXIS_LEFTX, 16384)});
    // 16384 is just over half of 32767, about 0.50002, so the comparison allows a small
    // difference.
    EXPECT_NEAR(input.axis("Horizontal"), 0.5f, 1e-3f);
    // A second pad at rest does not cancel the first.
    frame({pad_axis(2, SDL_CONTROLLER_AXIS_LEFTX, 0)});
    EXPECT_NEAR(input.axis("Horizontal"), 0.5f, 1e-3f);
}

TEST_F(Mapping, UnpluggingAPadReleasesWhatItHeld) {
    frame({pad_button(4, SDL_CONTROLLER_BUTTON_B, true), pad_axis(4, SDL_CONTROLLER_AXIS_LEFTX, 32767)});
    EXPECT_TRUE(input.key("e"));
    // No button-up event comes for a pad that has been pulled out. The mapper has to release "e"
    // and "joystick button 1" itself and let go of the stick's value.
    frame({pad_removed(4)});
    EXPECT_FALSE(input.key("e"));
    EXPECT_TRUE(input.key_up("e"));
    EXPECT_FALSE(input.key("joystick button 1"));
    frame({});
    EXPECT_FLOAT_EQ(input.axis_raw("Horizontal"), 0.0f);
    // The pad's record must go as well, or the number of pads would grow each time one is plugged
    // in again.
    EXPECT_EQ(mapper.gamepads_seen(), 0u);
}

TEST_F(Mapping, AfterFocusLossKeysStartAfresh) {
    frame({key(SDLK_w, true), pad_button(1, SDL_CONTROLLER_BUTTON_A, true)});
    // What the window does on focus loss: the mapper forgets, the engine clears its input.
    mapper.reset();
    // Both sides have to be cleared. If the mapper still took "w" as held, the press below would
    // not count as a new one.
    input.clear();
    frame({});
    EXPECT_FALSE(input.key("w"));
    frame({key(SDLK_w, true)});
    EXPECT_TRUE(input.key_down("w")) << "pressing again is a fresh press";
    // Before the reset "space" was held through the pad's A button. That hold is forgotten, so a
    // release arriving now has nothing to end.
    frame({key(SDLK_SPACE, false)});
    EXPECT_FALSE(input.key_up("space")) << "a release nothing remembers is not reported";
}

TEST(Urls, OnlyPlainWebAddressesAreOpened) {
    // The scheme has to be http or https, but that alone is not enough: a space or line break
    // anywhere refuses the address. An empty string is refused too.
    const std::pair<const char*, bool> cases[] = {
        {"https://play.google.com/store/apps/details?id=com.basebreaker.game", true},
        {"http://example.com/privacy", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"https://example.com/a b", false},
        {"https://example.com/\n--help", false},
        {"ftp://example.com", false},
        {"", false},
        {"; rm -rf ~", false},
    };
    for (const auto& [url, ok] : cases) {
        EXPECT_EQ(engine::sdl::is_openable_url(url), ok) << url;
    }
}

} // namespace
