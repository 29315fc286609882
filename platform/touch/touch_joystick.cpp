// The joystick: pointer position over the background to a clamped direction and a handle position.
#include "platform/touch/touch_joystick.h"

#include "engine/core/scene_object.h"
#include "engine/ui/rect_transform.h"
#include "platform/touch/sprite_animator.h"

#include <algorithm>

namespace platform {

// Turns one pointer's presses and drags into value_ and a handle position. A press claims the
// stick by setting holding_ and storing the pointer's id, follow() works out both results from the
// pointer's position, and release() undoes them on pointer up, drag end or disabling. While one
// pointer holds the stick, events from other ids change nothing.
void TouchJoystick::visit(engine::FieldVisitor& v) {
    v.field("background", background);
    v.field("handle", handle);
    v.field("handleRange", handle_range);
    v.field("deadZone", dead_zone);
}

void TouchJoystick::on_created() {
    if (!background && object()->child(0)) {
        background = object()->child(0)->get_component<engine::RectTransform>();
    }
    if (!handle && object()->child(1)) {
        handle = object()->child(1)->get_component<engine::RectTransform>();
    }
}

void TouchJoystick::on_disabled() {
    release();
}

void TouchJoystick::on_pointer_down(const engine::PointerEvent& e) {
    if (held()) {
        return;
    }
    holding_ = true;
    pointer_ = e.pointer_id;
    show_held(true);
    follow(e);
}

void TouchJoystick::on_drag(const engine::PointerEvent& e) {
    if (holding_ && e.pointer_id == pointer_) {
        follow(e);
    }
}

void TouchJoystick::on_drag_end(const engine::PointerEvent& e) {
    if (holding_ && e.pointer_id == pointer_) {
        release();
    }
}

void TouchJoystick::on_pointer_up(const engine::PointerEvent& e) {
    if (holding_ && e.pointer_id == pointer_) {
        release();
    }
}

void TouchJoystick::follow(const engine::PointerEvent& e) {
    if (!background) {
        return;
    }
    const engine::Vec2 size = background->rect_size();
    // The shorter side sets the radius, so a 200 by 100 background gives 50. A local point of (30,
    // 40) becomes (0.6, 0.8), while (100, 0) becomes (2, 0) and is cut to (1, 0).
    const float radius = std::min(size.x, size.y) * 0.5f;
    if (radius <= 0.0f) {
        return;
    }
    engine::Vec2 v = background->screen_to_local(e.position) / radius;
    const float len = glm::length(v);
    if (len > 1.0f) {
        v /= len;
    }
    // Only the reported value drops to zero. The handle below still uses v, so a deflection of
    // 0.05 moves it although the default dead zone reads zero.
    value_ = glm::length(v) < dead_zone ? engine::Vec2(0.0f) : v;
    if (handle) {
        // The handle is the background's sibling, so it moves in the joystick's units.
        const engine::Vec3& s = background->local_scale();
        handle->anchored_position =
            background->anchored_position + v * radius * handle_range * engine::Vec2(s.x, s.y);
    }
}

// Also runs on disabling, perhaps with nothing held: value and handle are reset regardless, the
// pressed look only after a hold.
void TouchJoystick::release() {
    value_ = engine::Vec2(0.0f);
    if (holding_) {
        holding_ = false;
        show_held(false);
    }
    if (handle && background) {
        handle->anchored_position = background->anchored_position;
    }
}

void TouchJoystick::show_held(bool held) {
    for (auto* rt : {background.get(), handle.get()}) {
        if (!rt) {
            continue;
        }
        if (auto* anim = rt->object()->get_component<JoystickSpriteAnimator>()) {
            anim->set_pressed(held);
        }
    }
}

} // namespace platform
