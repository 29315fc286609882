// Colliders: the box, sphere and capsule shapes an object collides with, solid or as a trigger volume.
#pragma once

#include "engine/core/component.h"
#include "engine/core/scene_object.h"
#include "engine/core/types.h"

namespace engine {

class PhysicsWorld;
struct PhysicsInternals;

enum class ColliderShape { Box, Sphere, Capsule };

// World-space axis-aligned bounds.
struct Bounds {
    Vec3 min{0.0f};
    Vec3 max{0.0f};

    Vec3 center() const { return (min + max) * 0.5f; }
    Vec3 size() const { return max - min; }
};

// The base of every collider. A collider is static while its object has no RigidBody and kinematic
// when the object is moved by its transform: physics picks up moves, creations, activations and size
// changes at its next fixed step. Trigger volumes block nothing and report enter and leave to the
// components of both objects; solid colliders block the capsule mover, rays and fragments.
class Collider : public Component {
public:
    static constexpr const char* type_name_static() { return "Collider"; }

    virtual ColliderShape shape() const = 0;

    // A trigger volume reports overlaps and blocks nothing.
    bool is_trigger() const { return is_trigger_; }
    void set_trigger(bool on);
    // Centre of the shape in the object's local space.
    const Vec3& center() const { return center_; }
    void set_center(const Vec3& c);

    // Known to physics: enabled and its object active in the scene.
    bool in_physics() const { return body_ >= 0; }
    // World bounds as physics last synced them; empty bounds at the object's position otherwise.
    Bounds bounds() const;

    void visit(FieldVisitor& v) override;
    void on_enabled() override;
    void on_disabled() override;
    void on_removed() override;

protected:
    // A size field changed: physics rebuilds the shape at its next step.
    void shape_changed();

    bool is_trigger_ = false;
    Vec3 center_{0.0f};

private:
    friend class PhysicsWorld;
    friend struct PhysicsInternals;
    // The capsule mover is never a trigger.
    virtual bool can_be_trigger() const { return true; }

    int body_ = -1; // slot in the physics world while registered
};

// A box of `size` (full extents, local units) around `center`.
class BoxCollider final : public Collider {
    BB_COMPONENT(BoxCollider)
public:
    ColliderShape shape() const override { return ColliderShape::Box; }
    const Vec3& size() const { return size_; }
    void set_size(const Vec3& s);
    void visit(FieldVisitor& v) override;

private:
    Vec3 size_{1.0f};
};

// A sphere; the largest axis of the object's scale scales the radius.
class SphereCollider final : public Collider {
    BB_COMPONENT(SphereCollider)
public:
    ColliderShape shape() const override { return ColliderShape::Sphere; }
    float radius() const { return radius_; }
    void set_radius(float r);
    void visit(FieldVisitor& v) override;

private:
    float radius_ = 0.5f;
};

// A capsule standing along the object's local y axis; `height` includes both caps.
class CapsuleCollider final : public Collider {
    BB_COMPONENT(CapsuleCollider)
public:
    ColliderShape shape() const override { return ColliderShape::Capsule; }
    float radius() const { return radius_; }
    void set_radius(float r);
    float height() const { return height_; }
    void set_height(float h);
    void visit(FieldVisitor& v) override;

private:
    float radius_ = 0.5f;
    float height_ = 2.0f;
};

} // namespace engine
