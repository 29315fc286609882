// PlayerController: the walking and climbing moves and the ladder volumes that switch between them.
#include "game/desktop/player_controller.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/physics/character_controller.h"
#include "game/desktop/cursor_lock.h"

namespace game {
namespace {

// Builds a velocity from the axes each frame, in a walking or a climbing form, and hands the mover
// that velocity times the frame time. The trigger callbacks own the `climbing` flag and on_frame
// only reads it, so entering or leaving a ladder changes the form used by the next on_frame.
constexpr int kPlayerLayer = 20;

} // namespace

void PlayerController::visit(engine::FieldVisitor& v) {
    v.field("speed", speed);
    v.field("gravity", gravity);
    v.field_enum("wantedLockMode", wantedLockMode, kCursorLockNames, kCursorLockCount);
}

void PlayerController::on_first_frame() {
    object()->set_layer(kPlayerLayer);
    engine().input().set_cursor_lock(engine::CursorLock::None);
}

void PlayerController::on_frame() {
    engine::Input& in = engine().input();
    if (in.key_down("l")) {
        in.set_cursor_lock(engine::CursorLock::None);
    }
    auto* mover = get_component<engine::CharacterController>();
    if (!mover) {
        if (!reported_) {
            engine::log_error("player controller: " + describe() +
                              " needs a CharacterController on its object");
            reported_ = true;
        }
        return;
    }
    const float dt = engine().time().delta;
    const engine::Quat turn = object()->rotation();
    const float h = in.axis("Horizontal");
    const float v = in.axis("Vertical");
    if (!climbing) {
        // Rebuilt from the input every frame: the fall speed is one frame's worth, it never builds up.
        moveDirection = turn * engine::Vec3(h, 0.0f, v) * speed;
        // With the default gravity of 500 and a 0.02 s frame this takes 10 off the velocity, which
        // the final scaling by dt turns into a drop of 0.2 units.
        if (!mover->is_grounded()) {
            moveDirection.y -= gravity * dt;
        }
    } else {
        // The vertical axis feeds y instead of z here, so the forward key climbs, and releasing it
        // leaves the player hanging in place.
        moveDirection = turn * engine::Vec3(h, v, 0.0f) * speed;
    }
    // The mover takes a distance, while `moveDirection` stays a velocity for move_direction() to
    // report.
    mover->move(moveDirection * dt);
}

void PlayerController::on_trigger_enter(engine::Collider& other) {
    if (other.object()->compare_tag("Ladder")) {
        climbing = true;
    }
}

void PlayerController::on_trigger_leave(engine::Collider& other) {
    if (other.object()->compare_tag("Ladder")) {
        climbing = false;
    }
}

} // namespace game
