// An on-screen button of the touch-control kit: shows a press on its sprite animator and, on a desktop,
// presses its button when one of its keys goes down.
#pragma once

#include "engine/core/component.h"
#include "engine/ui/pointer.h"

#include <string>
#include <vector>

namespace platform {

class ButtonSpriteAnimator;

// Sits next to an engine::Button, which does the click; this adds the pressed look and the keys.
class TouchButton : public engine::Component, public engine::PointerHandler {
    BB_COMPONENT(TouchButton)
public:
    void visit(engine::FieldVisitor& v) override;
    void on_frame() override;
    void on_disabled() override;

    unsigned pointer_events() const override {
        return engine::pointer_events::kDown | engine::pointer_events::kUp;
    }
    void on_pointer_down(const engine::PointerEvent& e) override;
    void on_pointer_up(const engine::PointerEvent& e) override;

    // Presses the button as a click would; true when its handler ran.
    bool press();
    // Held by a pointer or one of its keys.
    bool held() const { return pointers_ > 0 || key_held_; }
    // The animator the press shows on: on this object or below it.
    ButtonSpriteAnimator* sprite_animator() const;

    // The desktop keys of the kit's roles: "stomp" Space, "burst" Q, "pickup" E, "attack" the left
    // mouse button or J. Any other role has none.
    static std::vector<std::string> default_keys(const std::string& role);

    // Key names that press the button ("space", "q", "mouse 0"). A mouse key does nothing while the
    // mouse is over the UI, where the click belongs to what it points at.
    std::vector<std::string> keys;
    // What the button is for; when `keys` and `action` are left empty, the role's action is used.
    std::string role;
    // The player's binding that presses it ("Stomp", "Pause"; see engine::Bindings). When set, `keys`
    // are not used.
    std::string action;
    // The action of a kit role: "stomp" Stomp, "burst" Burst, "pickup" PickUp, "attack" Attack.
    static std::string role_action(const std::string& role);

private:
    bool mouse_over_ui() const;
    // A press at the button's centre would reach it, and the world's clock runs.
    bool reachable() const;
    void show_held();

    int pointers_ = 0;
    bool key_held_ = false;
};

} // namespace platform
