// Sprite animators: per-image art colour times the set colour, shaded while held.
#include "platform/touch/sprite_animator.h"

#include "engine/core/scene_object.h"
#include "engine/ui/image.h"

namespace platform {

void SpriteAnimator::visit(engine::FieldVisitor& v) {
    v.field("pressedShade", pressed_shade);
}

void SpriteAnimator::on_created() {
    capture();
}

void SpriteAnimator::capture() {
    if (captured_) {
        return;
    }
    captured_ = true;
    for (engine::Image* img : object()->get_components_in_children<engine::Image>(true)) {
        sprites_.push_back({img, img->color});
    }
}

void SpriteAnimator::set_color(const engine::Color& c) {
    color_ = c;
    apply();
}

void SpriteAnimator::set_pressed(bool pressed) {
    if (pressed == pressed_) {
        return;
    }
    pressed_ = pressed;
    apply();
}

void SpriteAnimator::apply() {
    // The layout editor may colour a control before its canvas was ever shown.
    capture();
    const float shade = pressed_ ? pressed_shade : 1.0f;
    for (const Sprite& s : sprites_) {
        if (!s.image) {
            continue;
        }
        s.image->color = engine::Color{s.art.r * color_.r * shade, s.art.g * color_.g * shade,
                                       s.art.b * color_.b * shade, s.art.a * color_.a};
    }
}

} // namespace platform
