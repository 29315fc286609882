// FlyingPlayerController: keyboard flight in the object's own axes.
#include "game/desktop/flying_player_controller.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/physics/character_controller.h"
#include "game/desktop/cursor_lock.h"

namespace game {

// Turns the held keys and axes into a single displacement per frame and passes it to the
// CharacterController on the same object. The speed is stored with the component, the cursor is
// released at the start and again on L, and the mover is looked up every frame.
void FlyingPlayerController::visit(engine::FieldVisitor& v) {
    v.field("moveSpeed", moveSpeed);
    v.field_enum("wantedLockMode", wantedLockMode, kCursorLockNames, kCursorLockCount);
}

void FlyingPlayerController::on_first_frame() {
    engine().input().set_cursor_lock(engine::CursorLock::None);
}

void FlyingPlayerController::on_frame() {
    engine::Input& in = engine().input();
    if (in.key_down("l")) {
        in.set_cursor_lock(engine::CursorLock::None);
    }
    // Looked up after the cursor key, so a missing mover stops the flight but not the release of
    // the cursor.
    auto* mover = get_component<engine::CharacterController>();
    if (!mover) {
        if (!reported_) {
            engine::log_error("flying controller: " + describe() +
                              " needs a CharacterController on its object");
            reported_ = true;
        }
        return;
    }
    const float dt = engine().time().delta;
    float vertical = 0.0f;
    if (in.key("e")) {
        vertical += dt * moveSpeed;
    }
    if (in.key("q")) {
        vertical -= dt * moveSpeed;
    }
    // Already a distance, not a velocity: at the default speed of 40, a full axis over a 0.02 s
    // frame gives 0.8 units. E and Q held together cancel to 0.
    const engine::Vec3 local(dt * in.axis("Horizontal") * moveSpeed, vertical,
                             dt * in.axis("Vertical") * moveSpeed);
    mover->move(object()->rotation() * local);
}

} // namespace game
