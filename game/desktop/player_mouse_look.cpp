// PlayerMouseLook: the look steps, in the order the feel depends on.
#include "game/desktop/player_mouse_look.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"

#include <algorithm>

namespace game {
namespace {

// The editor's Euler convention (y, then x, then z), with no roll.
engine::Quat euler_xy(engine::Vec2 degrees) {
    const engine::Quat qx = glm::angleAxis(glm::radians(degrees.x), engine::Vec3(1.0f, 0.0f, 0.0f));
    const engine::Quat qy = glm::angleAxis(glm::radians(degrees.y), engine::Vec3(0.0f, 1.0f, 0.0f));
    return qy * qx;
}

engine::Quat angle_axis(float degrees, engine::Vec3 axis) {
    const float len = glm::length(axis);
    if (len < 1e-6f) {
        return engine::Quat(1.0f, 0.0f, 0.0f, 0.0f);
    }
    return glm::angleAxis(glm::radians(degrees), axis / len);
}

} // namespace

void PlayerMouseLook::visit(engine::FieldVisitor& v) {
    v.field("clampInDegrees", clampInDegrees);
    v.field("sensitivity", sensitivity);
    v.field("smoothing", smoothing);
    v.field("targetDirection", targetDirection);
    v.field("targetCharacterDirection", targetCharacterDirection);
    v.field("characterBody", characterBody);
}

void PlayerMouseLook::on_first_frame() {
    const engine::Vec3 own = object()->local_euler();
    targetDirection = engine::Vec2(own.x, own.y);
    characterBody = object()->parent();
    if (!characterBody) {
        engine::log_error("mouse look: " + describe() +
                          " needs a parent to turn as its body; turning the camera alone");
        return;
    }
    const engine::Vec3 body = characterBody->local_euler();
    targetCharacterDirection = engine::Vec2(body.x, body.y);
}

void PlayerMouseLook::on_frame() {
    const engine::Input& in = engine().input();
    engine::SceneObject* self = object();

    // 1. Base orientations.
    const engine::Quat target_orientation = euler_xy(targetDirection);
    const engine::Quat body_orientation = euler_xy(targetCharacterDirection);

    // 2-4. Scaled, smoothed and accumulated mouse movement.
    const engine::Vec2 d(in.axis("Mouse X") * sensitivity.x * smoothing.x,
                         in.axis("Mouse Y") * sensitivity.y * smoothing.y);
    for (int axis = 0; axis < 2; ++axis) {
        const float fraction = std::clamp(1.0f / smoothing[axis], 0.0f, 1.0f);
        _smoothMouse[axis] = _smoothMouse[axis] + (d[axis] - _smoothMouse[axis]) * fraction;
    }
    _mouseAbsolute += _smoothMouse;

    // 5. Yaw limit.
    if (clampInDegrees.x < 360.0f) {
        _mouseAbsolute.x = std::clamp(_mouseAbsolute.x, -clampInDegrees.x * 0.5f, clampInDegrees.x * 0.5f);
    }

    // 6. Pitch about the base orientation's right axis.
    self->set_local_rotation(
        angle_axis(-_mouseAbsolute.y, target_orientation * engine::Vec3(1.0f, 0.0f, 0.0f)));

    // 7. The pitch limit lands after the pitch was used, so it shows from the next frame on.
    if (clampInDegrees.y < 360.0f) {
        _mouseAbsolute.y = std::clamp(_mouseAbsolute.y, -clampInDegrees.y * 0.5f, clampInDegrees.y * 0.5f);
    }

    // 8. On top of the base orientation.
    self->set_local_rotation(self->local_rotation() * target_orientation);

    // 9. Yaw: the body turns, or the camera itself when the body is gone.
    if (engine::SceneObject* body = characterBody.get()) {
        body->set_local_rotation(angle_axis(_mouseAbsolute.x, body->up()));
        body->set_local_rotation(body->local_rotation() * body_orientation);
    } else {
        const engine::Vec3 up_local = glm::inverse(self->rotation()) * engine::Vec3(0.0f, 1.0f, 0.0f);
        self->set_local_rotation(self->local_rotation() * angle_axis(_mouseAbsolute.x, up_local));
    }
}

} // namespace game
