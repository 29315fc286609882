// Image: editor fields and the clamped fill amount.
#include "engine/ui/image.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
// Passes the image's fields to a visitor and keeps the fill amount within 0..1.
const char* const kFillMethodNames[] = {"None", "Horizontal", "Vertical", "Radial360"};

float clamp_fill(float f) {
    // NaN is tested first because std::clamp would return it unchanged.
    return std::isnan(f) ? 0.0f : std::clamp(f, 0.0f, 1.0f);
}
} // namespace

void Image::visit(FieldVisitor& v) {
    v.field("color", color);
    v.field("sprite", sprite);
    v.field_enum("fillMethod", fill_method, kFillMethodNames, 4);
    v.field("fillAmount", fill_amount_);
    v.field("raycastTarget", raycast_target);
    // A visitor can write the field without going through set_fill_amount(), so the range is
    // restored here.
    fill_amount_ = clamp_fill(fill_amount_);
}

void Image::set_fill_amount(float amount) {
    fill_amount_ = clamp_fill(amount);
}

} // namespace engine
