// CharacterController: the capsule mover the creature and the desktop controllers walk with.
#pragma once

#include "engine/physics/collider.h"

namespace engine {

// What the capsule touched during one move.
struct MoveFlags {
    bool sides = false; // a wall or anything too steep to stand on
    bool above = false; // a ceiling
    bool below = false; // ground it can stand on

    bool none() const { return !sides && !above && !below; }
};

// A solid capsule along the object's local y axis that moves only when asked. It is itself a
// collider, so trigger volumes see it enter and leave. It is never pushed by physics; it slides
// along solid colliders (triggers and fragments do not stop it), climbs steps up to `step_offset`
// and walks slopes up to `slope_limit` degrees.
class CharacterController final : public Collider {
    BB_COMPONENT(CharacterController)
public:
    ColliderShape shape() const override { return ColliderShape::Capsule; }

    // Moves by `delta` (world units) with collision and sliding; returns what it touched.
    MoveFlags move(const Vec3& delta);
    // Standing on ground at the end of the last move.
    bool is_grounded() const { return flags_.below; }
    MoveFlags collision_flags() const { return flags_; }
    // Distance actually travelled in the last move divided by that frame's time.
    const Vec3& velocity() const { return velocity_; }

    float radius() const { return radius_; }
    void set_radius(float r);
    float height() const { return height_; }
    void set_height(float h);
    float step_offset() const { return step_offset_; }
    void set_step_offset(float s) { step_offset_ = s < 0.0f ? 0.0f : s; }
    float slope_limit() const { return slope_limit_; }
    void set_slope_limit(float degrees) { slope_limit_ = degrees; }
    // Gap kept between the capsule and what it rests against.
    float skin_width() const { return skin_width_; }
    void set_skin_width(float w) { skin_width_ = w < 0.0f ? 0.0f : w; }

    void visit(FieldVisitor& v) override;

private:
    bool can_be_trigger() const override { return false; }

    float radius_ = 0.5f;
    float height_ = 2.0f;
    float step_offset_ = 0.3f;
    float slope_limit_ = 45.0f;
    float skin_width_ = 0.02f;

    MoveFlags flags_;
    Vec3 velocity_{0.0f};
};

} // namespace engine
