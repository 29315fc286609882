// FlyingPlayerController: keyboard flight in the object's own axes.
#include "game/desktop/flying_player_controller.h"

#include "engine/core/engine.h"
#include "engine/physics/character_controller.h"
#include "game/desktop/cursor_lock.h"
#include "game/desktop/desktop_controls.h"

namespace game {

void FlyingPlayerController::visit(engine::FieldVisitor& v) {
    v.field("moveSpeed", moveSpeed);
    v.field_enum("wantedLockMode", wantedLockMode, kCursorLockNames, kCursorLockCount);
}

void FlyingPlayerController::on_first_frame() {
    engine().input().set_cursor_lock(engine::CursorLock::None);
}

void FlyingPlayerController::on_frame() {
    engine::CharacterController* mover = begin_desktop_frame(*this, "flying controller", reported_);
    if (!mover) {
        return;
    }
    engine::Input& in = engine().input();
    const float dt = engine().time().delta;
    float vertical = 0.0f;
    if (in.key("e")) {
        vertical += dt * moveSpeed;
    }
    if (in.key("q")) {
        vertical -= dt * moveSpeed;
    }
    const engine::Vec3 local(dt * in.axis("Horizontal") * moveSpeed, vertical,
                             dt * in.axis("Vertical") * moveSpeed);
    mover->move(object()->rotation() * local);
}

} // namespace game
