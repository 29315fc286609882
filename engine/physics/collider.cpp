// Colliders: editor fields and how a collider joins and leaves the physics world.
#include "engine/physics/collider.h"

#include "engine/core/engine.h"
#include "engine/physics/physics_local.h"

#include <cmath>

namespace engine {

// The request is first masked by can_be_trigger(), so a kind that refuses to be a trigger turns
// true into false. When that matches the current flag it returns early, without a rebuild.
void Collider::set_trigger(bool on) {
    on = on && can_be_trigger();
    if (on == is_trigger_) {
        return;
    }
    is_trigger_ = on;
    shape_changed();
}

void Collider::set_center(const Vec3& c) {
    center_ = c;
    shape_changed();
}

// Physics' own bounds are used while the collider holds a slot and the world exists. Otherwise the
// result is a box of zero size at the object's position, or at the origin when there is no object.
Bounds Collider::bounds() const {
    if (body_ >= 0 && object() && object()->engine()) {
        if (auto* w = object()->engine()->find_system<PhysicsWorld>()) {
            return w->in_->bounds_of(static_cast<uint32_t>(body_));
        }
    }
    const Vec3 p = object() ? object()->position() : Vec3(0.0f);
    return Bounds{p, p};
}

void Collider::visit(FieldVisitor& v) {
    v.field("isTrigger", is_trigger_);
    v.field("center", center_);
}

void Collider::on_enabled() {
    engine().system<PhysicsWorld>().in_->register_collider(*this);
}

void Collider::on_disabled() {
    // find_system: the world may already be gone while the engine shuts down.
    if (auto* w = engine().find_system<PhysicsWorld>()) {
        w->in_->unregister_collider(*this);
    }
}

void Collider::on_removed() {
    on_disabled();
}

// Setters may run before the collider is registered; then the new value is only stored and
// engine() is not touched. Once registered, the world is looked up with find_system, so a change
// during shutdown does nothing when the world has gone.
void Collider::shape_changed() {
    if (body_ < 0) {
        return;
    }
    if (auto* w = engine().find_system<PhysicsWorld>()) {
        w->in_->rebuild_collider(*this);
    }
}

// [BoxCollider]

void BoxCollider::set_size(const Vec3& s) {
    size_ = s;
    shape_changed();
}

void BoxCollider::visit(FieldVisitor& v) {
    Collider::visit(v);
    v.field("size", size_);
}

// [SphereCollider]

void SphereCollider::set_radius(float r) {
    radius_ = r;
    shape_changed();
}

void SphereCollider::visit(FieldVisitor& v) {
    Collider::visit(v);
    v.field("radius", radius_);
}

// [CapsuleCollider]

void CapsuleCollider::set_radius(float r) {
    radius_ = r;
    shape_changed();
}

void CapsuleCollider::set_height(float h) {
    height_ = h;
    shape_changed();
}

void CapsuleCollider::visit(FieldVisitor& v) {
    Collider::visit(v);
    v.field("radius", radius_);
    v.field("height", height_);
}

} // namespace engine
