// Touch buttons: their keys press the button as a click does (not while it cannot be pressed, and a
// mouse key not while the mouse is over the UI), and a held pointer or key shows on the sprite animator.
#include "platform/touch/touch_button.h"

#include "engine/ui/button.h"
#include "platform/touch/sprite_animator.h"
#include "touch_fixture.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace touch_tests {

// Counts clicks. The button calls its handler by name, so the method has to be registered in the
// table under the same "Stomp" that the fixture puts in click_handler.
class Presses : public engine::Component {
    BB_COMPONENT(Presses)
public:
    int count = 0;
    void Stomp() { ++count; }
    static void methods(engine::MethodTable& m) { m.add("Stomp", &Presses::Stomp); }
};

namespace {

class TouchButtons : public TouchKit {
protected:
    void SetUp() override {
        TouchKit::SetUp();
        // The stomp button in the lower-right corner of the screen, its art on child 0.
        stomp = panel("Stomp", canvas, {120.0f, 120.0f}, {500.0f, -250.0f});
        art = panel("Art", stomp, {120.0f, 120.0f});
        animator = art->add_component<platform::ButtonSpriteAnimator>();
        presses = world.object("Session")->add_component<Presses>();
        button = stomp->add_component<engine::Button>();
        button->click_handler.target = presses;
        button->click_handler.method = "Stomp";
        touch = stomp->add_component<platform::TouchButton>();
        // Two keys on one button: an ordinary one, and a mouse key that has the extra rule about
        // the UI.
        touch->keys = {"space", "mouse 0"};
        // Runs at the start of each frame. The queue is emptied after use, so every change is
        // applied once, and a key set down stays down until a later change releases it.
        world->set_input_source([this](engine::Input& in, float) {
            for (auto& change : pending) {
                change(in);
            }
            pending.clear();
        });
        world.step();
    }

    // Applies `change` to the input at the start of the next frame, then runs that frame.
    void frame_with(std::function<void(engine::Input&)> change) {
        pending.push_back(std::move(change));
        world.step();
    }

    engine::SceneObject* stomp = nullptr;
    engine::SceneObject* art = nullptr;
    platform::ButtonSpriteAnimator* animator = nullptr;
    Presses* presses = nullptr;
    engine::Button* button = nullptr;
    platform::TouchButton* touch = nullptr;
    std::vector<std::function<void(engine::Input&)>> pending;
};

TEST_F(TouchButtons, AKeyPressesTheButtonOncePerPressAndShowsItHeld) {
    frame_with([](engine::Input& in) { in.set_key("space", true); });
    EXPECT_EQ(presses->count, 1);
    EXPECT_TRUE(animator->pressed());
    // Five frames with the key still down must add nothing, so the button has to react to the key
    // going down and not to its being held.
    world.step(5);
    EXPECT_EQ(presses->count, 1) << "holding the key is one press";
    frame_with([](engine::Input& in) { in.set_key("space", false); });
    EXPECT_FALSE(animator->pressed());
    frame_with([](engine::Input& in) { in.set_key("space", true); });
    EXPECT_EQ(presses->count, 2);
}

TEST_F(TouchButtons, AKeyDoesNothingWhileTheButtonCannotBePressed) {
    button->interactable = false;
    frame_with([](engine::Input& in) { in.set_key("space", true); });
    EXPECT_EQ(presses->count, 0);
    // The key must come up first, or setting it down again would not be a new press.
    frame_with([](engine::Input& in) { in.set_key("space", false); });
    stomp->set_active(false);
    frame_with([](engine::Input& in) { in.set_key("space", true); });
    button->interactable = true;
    EXPECT_EQ(presses->count, 0) << "a hidden button has no keys";
}

TEST_F(TouchButtons, TheMouseKeyLeavesClicksOnTheUiAlone) {
    // Over empty screen: the left button presses the attack-style binding.
    frame_with([](engine::Input& in) {
        // Far from the stomp button in the lower-right corner, and no panel has been made here
        // yet, so the mouse is over nothing.
        in.set_mouse_position({100.0f, 100.0f});
        in.set_key("mouse 0", true);
    });
    EXPECT_EQ(presses->count, 1);
    frame_with([](engine::Input& in) { in.set_key("mouse 0", false); });
    // Over a panel (input positions have their origin top-left).
    panel("Pause", canvas, {100.0f, 100.0f}, {-500.0f, 250.0f});
    frame_with([](engine::Input& in) {
        in.set_mouse_position({140.0f, 110.0f});
        in.set_key("mouse 0", true);
    });
    // Still the one press from the empty screen.
    EXPECT_EQ(presses->count, 1);
}

TEST_F(TouchButtons, EachRoleAnswersItsDesktopKeysAndNoOthers) {
    struct Case {
        const char* role;
        std::vector<std::string> keys;
    };
    // The pause role has no keys, so every key tried on it must leave the count at 0.
    const Case cases[] = {{"stomp", {"space"}},
                          {"burst", {"q"}},
                          {"pickup", {"e"}},
                          {"attack", {"mouse 0", "j"}},
                          {"pause", {}}};
    const std::string all_keys[] = {"space", "q", "e", "mouse 0", "j"};
    // The fixture's own button listens to "space" and "mouse 0" and counts into the same object,
    // so it is hidden to keep its presses out of the result.
    stomp->set_active(false);
    for (const Case& c : cases) {
        engine::SceneObject* control = panel(c.role, canvas, {80.0f, 80.0f}, {-300.0f, -200.0f});
        auto* b = control->add_component<engine::Button>();
        b->click_handler.target = presses;
        b->click_handler.method = "Stomp";
        // The role is set after the component has been added but before the next frame, so the
        // keys have to be chosen from it later than the moment of adding.
        control->add_component<platform::TouchButton>()->role = c.role;
        for (const std::string& key : all_keys) {
            // Each key is counted from zero and released again before the next is tried, so a
            // failure points to one pairing of role and key.
            presses->count = 0;
            frame_with([key](engine::Input& in) { in.set_key(key, true); });
            frame_with([key](engine::Input& in) { in.set_key(key, false); });
            const bool mine = std::find(c.keys.begin(), c.keys.end(), key) != c.keys.end();
            EXPECT_EQ(presses->count, mine ? 1 : 0) << c.role << " with " << key;
        }
        // Removed, with a frame to let that take effect, so that the next role's control does not
        // share the counter with this one.
        world->remove(control);
        world.step();
    }
}

TEST_F(TouchButtons, APointerHeldOnTheButtonShowsOnItsAnimator) {
    // Pointer positions given to the UI system count y upwards from the bottom, unlike the mouse
    // positions above, so the button's centre is (1140, 110).
    const engine::Vec2 centre{640.0f + 500.0f, 360.0f - 250.0f};
    // The events go straight to the UI system and no frame runs in between, so the held state must
    // change as each event arrives. The same pointer id has to be used for the release.
    ui().pointer_down(7, centre);
    EXPECT_TRUE(touch->held());
    EXPECT_TRUE(animator->pressed());
    ui().pointer_up(7, centre);
    EXPECT_FALSE(animator->pressed());
    EXPECT_EQ(presses->count, 1) << "the button's own click still runs";
}

} // namespace
} // namespace touch_tests
