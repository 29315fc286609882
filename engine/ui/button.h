// Button: a click calls a named handler with no argument, a fixed text, a number, or the button itself.
#pragma once

#include "engine/core/component.h"
#include "engine/ui/pointer.h"
#include "engine/ui/ui_handler.h"

#include <string>

namespace engine {

enum class ButtonArgument { None, Text, Number, Self };

// Pointers reach a button through a raycast-target Image or Text on its object or below it. A button
// that is not interactable still takes the pointer (what lies below gets nothing) but does nothing.
class Button : public Component, public PointerHandler {
    BB_COMPONENT(Button)
public:
    void visit(FieldVisitor& v) override;
    void on_disabled() override;

    unsigned pointer_events() const override {
        return pointer_events::kDown | pointer_events::kUp | pointer_events::kClick;
    }
    void on_pointer_down(const PointerEvent& e) override;
    void on_pointer_up(const PointerEvent& e) override;
    void on_click(const PointerEvent& e) override;

    // What a click does: calls the bound handler when the button is active and interactable; true
    // when the handler ran.
    bool press();
    // A pointer holds it down.
    bool pressed() const { return presses_ > 0; }
    // The colour multiplied into the Image on the button's object when drawn.
    Color tint() const;

    bool interactable = true;
    UiHandler click_handler;
    ButtonArgument argument = ButtonArgument::None;
    std::string text_argument;
    float number_argument = 0.0f;
    Color pressed_color{0.78f, 0.78f, 0.78f, 1.0f};
    Color disabled_color{0.78f, 0.78f, 0.78f, 0.5f};
    // While the gamepad or arrow keys have picked this button.
    Color focused_color{1.25f, 1.2f, 0.85f, 1.0f};
    // While the mouse is over it.
    Color hover_color{1.18f, 1.18f, 1.18f, 1.0f};

private:
    int presses_ = 0;
};

} // namespace engine
