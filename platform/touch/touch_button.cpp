// Touch buttons: pressed look from pointers and keys, key presses routed to the button's click.
#include "platform/touch/touch_button.h"

#include "engine/core/engine.h"
#include "engine/ui/button.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/ui_testing.h"
#include "platform/touch/sprite_animator.h"

#include <span>

namespace platform {

// Merges pointer presses and bound keys into one held state, shown on the sprite animator, and
// turns a key going down into a click of the neighbouring Button. on_frame() resolves the role,
// polls the keys, drops them when reachable() says a press could not land, then updates the look
// and presses. Pointer events change only the held count here; they do not call press().
void TouchButton::visit(engine::FieldVisitor& v) {
    v.field("keys", keys);
    v.field("role", role);
    v.field("action", action);
}

std::string TouchButton::role_action(const std::string& role) {
    if (role == "stomp") {
        return "Stomp";
    }
    if (role == "burst") {
        return "Burst";
    }
    if (role == "pickup") {
        return "PickUp";
    }
    if (role == "attack") {
        return "Attack";
    }
    return {};
}

std::vector<std::string> TouchButton::default_keys(const std::string& role) {
    if (role == "stomp") {
        return {"space"};
    }
    if (role == "burst") {
        return {"q"};
    }
    if (role == "pickup") {
        return {"e"};
    }
    if (role == "attack") {
        return {"mouse 0", "j"};
    }
    return {};
}

ButtonSpriteAnimator* TouchButton::sprite_animator() const {
    return object()->get_component_in_children<ButtonSpriteAnimator>(true);
}

bool TouchButton::mouse_over_ui() const {
    auto* ui = engine().find_system<engine::UiSystem>();
    if (!ui) {
        return false;
    }
    // The mouse position is converted to UI coordinates first, since hit_test() works in those.
    return ui->hit_test(ui->from_input_position(engine().input().mouse_position())) != nullptr;
}

bool TouchButton::reachable() const {
    // A key stands in for a press: it acts only where a press could, so nothing fires through a panel
    // that covers the button (pause, objective, fail, completion) or behind a full-screen ad.
    if (engine().clock_held()) {
        return false;
    }
    auto* ui = engine().find_system<engine::UiSystem>();
    engine::Vec2 at{0.0f};
    // With no UI system or no click point there is nothing to test against, so the key is let
    // through.
    if (!ui || !engine::ui_testing::click_point(engine(), *object(), at)) {
        return true;
    }
    // The hit may be a child of the button, such as its art, so the walk goes up the parents until
    // it meets this object.
    for (engine::SceneObject* o = ui->hit_test(at); o; o = o->parent()) {
        if (o == object()) {
            return true;
        }
    }
    return false;
}

void TouchButton::on_frame() {
    // An action or keys set by hand win over the role. Once one is filled in, this block no longer
    // runs.
    if (action.empty() && keys.empty() && !role.empty()) {
        action = role_action(role);
        if (action.empty()) {
            keys = default_keys(role);
        }
    }
    const engine::Input& in = engine().input();
    bool held = false;
    bool went_down = false;
    const auto* bound = action.empty() ? nullptr : in.bindings().slots(action);
    // If the bindings give no slots for the action, the component's own keys are used.
    const std::span<const std::string> bound_keys =
        bound ? std::span<const std::string>(*bound) : std::span<const std::string>(keys);
    for (const std::string& k : bound_keys) {
        if (k.empty()) {
            continue;
        }
        const bool mouse = k.rfind("mouse", 0) == 0;
        if (in.key(k)) {
            held = true;
        }
        // A mouse press over the UI already arrives as a pointer event, so pressing here as well
        // could click twice. It still counts as held.
        if (in.key_down(k) && !(mouse && mouse_over_ui())) {
            went_down = true;
        }
    }
    // The hit test runs only while a key is active, and a blocked key loses its held look too.
    if (held || went_down) {
        if (!reachable()) {
            held = false;
            went_down = false;
        }
    }
    // Stored before press(), so that if the click disables this component, the reset in
    // on_disabled() is not overwritten afterwards.
    key_held_ = held;
    show_held();
    if (went_down) {
        press();
    }
}

void TouchButton::on_disabled() {
    // A release may not arrive once disabled, and a leftover count would keep the button looking
    // held.
    pointers_ = 0;
    key_held_ = false;
    show_held();
}

void TouchButton::on_pointer_down(const engine::PointerEvent&) {
    ++pointers_;
    show_held();
}

void TouchButton::on_pointer_up(const engine::PointerEvent&) {
    // A release can follow the reset in on_disabled(); going below zero would make the next press
    // not count as held.
    if (pointers_ > 0) {
        --pointers_;
    }
    show_held();
}

bool TouchButton::press() {
    auto* button = get_component<engine::Button>();
    return button && button->press();
}

void TouchButton::show_held() {
    if (auto* anim = sprite_animator()) {
        // Cheap to repeat each frame for the sprites, because set_pressed() returns early when
        // nothing changed.
        anim->set_pressed(held());
    }
}

} // namespace platform
