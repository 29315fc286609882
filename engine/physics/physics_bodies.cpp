// Rigid bodies and the fragment pool: everything the dynamics world moves.
#include "engine/physics/physics_local.h"

#include "engine/core/log.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// More than this many fragments at once recycles the oldest instead of growing the pool.
constexpr size_t kMaxFragments = 4096;
// What rigid bodies collide with. Bullet needs both sides of a pair to accept each other, so a
// body and a fragment meet only while each mask names the other's group.
constexpr int kSolidMask = kGroupFixed | kGroupBody | kGroupFragment;
// Fragments hit the ground, structures and bodies but pass through each other: an explosion's
// pieces colliding among themselves was most of the cost of a fight, and nothing in play reads it.
constexpr int kFragmentMask = kGroupFixed | kGroupBody;

// Per-second drag as Bullet's damping factor for one fixed step: v' = v / (1 + drag * dt).
float damping_for(float drag, float dt) {
    if (drag <= 0.0f) {
        return 0.0f;
    }
    // Bullet scales velocity by pow(1 - damping, dt) each step, so the power of 1 / dt here
    // cancels out. With drag 1 and a step of 0.02, per_step is 0.980, its 50th power 0.372 and the
    // damping 0.628; Bullet's own power then gives 0.980 again.
    const float per_step = 1.0f / (1.0f + drag * dt);
    return std::clamp(1.0f - std::pow(per_step, 1.0f / dt), 0.0f, 1.0f);
}

// Where a free fragment waits: far below the map, each slot on its own spot so parked fragments
// never share broadphase space.
btVector3 parking_spot(uint32_t slot) {
    // Spots lie 4 units apart, 256 to a row: slot 300 is column 44 of row 1, at x 100176 and z 4.
    const uint32_t column = slot % 256;
    const uint32_t row = slot / 256;
    return btVector3(100000.0f + static_cast<float>(column) * 4.0f, -100000.0f,
                     static_cast<float>(row) * 4.0f);
}

} // namespace

// [SECTION] Rigid bodies

void PhysicsInternals::register_rigid(RigidBody& r) {
    // A second call for the same component does nothing. Registering only takes a slot; the Bullet
    // body is made later by attach_pending_rigids, once a usable collider is there.
    if (r.slot_ >= 0 || !r.object()) {
        return;
    }
    uint32_t slot = 0;
    if (!free_rigids.empty()) {
        slot = free_rigids.back();
        free_rigids.pop_back();
    } else {
        slot = static_cast<uint32_t>(rigids.size());
        rigids.push_back(std::make_unique<Rigid>());
        rigid_generations.push_back(0);
        // The lists of slots grow with the slots, never when a body comes or goes.
        free_rigids.reserve(rigids.capacity());
        rigid_live.reserve(rigids.capacity());
    }
    Rigid& rec = *rigids[slot];
    rec.component = &r;
    rec.object = r.object();
    // The counter is kept outside the record, so it survives the reset in unregister_rigid and a
    // reused slot gets a new number: 1 for the first user, 2 for the next.
    rec.generation = ++rigid_generations[slot];
    rigid_live.push_back(slot);
    r.slot_ = static_cast<int>(slot);
}

void PhysicsInternals::unregister_rigid(RigidBody& r) {
    if (r.slot_ < 0) {
        return;
    }
    const uint32_t slot = static_cast<uint32_t>(r.slot_);
    // Detach while the record still knows its body: this takes the rigid body out of the world
    // and, with false, lets a solid collider go back to being fixed.
    detach_rigid(*rigids[slot], false);
    rigid_live.erase(std::find(rigid_live.begin(), rigid_live.end(), slot));
    Rigid& rec = *rigids[slot];
    // The record is destroyed and built again in place, so its address stays the same and the next
    // user of the slot inherits no velocity, body or warning flag.
    rec.~Rigid();
    new (&rec) Rigid();
    free_rigids.push_back(slot);
    r.slot_ = -1;
}

// Pairs each live record that has no body with the first collider on its object that is
// registered, solid and not a mover. A record that finds none is tried again on the next call, but
// warns only once until attach clears the flag.
void PhysicsInternals::attach_pending_rigids() {
    for (uint32_t ri : rigid_live) {
        Rigid& r = *rigids[ri];
        if (r.body != kNone) {
            continue;
        }
        Collider* found = nullptr;
        for (size_t i = 0; i < r.object->component_count() && !found; ++i) {
            auto* c = dynamic_cast<Collider*>(r.object->component(i));
            if (c && c->body_ >= 0 && !bodies[static_cast<uint32_t>(c->body_)]->trigger &&
                !bodies[static_cast<uint32_t>(c->body_)]->mover) {
                found = c;
            }
        }
        if (!found) {
            if (!r.warned) {
                log_warning("physics: " + r.component->describe() +
                            " has no enabled solid collider on its object; it stays where it is");
                r.warned = true;
            }
            continue;
        }
        attach(r, static_cast<uint32_t>(found->body_));
    }
}

void PhysicsInternals::attach(Rigid& r, uint32_t body_slot) {
    Body& b = *bodies[body_slot];
    // The rigid body takes over the collider's shape and place. With the fixed object left in the
    // world, the two would overlap and push against each other.
    if (b.in_sim) {
        world.removeCollisionObject(&b.co);
        b.in_sim = false;
    }
    b.rigid = static_cast<uint32_t>(r.component->slot_);
    r.body = body_slot;
    r.warned = false;
    // Mass 1 is only a starting value; configure sets the real mass and inertia before the body
    // enters the world.
    btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, b.shape);
    info.m_startWorldTransform = b.co.getWorldTransform();
    info.m_friction = 0.6f;
    r.rb.emplace(info);
    r.rb->setUserIndex(-1);
    configure(r);
    // Velocities saved by detach_rigid come back here, so a body that is detached and attached
    // again keeps moving.
    r.rb->setLinearVelocity(r.kept_linear);
    r.rb->setAngularVelocity(r.kept_angular);
}

void PhysicsInternals::configure(Rigid& r) {
    RigidBody& c = *r.component;
    btRigidBody& rb = *r.rb;
    // Serves both a new body and one already simulated. The body leaves the world while it
    // changes, because Bullet applies the collision filter and world gravity when a body is added.
    if (rb.isInWorld()) {
        world.removeRigidBody(&rb);
    }
    const float dt = Time::kFixedDelta;
    rb.setDamping(damping_for(c.drag(), dt), damping_for(c.angular_drag(), dt));
    if (c.is_kinematic()) {
        // Zero mass makes Bullet mark the body static, so the flags are set after it: kinematic
        // on, static off.
        rb.setMassProps(0.0f, btVector3(0, 0, 0));
        rb.setCollisionFlags((rb.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT) &
                             ~btCollisionObject::CF_STATIC_OBJECT);
        // Sleep is turned off, so a kinematic body stays active even when it stands still.
        rb.forceActivationState(DISABLE_DEACTIVATION);
    } else {
        // The floor keeps a mass of 0 from turning a dynamic body static.
        const float mass = std::max(c.mass(), 1e-4f);
        btVector3 inertia(0, 0, 0);
        rb.getCollisionShape()->calculateLocalInertia(mass, inertia);
        rb.setCollisionFlags(rb.getCollisionFlags() &
                             ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT));
        rb.setMassProps(mass, inertia);
        rb.updateInertiaTensor();
        // Forced, because a plain state change is ignored on a body that was kinematic and still
        // has deactivation disabled.
        rb.forceActivationState(ACTIVE_TAG);
        rb.setDeactivationTime(0.0f);
    }
    rb.setFlags(c.use_gravity() ? 0 : BT_DISABLE_WORLD_GRAVITY);
    world.addRigidBody(&rb, kGroupBody, kSolidMask);
    // The flag only stops the world from setting gravity on the body. A value left from when
    // gravity was on would still act, so it is cleared here.
    if (!c.use_gravity()) {
        rb.setGravity(btVector3(0, 0, 0));
    }
}

// Undoes attach and keeps the velocities for a later one. With `collider_going` set, the collider
// is not put back into the world as a fixed object.
void PhysicsInternals::detach_rigid(Rigid& r, bool collider_going) {
    if (r.rb) {
        r.kept_linear = r.rb->getLinearVelocity();
        r.kept_angular = r.rb->getAngularVelocity();
        world.removeRigidBody(&*r.rb);
        r.rb.reset();
    }
    if (r.body != kNone) {
        Body& b = *bodies[r.body];
        b.rigid = kNone;
        if (!collider_going && !b.trigger && !b.in_sim) {
            world.addCollisionObject(&b.co, kGroupFixed, kGroupBody | kGroupFragment);
            // Bullet skips a pair when both objects are inactive, so a fixed collider marked
            // asleep is not tested against sleeping bodies.
            b.co.setActivationState(ISLAND_SLEEPING);
            b.in_sim = true;
        }
    }
    r.body = kNone;
    r.teleported = false;
}

void PhysicsInternals::write_back(Rigid& r) {
    // Only awake dynamic bodies write to their object; kinematic ones are not read back, and
    // sleeping ones have not moved.
    if (!r.rb || r.component->is_kinematic() || !r.rb->isActive()) {
        return;
    }
    Body& b = *bodies[r.body];
    const btTransform& t = r.rb->getWorldTransform();
    const Quat q = from_bt(t.getRotation());
    const Vec3 p = from_bt(t.getOrigin());
    // The body sits at the shape's centre; the object's origin is that much behind it.
    const Vec3 offset = q * (b.collider->center() * b.built_scale);
    r.object->set_rotation(q);
    r.object->set_position(p - offset);
    apply_transform(b);
    queue(r.body);
}

btRigidBody* PhysicsInternals::rigid_of(const RigidBody& r) const {
    // Null both for an unregistered component and for one still waiting for a collider.
    if (r.slot_ < 0) {
        return nullptr;
    }
    Rigid& rec = *rigids[static_cast<uint32_t>(r.slot_)];
    return rec.rb ? &*rec.rb : nullptr;
}

// An attached kinematic body counts as awake, since its deactivation is disabled. Parked fragments
// do not count, as their simulation is disabled.
bool PhysicsInternals::anything_awake() const {
    for (uint32_t ri : rigid_live) {
        const Rigid& r = *rigids[ri];
        if (r.rb && r.rb->isActive()) {
            return true;
        }
    }
    if (fragments_alive > 0) {
        for (const FragmentSlot& f : fragment_slots) {
            if (f.rb->isActive()) {
                return true;
            }
        }
    }
    return false;
}

// [SECTION] Fragments

void PhysicsInternals::grow_fragments(size_t count) {
    // The cap applies to the total: with 4000 slots, a request for 2000 more adds 96.
    const size_t target = std::min(kMaxFragments, fragment_slots.size() + count);
    while (fragment_slots.size() < target) {
        const uint32_t slot = static_cast<uint32_t>(fragment_slots.size());
        FragmentSlot f;
        // Half extents of 1 let spawn_fragment use a fragment's half extents directly as the
        // scaling.
        f.shape = std::make_unique<btBoxShape>(btVector3(1.0f, 1.0f, 1.0f));
        btVector3 inertia(0, 0, 0);
        f.shape->calculateLocalInertia(1.0f, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, f.shape.get(), inertia);
        info.m_friction = 0.6f;
        info.m_restitution = 0.2f;
        info.m_linearDamping = 0.05f;
        info.m_angularDamping = 0.1f;
        f.rb = std::make_unique<btRigidBody>(info);
        f.rb->setUserIndex(-1);
        world.addRigidBody(f.rb.get(), kGroupFragment, kFragmentMask);
        fragment_slots.push_back(std::move(f));
        fragment_states.emplace_back();
        // New slots start above the generations of trimmed ones, so an old handle to the same
        // index cannot match a new fragment.
        fragment_states.back().generation = trimmed_generation;
        // Parking needs the slot in the list and its broadphase proxy, so it comes after both the
        // add to the world and the push.
        park(slot);
    }
    list_free_fragments();
}

// Handles hold slot indices, so slots are dropped only from the end: one live fragment in slot 9
// keeps slots 0 to 9. Returns the number of slots dropped, not bytes.
size_t PhysicsInternals::trim_fragments() {
    size_t dropped = 0;
    while (!fragment_slots.empty() && !fragment_states.back().alive) {
        world.removeRigidBody(fragment_slots.back().rb.get());
        // A slot trimmed at generation 5 raises this to 6; a slot grown later starts at 6 and its
        // first fragment gets 7.
        trimmed_generation = std::max(trimmed_generation, fragment_states.back().generation + 1);
        fragment_slots.pop_back();
        fragment_states.pop_back();
        ++dropped;
    }
    list_free_fragments();
    return dropped;
}

void PhysicsInternals::list_free_fragments() {
    // Free slots are taken from the back: keep the lowest slots first in line.
    free_fragments.clear();
    // Counts down to 0 without wrapping the unsigned index. With three slots and slot 1 alive, the
    // list becomes 2, 0, and slot 0 is taken first.
    for (uint32_t i = static_cast<uint32_t>(fragment_slots.size()); i-- > 0;) {
        if (!fragment_states[i].alive) {
            free_fragments.push_back(i);
        }
    }
}

// A free fragment's body stays in the world but is made inert, which spares adding and removing it
// for each spawn.
void PhysicsInternals::park(uint32_t slot) {
    btRigidBody& rb = *fragment_slots[slot].rb;
    rb.setLinearVelocity(btVector3(0, 0, 0));
    rb.setAngularVelocity(btVector3(0, 0, 0));
    rb.clearForces();
    const btTransform t(btQuaternion::getIdentity(), parking_spot(slot));
    rb.setWorldTransform(t);
    rb.setInterpolationWorldTransform(t);
    // Only a forced change leaves this state; an ordinary wake-up is ignored.
    rb.forceActivationState(DISABLE_SIMULATION);
    // With an empty group and mask the parked body is filtered out of new collision pairs.
    if (btBroadphaseProxy* proxy = rb.getBroadphaseHandle()) {
        proxy->m_collisionFilterGroup = 0;
        proxy->m_collisionFilterMask = 0;
    }
    // Moves the broadphase box now, so a query before the next step does not find the body at its
    // old place.
    world.updateSingleAabb(&rb);
}

void PhysicsInternals::age_fragments(float dt) {
    if (fragments_alive == 0) {
        return;
    }
    for (uint32_t i = 0; i < fragment_states.size(); ++i) {
        FragmentState& s = fragment_states[i];
        if (!s.alive) {
            continue;
        }
        s.age += dt;
        // A lifetime of zero or less ends on the first pass. The slot goes to the back of the free
        // list, so the next spawn takes it first.
        if (s.age >= s.lifetime) {
            s.alive = false;
            park(i);
            free_fragments.push_back(i);
            --fragments_alive;
        }
    }
}

// Copies the simulated poses into the states callers read. A dead fragment keeps its last pose
// there, so its parking spot never shows.
void PhysicsInternals::read_fragments() {
    if (fragments_alive == 0) {
        return;
    }
    for (uint32_t i = 0; i < fragment_states.size(); ++i) {
        FragmentState& s = fragment_states[i];
        if (!s.alive) {
            continue;
        }
        const btRigidBody& rb = *fragment_slots[i].rb;
        const btTransform& t = rb.getWorldTransform();
        s.position = from_bt(t.getOrigin());
        s.rotation = from_bt(t.getRotation());
        s.sleeping = !rb.isActive();
    }
}

size_t PhysicsWorld::on_low_memory() {
    // Live fragments are kept; only free slots at the end of the pool are given up.
    return in_->trim_fragments();
}

void PhysicsWorld::reserve_fragments(size_t count) {
    // `count` is a total, not an addition: with 40 slots, asking for 100 grows by 60, and asking
    // for 30 changes nothing.
    if (count > in_->fragment_slots.size()) {
        in_->grow_fragments(count - in_->fragment_slots.size());
    }
}

FragmentHandle PhysicsWorld::spawn_fragment(const FragmentDesc& desc) {
    PhysicsInternals& in = *in_;
    if (in.free_fragments.empty()) {
        if (in.fragment_slots.size() < kMaxFragments) {
            // Grows by half, but by at least 16: 0, 16, 32, 48, 72 and so on up to the cap.
            in.grow_fragments(std::max<size_t>(16, in.fragment_slots.size() / 2));
        } else {
            // Full: the fragment closest to the end of its life makes room.
            uint32_t oldest = 0;
            float best = -1e30f;
            for (uint32_t i = 0; i < in.fragment_states.size(); ++i) {
                const FragmentState& s = in.fragment_states[i];
                // This is the remaining life negated: age 2 of 10 gives -8 and age 4 of 5 gives
                // -1, so the second one goes.
                if (s.alive && s.age - s.lifetime > best) {
                    best = s.age - s.lifetime;
                    oldest = i;
                }
            }
            // Releasing puts the slot on the free list, so the list is not empty when its back is
            // read below.
            release_fragment({oldest, in.fragment_states[oldest].generation});
        }
    }
    const uint32_t slot = in.free_fragments.back();
    in.free_fragments.pop_back();
    FragmentSlot& f = in.fragment_slots[slot];
    btRigidBody& rb = *f.rb;

    const Vec3 half = glm::max(glm::abs(desc.half_extents), Vec3(0.01f));
    f.shape->setLocalScaling(to_bt(half));
    // A fifth of the thinnest half extent, at most 0.04: 0.01 gives a margin of 0.002, while 0.5
    // gives 0.04. A fixed margin could be thicker than a small fragment.
    f.shape->setMargin(std::min(0.04f, 0.2f * std::min({half.x, half.y, half.z})));
    const float mass = std::max(desc.mass, 1e-3f);
    btVector3 inertia(0, 0, 0);
    // Inertia depends on the scaled size, so it is worked out after the scaling and margin are
    // set.
    f.shape->calculateLocalInertia(mass, inertia);
    rb.setMassProps(mass, inertia);
    rb.updateInertiaTensor();

    const btTransform t(to_bt(glm::normalize(desc.rotation)), to_bt(desc.position));
    rb.setWorldTransform(t);
    // The interpolation transform and velocities are set along with the real ones, so nothing of
    // the parking spot or the previous fragment remains.
    rb.setInterpolationWorldTransform(t);
    rb.setLinearVelocity(to_bt(desc.velocity));
    rb.setAngularVelocity(to_bt(desc.angular_velocity));
    rb.setInterpolationLinearVelocity(to_bt(desc.velocity));
    rb.setInterpolationAngularVelocity(to_bt(desc.angular_velocity));
    rb.clearForces();
    rb.forceActivationState(ACTIVE_TAG);
    rb.setDeactivationTime(0.0f);
    // Restores the filter that park cleared. This comes before the box is updated, so pairs found
    // at the new place are judged by the fragment's real group and mask.
    if (btBroadphaseProxy* proxy = rb.getBroadphaseHandle()) {
        proxy->m_collisionFilterGroup = kGroupFragment;
        proxy->m_collisionFilterMask = kFragmentMask;
    }
    in.world.updateSingleAabb(&rb);

    FragmentState& s = in.fragment_states[slot];
    s.alive = true;
    s.sleeping = false;
    // The new generation makes every handle to the slot's earlier fragments stale.
    ++s.generation;
    s.position = desc.position;
    s.rotation = desc.rotation;
    s.half_extents = half;
    s.age = 0.0f;
    s.lifetime = desc.lifetime;
    s.color = desc.color;
    ++in.fragments_alive;
    return {slot, s.generation};
}

void PhysicsWorld::release_fragment(FragmentHandle h) {
    // A stale or already released handle does nothing, so a slot cannot enter the free list twice
    // or be counted down twice.
    if (!fragment_alive(h)) {
        return;
    }
    FragmentState& s = in_->fragment_states[h.slot];
    s.alive = false;
    in_->park(h.slot);
    in_->free_fragments.push_back(h.slot);
    --in_->fragments_alive;
}

bool PhysicsWorld::fragment_alive(FragmentHandle h) const {
    // The range check covers slots trimmed away, the alive flag covers freed ones, and the
    // generation covers reuse: a handle with generation 5 fails once the slot holds generation 6.
    return h.slot < in_->fragment_states.size() && in_->fragment_states[h.slot].alive &&
           in_->fragment_states[h.slot].generation == h.generation;
}

bool PhysicsWorld::fragment_state(FragmentHandle h, FragmentState& out) const {
    // On false, `out` is left untouched.
    if (!fragment_alive(h)) {
        return false;
    }
    out = in_->fragment_states[h.slot];
    return true;
}

const std::vector<FragmentState>& PhysicsWorld::fragments() const {
    // The list is indexed by slot and includes dead entries, so readers must check `alive`.
    // Growing or trimming the pool can invalidate references into it.
    return in_->fragment_states;
}

size_t PhysicsWorld::fragments_alive() const {
    return in_->fragments_alive;
}

size_t PhysicsWorld::fragment_capacity() const {
    // Counts live and free slots together.
    return in_->fragment_slots.size();
}

} // namespace engine
