// FlyingPlayerController: free flight through a scene with the keyboard, through the capsule mover.
#pragma once

#include "engine/core/component.h"
#include "engine/core/input.h"

namespace game {

// The axes move along the object's own x and z, E rises and Q sinks, at `moveSpeed` on every axis.
// Needs a CharacterController on the same object.
class FlyingPlayerController : public engine::Component {
    BB_COMPONENT(FlyingPlayerController)
public:
    void visit(engine::FieldVisitor& v) override;
    void on_first_frame() override;
    void on_frame() override;

    float moveSpeed = 40.0f;
    // Kept for the editor; the controller only ever releases the cursor.
    engine::CursorLock wantedLockMode = engine::CursorLock::None;

private:
    bool reported_ = false;
};

} // namespace game
