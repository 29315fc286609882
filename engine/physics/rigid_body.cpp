// RigidBody: editor fields and the calls that reach the body in the dynamics world.
#include "engine/physics/rigid_body.h"

#include "engine/core/engine.h"
#include "engine/physics/physics_local.h"

#include <algorithm>

namespace engine {

// Passes a component's settings and motion calls to its entry in the physics world. internals()
// finds the world through the owning object and engine, and gives null when a link in that chain
// is absent, so callers check it first. Enabling registers the component; slot_ then indexes its
// entry in rigids, and a negative slot_ counts as no entry. Motion calls act on the Bullet body
// when rigid_of() returns one; otherwise velocities and impulses go to the entry's kept_linear and
// kept_angular.
PhysicsInternals* RigidBody::internals() const {
    Engine* e = object() ? object()->engine() : nullptr;
    PhysicsWorld* w = e ? e->find_system<PhysicsWorld>() : nullptr;
    return w ? w->in_.get() : nullptr;
}

void RigidBody::visit(FieldVisitor& v) {
    v.field("mass", mass_);
    v.field("drag", drag_);
    v.field("angularDrag", angular_drag_);
    v.field("useGravity", use_gravity_);
    v.field("isKinematic", is_kinematic_);
}

void RigidBody::on_enabled() {
    engine().system<PhysicsWorld>().in_->register_rigid(*this);
}

// Goes through internals() rather than engine().system(), so with no world to be found this does
// nothing.
void RigidBody::on_disabled() {
    if (PhysicsInternals* in = internals()) {
        in->unregister_rigid(*this);
    }
}

void RigidBody::on_removed() {
    on_disabled();
}

void RigidBody::set_mass(float m) {
    mass_ = m;
    settings_changed();
}

// Negative drag is stored as zero: -0.5 becomes 0.
void RigidBody::set_drag(float d) {
    drag_ = std::max(d, 0.0f);
    settings_changed();
}

void RigidBody::set_angular_drag(float d) {
    angular_drag_ = std::max(d, 0.0f);
    settings_changed();
}

void RigidBody::set_use_gravity(bool on) {
    use_gravity_ = on;
    settings_changed();
}

void RigidBody::set_kinematic(bool on) {
    is_kinematic_ = on;
    settings_changed();
}

// Without a body only the member keeps the new value; configure() runs only on an entry whose rb
// is set.
void RigidBody::settings_changed() {
    PhysicsInternals* in = internals();
    if (!in || slot_ < 0) {
        return;
    }
    Rigid& r = *in->rigids[static_cast<uint32_t>(slot_)];
    if (r.rb) {
        in->configure(r);
    }
}

void RigidBody::add_impulse(const Vec3& impulse) {
    PhysicsInternals* in = internals();
    btRigidBody* rb = in ? in->rigid_of(*this) : nullptr;
    if (rb) {
        // Bullet does not move a sleeping body, so it must be woken for the impulse to show.
        rb->activate(true);
        rb->applyCentralImpulse(to_bt(impulse));
    } else if (in && slot_ >= 0 && !is_kinematic_) {
        // Not attached yet: the body starts with that velocity.
        in->rigids[static_cast<uint32_t>(slot_)]->kept_linear += to_bt(impulse / std::max(mass_, 1e-4f));
    }
}

// With no body the point is dropped and only the linear part is kept, without spin.
void RigidBody::add_impulse_at(const Vec3& impulse, const Vec3& world_point) {
    PhysicsInternals* in = internals();
    btRigidBody* rb = in ? in->rigid_of(*this) : nullptr;
    if (!rb) {
        add_impulse(impulse);
        return;
    }
    rb->activate(true);
    // Bullet wants the offset from the centre of mass, in world axes: point (1,2,0) with the
    // centre at (1,1,0) gives (0,1,0).
    rb->applyImpulse(to_bt(impulse), to_bt(world_point) - rb->getCenterOfMassPosition());
}

// Unlike an impulse, a force is not kept when there is no body.
void RigidBody::add_force(const Vec3& force) {
    PhysicsInternals* in = internals();
    if (btRigidBody* rb = in ? in->rigid_of(*this) : nullptr) {
        rb->activate(true);
        rb->applyCentralForce(to_bt(force));
    }
}

Vec3 RigidBody::velocity() const {
    PhysicsInternals* in = internals();
    if (btRigidBody* rb = in ? in->rigid_of(*this) : nullptr) {
        return from_bt(rb->getLinearVelocity());
    }
    // Reads back what set_velocity() or add_impulse() stored before there was a body; zero without
    // an entry.
    return in && slot_ >= 0 ? from_bt(in->rigids[static_cast<uint32_t>(slot_)]->kept_linear) : Vec3(0.0f);
}

void RigidBody::set_velocity(const Vec3& v) {
    PhysicsInternals* in = internals();
    if (btRigidBody* rb = in ? in->rigid_of(*this) : nullptr) {
        rb->activate(true);
        rb->setLinearVelocity(to_bt(v));
    } else if (in && slot_ >= 0) {
        in->rigids[static_cast<uint32_t>(slot_)]->kept_linear = to_bt(v);
    }
}

Vec3 RigidBody::angular_velocity() const {
    PhysicsInternals* in = internals();
    if (btRigidBody* rb = in ? in->rigid_of(*this) : nullptr) {
        return from_bt(rb->getAngularVelocity());
    }
    return in && slot_ >= 0 ? from_bt(in->rigids[static_cast<uint32_t>(slot_)]->kept_angular) : Vec3(0.0f);
}

void RigidBody::set_angular_velocity(const Vec3& w) {
    PhysicsInternals* in = internals();
    if (btRigidBody* rb = in ? in->rigid_of(*this) : nullptr) {
        rb->activate(true);
        rb->setAngularVelocity(to_bt(w));
    } else if (in && slot_ >= 0) {
        in->rigids[static_cast<uint32_t>(slot_)]->kept_angular = to_bt(w);
    }
}

// False for kinematic bodies and when there is no body.
bool RigidBody::is_sleeping() const {
    PhysicsInternals* in = internals();
    btRigidBody* rb = in ? in->rigid_of(*this) : nullptr;
    return rb && !is_kinematic_ && !rb->isActive();
}

void RigidBody::wake_up() {
    PhysicsInternals* in = internals();
    if (btRigidBody* rb = in ? in->rigid_of(*this) : nullptr) {
        rb->activate(true);
    }
}

bool RigidBody::attached() const {
    PhysicsInternals* in = internals();
    return in && in->rigid_of(*this) != nullptr;
}

} // namespace engine
