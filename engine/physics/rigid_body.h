// RigidBody: gives an object with a solid collider mass, so physics moves it (falls, bounces, sleeps).
#pragma once

#include "engine/core/component.h"
#include "engine/core/types.h"

namespace engine {

class PhysicsWorld;
struct PhysicsInternals;

// Needs a solid collider on the same object (the first one is used); it attaches at the next
// fixed step, so the order of the two components does not matter. Each fixed step physics writes
// the body's position and rotation to the object; moving the object by its transform teleports the
// body. A kinematic body follows its transform and pushes others without being pushed.
class RigidBody final : public Component {
    BB_COMPONENT(RigidBody)
public:
    void visit(FieldVisitor& v) override;
    void on_enabled() override;
    void on_disabled() override;
    void on_removed() override;

    float mass() const { return mass_; }
    void set_mass(float m);
    // Linear and angular drag, per second (0 = none).
    float drag() const { return drag_; }
    void set_drag(float d);
    float angular_drag() const { return angular_drag_; }
    void set_angular_drag(float d);
    bool use_gravity() const { return use_gravity_; }
    void set_use_gravity(bool on);
    bool is_kinematic() const { return is_kinematic_; }
    void set_kinematic(bool on);

    // Changes velocity by impulse / mass at once (wakes the body).
    void add_impulse(const Vec3& impulse);
    // The same at a world point, so the body also starts to spin.
    void add_impulse_at(const Vec3& impulse, const Vec3& world_point);
    // Pushes during the next fixed step only.
    void add_force(const Vec3& force);
    Vec3 velocity() const;
    void set_velocity(const Vec3& v);
    Vec3 angular_velocity() const;
    void set_angular_velocity(const Vec3& w);

    // Resting: physics stops moving it until something touches it or it is pushed.
    bool is_sleeping() const;
    void wake_up();
    // Attached to a collider and simulated.
    bool attached() const;

private:
    friend class PhysicsWorld;
    friend struct PhysicsInternals;
    void settings_changed();
    PhysicsInternals* internals() const;

    float mass_ = 1.0f;
    float drag_ = 0.0f;
    float angular_drag_ = 0.05f;
    bool use_gravity_ = true;
    bool is_kinematic_ = false;

    int slot_ = -1; // slot in the physics world while registered
};

} // namespace engine
