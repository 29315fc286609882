// Image: a coloured rectangle, optionally a named sprite shape, shown in part by a fill amount.
#pragma once

#include "engine/core/component.h"
#include "engine/core/types.h"
#include "engine/core/ui_draw.h"

#include <string>

namespace engine {

// Fills the object's rectangle (the parent's when the object has no RectTransform).
class Image : public Component {
    BB_COMPONENT(Image)
public:
    void visit(FieldVisitor& v) override;

    // 0..1; values outside are clamped, a NaN reads as 0. Only shows with a fill method.
    float fill_amount() const { return fill_amount_; }
    void set_fill_amount(float amount);

    Color color{};
    // A shape the renderer draws: "", "round", "circle", "joystick", "button", "arrow", "vignette".
    std::string sprite;
    // Horizontal fills from the left, vertical from the bottom, radial from the top clockwise.
    FillMethod fill_method = FillMethod::None;
    // Takes pointers (blocks what lies below, even when transparent).
    bool raycast_target = true;

private:
    float fill_amount_ = 1.0f;
};

} // namespace engine
