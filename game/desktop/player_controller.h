// PlayerController: walking with gravity through the capsule mover, and climbing inside ladder volumes.
#pragma once

#include "engine/core/component.h"
#include "engine/core/input.h"
#include "engine/core/types.h"

namespace game {

// Walking: the axes move along the object's own x and z, with gravity while airborne. Climbing (inside
// a trigger tagged "Ladder"): the vertical axis moves along the object's own up axis, no gravity.
// Needs a CharacterController on the same object.
class PlayerController : public engine::Component {
    BB_COMPONENT(PlayerController)
public:
    void visit(engine::FieldVisitor& v) override;
    void on_first_frame() override;
    void on_frame() override;
    void on_trigger_enter(engine::Collider& other) override;
    void on_trigger_leave(engine::Collider& other) override;

    bool is_climbing() const { return climbing; }
    // This frame's velocity.
    const engine::Vec3& move_direction() const { return moveDirection; }

    float speed = 5.0f;
    float gravity = 500.0f;
    // Kept for the editor; the controller only ever releases the cursor.
    engine::CursorLock wantedLockMode = engine::CursorLock::None;

private:
    engine::Vec3 moveDirection{0.0f};
    bool climbing = false;
    bool reported_ = false;
};

} // namespace game
