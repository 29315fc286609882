// Button: editor fields, press tracking for the tint, and the bound click.
#include "engine/ui/button.h"

#include "engine/ui/navigation.h"
#include "engine/ui/ui_system.h"

#include "engine/core/scene_object.h"

#include <cmath>
#include <limits>

namespace engine {

namespace {
// Turns pointer events into a press count for the tint and into calls of the bound handler. A
// click and a direct press() take the same path: check that the button can act, build the argument
// its mode asks for, call the handler, then tell the UI system if it ran. The tint is worked out
// anew on each request from the same state.
const char* const kArgumentNames[] = {"None", "Text", "Number", "Self"};

// Whole numbers go as ints so an int handler never sees 2.9999 truncated to 2; float handlers take both.
Arg number_arg(float n) {
    constexpr int kLargestWhole = std::numeric_limits<int>::max() / 2;
    // 3.0 goes as the int 3, while 2.5, infinities and NaN stay floats. The size limit keeps the
    // cast within int's range, where a larger value would be undefined.
    if (std::isfinite(n) && std::floor(n) == n && std::fabs(n) <= static_cast<float>(kLargestWhole)) {
        return Arg{static_cast<int>(n)};
    }
    return Arg{n};
}
} // namespace

void Button::visit(FieldVisitor& v) {
    v.field("interactable", interactable);
    click_handler.visit(v, "onClickTarget", "onClickMethod");
    // The names are matched to ButtonArgument by position, so their order and the count of 4 must
    // change together with the enum.
    v.field_enum("onClickArgument", argument, kArgumentNames, 4);
    v.field("onClickText", text_argument);
    v.field("onClickNumber", number_argument);
    v.field("pressedColor", pressed_color);
    v.field("disabledColor", disabled_color);
}

void Button::on_disabled() {
    // The release may not reach a disabled button, which would otherwise come back looking
    // pressed.
    presses_ = 0;
}

void Button::on_pointer_down(const PointerEvent&) {
    ++presses_;
}

void Button::on_pointer_up(const PointerEvent&) {
    // A release can arrive after on_disabled has cleared the count, which must not go below zero.
    if (presses_ > 0) {
        --presses_;
    }
}

void Button::on_click(const PointerEvent&) {
    press();
}

bool Button::press() {
    if (!interactable || !is_active_and_enabled()) {
        return false;
    }
    Arg arg;
    switch (argument) {
    case ButtonArgument::None:
        break;
    case ButtonArgument::Text:
        arg = text_argument;
        break;
    case ButtonArgument::Number:
        arg = number_arg(number_argument);
        break;
    case ButtonArgument::Self:
        arg = Ref<Object>(static_cast<Object*>(this));
        break;
    }
    const bool ran = click_handler.call(*this, arg);
    if (ran) {
        if (UiSystem* ui = engine().find_system<UiSystem>()) {
            ui->notify_press(*this);
        }
    }
    return ran;
}

Color Button::tint() const {
    // The first match wins: disabled, pressed, focused, hovered, then the default colour.
    if (!interactable) {
        return disabled_color;
    }
    if (pressed()) {
        return pressed_color;
    }
    // The gamepad's choice stands out a little brighter and warmer.
    if (auto* nav =
            object() && object()->engine() ? object()->engine()->find_system<UiNavigation>() : nullptr;
        nav && nav->focused() == this) {
        return focused_color;
    }
    if (auto* ui = object() && object()->engine() ? object()->engine()->find_system<UiSystem>() : nullptr;
        ui && ui->hovered() == object()) {
        return hover_color;
    }
    return Color{};
}

} // namespace engine
