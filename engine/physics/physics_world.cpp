// PhysicsWorld: collider registration, the fixed step, trigger overlap bookkeeping and event dispatch.
//
// [SECTION] index
//   Setup          the Bullet objects and the system's public entry points
//   Colliders      registration, shapes, transforms
//   Step           what one fixed step does, in order
//   Pairs          touching pairs and their events
#include "engine/physics/physics_local.h"

#include "engine/core/log.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Leaves of moving colliders are kept this much larger than the shape, so small moves do not
// touch the tree.
constexpr float kTreeMargin = 0.1f;
// The smallest extent a shape is built with; zero or negative sizes in data would break Bullet.
constexpr float kMinExtent = 1e-3f;

bool aabbs_overlap(const Body& a, const Body& b) {
    return a.aabb_min.x() <= b.aabb_max.x() && b.aabb_min.x() <= a.aabb_max.x() &&
           a.aabb_min.y() <= b.aabb_max.y() && b.aabb_min.y() <= a.aabb_max.y() &&
           a.aabb_min.z() <= b.aabb_max.z() && b.aabb_min.z() <= a.aabb_max.z();
}

// Records whether any contact point is a real overlap; touching surfaces do not count.
struct OverlapCallback : btCollisionWorld::ContactResultCallback {
    bool overlap = false;
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        if (cp.getDistance() < 0.0f) {
            overlap = true;
        }
        return 0.0f;
    }
};

} // namespace

// [SECTION] Setup

namespace {

// Candidates a moving collider's list holds before it grows.
constexpr size_t kNearRoom = 128;

} // namespace

PhysicsInternals::PhysicsInternals(Engine& e)
    : engine(e), dispatcher(&config), world(&dispatcher, &broadphase, &solver, &config) {
    world.setGravity(btVector3(0.0f, -9.81f, 0.0f));
    // Fixed colliders sleep in the dynamics world; only what moves needs its bounds refreshed.
    world.setForceUpdateAllAabbs(false);
    engine.set_transform_watcher(this);
    query_object.setCollisionShape(&query_sphere);
    // Room for a busy fight from the start, so play does not grow these a step at a time; past
    // this they grow as vectors do and stay at their largest.
    constexpr size_t kPairRoom = 1024;
    constexpr size_t kListRoom = 256;
    pairs.reserve(kPairRoom);
    events.reserve(kListRoom);
    sending.reserve(kListRoom);
    candidates.reserve(kListRoom);
    queued.reserve(kListRoom);
    scratch.reserve(kListRoom);
    ray_scratch.reserve(kListRoom);
    ray_hits.reserve(kListRoom);
    // Lists for this many colliders moving at once, made now so that a new mover takes one.
    near_caches.resize(kListRoom / 4);
    free_near.reserve(near_caches.capacity());
    for (uint32_t i = static_cast<uint32_t>(near_caches.size()); i-- > 0;) {
        near_caches[i].slots.reserve(kNearRoom);
        free_near.push_back(i);
    }
}

PhysicsInternals::~PhysicsInternals() {
    engine.set_transform_watcher(nullptr);
    // The world touches its objects when it goes, and they are members declared after it.
    for (auto& r : rigids) {
        if (r->rb) {
            world.removeRigidBody(&*r->rb);
        }
    }
    for (auto& f : fragment_slots) {
        world.removeRigidBody(f.rb.get());
    }
    for (auto& b : bodies) {
        if (!b->collider) {
            continue;
        }
        if (b->in_sim) {
            world.removeCollisionObject(&b->co);
        }
        if (b->collider) {
            b->collider->body_ = -1;
        }
        b->object->set_watch_slot(SceneObject::kNotWatched);
    }
    for (auto& r : rigids) {
        if (r->component) {
            r->component->slot_ = -1;
        }
    }
}

PhysicsWorld::PhysicsWorld(Engine& engine)
    : engine_(engine), in_(std::make_unique<PhysicsInternals>(engine)) {}

PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::on_fixed_step(float dt) {
    in_->fixed_step(dt);
}

void PhysicsWorld::on_object_removed(SceneObject& obj) {
    // Removal disables the components first; this catches any the engine could not disable.
    for (size_t i = 0; i < obj.component_count(); ++i) {
        Component* c = obj.component(i);
        if (auto* col = dynamic_cast<Collider*>(c)) {
            in_->unregister_collider(*col);
        } else if (auto* rb = dynamic_cast<RigidBody*>(c)) {
            in_->unregister_rigid(*rb);
        }
    }
}

void PhysicsWorld::on_scene_loaded() {
    for (uint32_t i = 0; i < in_->fragment_states.size(); ++i) {
        if (in_->fragment_states[i].alive) {
            release_fragment({i, in_->fragment_states[i].generation});
        }
    }
}

void PhysicsWorld::sync_transforms() {
    in_->apply_queued_transforms();
}

Vec3 PhysicsWorld::gravity() const {
    return from_bt(in_->world.getGravity());
}

void PhysicsWorld::set_gravity(const Vec3& g) {
    in_->world.setGravity(to_bt(g));
}

PhysicsStats PhysicsWorld::stats() const {
    PhysicsStats s;
    s.colliders = in_->live.size();
    s.touching_pairs = in_->touching;
    s.pair_tests = in_->pair_tests;
    for (uint32_t r : in_->rigid_live) {
        if (in_->rigids[r]->rb) {
            ++s.rigid_bodies;
        }
    }
    s.fragments_alive = in_->fragments_alive;
    s.fragment_capacity = in_->fragment_slots.size();
    s.steps = in_->step;
    s.simulated_steps = in_->simulated_steps;
    return s;
}

// [SECTION] Colliders

void PhysicsInternals::register_collider(Collider& c) {
    SceneObject* obj = c.object();
    if (c.body_ >= 0 || !obj) {
        return;
    }
    uint32_t slot = 0;
    if (!free_bodies.empty()) {
        slot = free_bodies.back();
        free_bodies.pop_back();
    } else {
        slot = static_cast<uint32_t>(bodies.size());
        bodies.push_back(std::make_unique<Body>());
        body_generations.push_back(0);
        free_bodies.reserve(bodies.capacity());
    }
    Body& b = *bodies[slot];
    b.collider = &c;
    b.object = obj;
    b.seq = next_seq++;
    b.generation = ++body_generations[slot];
    b.mover = dynamic_cast<CharacterController*>(&c) != nullptr;
    b.trigger = c.is_trigger() && !b.mover;
    b.co.setUserIndex(static_cast<int>(slot));
    b.co.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                           (b.trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0));
    build_shape(b);
    const btTransform t = body_transform(b);
    b.co.setWorldTransform(t);
    b.co.getCollisionShape()->getAabb(t, b.aabb_min, b.aabb_max);
    insert_leaf(b, slot);
    if (!b.trigger) {
        world.addCollisionObject(&b.co, kGroupFixed, kGroupBody | kGroupFragment);
        b.co.setActivationState(ISLAND_SLEEPING);
        b.in_sim = true;
    }
    b.synced_version = obj->transform_version();
    b.next_on_object = obj->watch_slot();
    obj->set_watch_slot(slot);
    b.live_index = static_cast<uint32_t>(live.size());
    live.push_back(slot);
    c.body_ = static_cast<int>(slot);
    queue(slot);
}

void PhysicsInternals::unregister_collider(Collider& c) {
    if (c.body_ < 0) {
        return;
    }
    const uint32_t slot = static_cast<uint32_t>(c.body_);
    Body& b = *bodies[slot];
    // Ends every overlap without a word to either side.
    while (b.first_pair != kNone) {
        unlink(b.first_pair);
    }
    if (b.rigid != kNone) {
        detach_rigid(*rigids[b.rigid], true);
    }
    if (b.in_sim) {
        world.removeCollisionObject(&b.co);
    }
    tree_of(b).remove(b.leaf);
    tree_changed(b);
    // Out of the object's chain of bodies.
    if (b.object->watch_slot() == slot) {
        b.object->set_watch_slot(b.next_on_object);
    } else {
        for (uint32_t s = b.object->watch_slot(); s != kNone; s = bodies[s]->next_on_object) {
            if (bodies[s]->next_on_object == slot) {
                bodies[s]->next_on_object = b.next_on_object;
                break;
            }
        }
    }
    const uint32_t last = live.back();
    live[b.live_index] = last;
    bodies[last]->live_index = b.live_index;
    live.pop_back();
    if (b.near != kNone) {
        free_near.push_back(b.near);
    }
    // A fresh body in the same storage, for the next collider to take.
    b.~Body();
    new (&b) Body();
    free_bodies.push_back(slot);
    c.body_ = -1;
}

void PhysicsInternals::rebuild_collider(Collider& c) {
    if (c.body_ < 0) {
        return;
    }
    const uint32_t slot = static_cast<uint32_t>(c.body_);
    Body& b = *bodies[slot];
    const bool trigger = c.is_trigger() && !b.mover;
    if (trigger != b.trigger) {
        // Solid and trigger colliders live in different places; re-registering is simplest.
        unregister_collider(c);
        register_collider(c);
        return;
    }
    if (b.rigid != kNone) {
        // It attaches again, with the new shape, at the next step.
        detach_rigid(*rigids[b.rigid], false);
    }
    if (b.in_sim) {
        world.removeCollisionObject(&b.co);
    }
    build_shape(b);
    if (b.in_sim) {
        world.addCollisionObject(&b.co, kGroupFixed, kGroupBody | kGroupFragment);
        b.co.setActivationState(ISLAND_SLEEPING);
    }
    apply_transform(b);
    queue(slot);
}

void PhysicsInternals::build_shape(Body& b) {
    const Vec3 s = glm::abs(b.object->lossy_scale());
    b.built_scale = s;
    if (auto* box = dynamic_cast<BoxCollider*>(b.collider)) {
        const Vec3 half = glm::max(glm::abs(box->size()) * 0.5f * s, Vec3(kMinExtent));
        auto& bs = b.shape_store.emplace<btBoxShape>(to_bt(half));
        bs.setMargin(std::min(0.04f, 0.2f * std::min({half.x, half.y, half.z})));
        b.shape = &bs;
    } else if (auto* sphere = dynamic_cast<SphereCollider*>(b.collider)) {
        const float r = std::max(std::abs(sphere->radius()) * std::max({s.x, s.y, s.z}), kMinExtent);
        b.shape = &b.shape_store.emplace<btSphereShape>(r);
    } else {
        float radius = 0.5f;
        float height = 2.0f;
        if (auto* cap = dynamic_cast<CapsuleCollider*>(b.collider)) {
            radius = cap->radius();
            height = cap->height();
        } else if (auto* cc = dynamic_cast<CharacterController*>(b.collider)) {
            radius = cc->radius();
            height = cc->height();
        }
        const float r = std::max(std::abs(radius) * std::max(s.x, s.z), kMinExtent);
        const float cylinder = std::max(std::abs(height) * s.y - 2.0f * r, 0.0f);
        b.shape = &b.shape_store.emplace<btCapsuleShape>(r, cylinder);
    }
    b.co.setCollisionShape(b.shape);
}

btTransform PhysicsInternals::body_transform(const Body& b) const {
    const SceneObject& o = *b.object;
    const Vec3 p = Vec3(o.world_matrix() * Vec4(b.collider->center(), 1.0f));
    // The mover's capsule stays upright whatever way its object faces.
    const Quat q = b.mover ? Quat(1.0f, 0.0f, 0.0f, 0.0f) : o.rotation();
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z) || !std::isfinite(q.w) ||
        !std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z)) {
        // Bounds made of NaN would poison the tree for every collider: keep the last good place.
        log_warning("physics: " + b.collider->describe() +
                    " is at a non-finite position; it stays where it was");
        return b.co.getWorldTransform();
    }
    return btTransform(to_bt(q), to_bt(p));
}

void PhysicsInternals::apply_transform(Body& b) {
    const Vec3 s = glm::abs(b.object->lossy_scale());
    if (s != b.built_scale) {
        if (b.rigid != kNone) {
            detach_rigid(*rigids[b.rigid], false);
        }
        if (b.in_sim) {
            world.removeCollisionObject(&b.co);
        }
        build_shape(b);
        if (b.in_sim) {
            world.addCollisionObject(&b.co, kGroupFixed, kGroupBody | kGroupFragment);
            b.co.setActivationState(ISLAND_SLEEPING);
        }
    }
    const btTransform t = body_transform(b);
    b.co.setWorldTransform(t);
    b.co.getCollisionShape()->getAabb(t, b.aabb_min, b.aabb_max);
    btDbvtVolume volume = btDbvtVolume::FromMM(b.aabb_min, b.aabb_max);
    if (tree_of(b).update(b.leaf, volume, kTreeMargin)) {
        tree_changed(b);
    }
    if (b.in_sim) {
        world.updateSingleAabb(&b.co);
    }
    b.synced_version = b.object->transform_version();
}

void PhysicsInternals::insert_leaf(Body& b, uint32_t slot) {
    b.leaf = tree_of(b).insert(btDbvtVolume::FromMM(b.aabb_min, b.aabb_max), nullptr);
    b.leaf->dataAsInt = static_cast<int>(slot);
    tree_changed(b);
    ++(b.trigger ? trigger_inserts : solid_inserts);
}

void PhysicsInternals::rebuild_grown_trees() {
    // Leaves inserted one at a time in the order a level lists them (rows of a grid) make a tree
    // over a hundred levels deep, which the incremental passes barely mend. Built whole again once a
    // quarter of its leaves came in since the last build: amortised, a constant share per insert.
    constexpr size_t kMinInserts = 64;
    auto rebuild = [](btDbvt& tree, size_t& inserts) {
        if (inserts >= kMinInserts && inserts * 4 >= static_cast<size_t>(tree.m_leaves)) {
            // Bullet's default finishes groups of up to 128 leaves bottom-up, which is cubic in
            // the group; splitting down to pairs is as good a tree and far quicker.
            tree.optimizeTopDown(2);
            inserts = 0;
        }
    };
    rebuild(solid_tree, solid_inserts);
    rebuild(trigger_tree, trigger_inserts);
}

void PhysicsInternals::queue(uint32_t slot) {
    Body& b = *bodies[slot];
    if (!b.queued) {
        b.queued = true;
        queued.push_back(slot);
    }
}

Bounds PhysicsInternals::bounds_of(uint32_t slot) const {
    const Body& b = *bodies[slot];
    return Bounds{from_bt(b.aabb_min), from_bt(b.aabb_max)};
}

// [SECTION] Step

void PhysicsInternals::fixed_step(float dt) {
    ++step;
    pair_tests = 0;
    apply_queued_transforms();
    attach_pending_rigids();
    for (uint32_t ri : rigid_live) {
        Rigid& r = *rigids[ri];
        if (!r.rb) {
            continue;
        }
        if (r.component->is_kinematic()) {
            // Moving the transform of a kinematic body is how it moves; Bullet derives its velocity.
            r.rb->setWorldTransform(bodies[r.body]->co.getWorldTransform());
        } else if (r.teleported) {
            const btTransform& t = bodies[r.body]->co.getWorldTransform();
            r.rb->setWorldTransform(t);
            r.rb->setInterpolationWorldTransform(t);
            r.rb->activate(true);
            world.updateSingleAabb(&*r.rb);
        }
        r.teleported = false;
    }
    age_fragments(dt);
    if (anything_awake()) {
        world.stepSimulation(dt, 0, dt);
        ++simulated_steps;
        for (uint32_t ri : rigid_live) {
            write_back(*rigids[ri]);
        }
        read_fragments();
    }
    test_pairs();
    dispatch_events();
    // A pass costs a walk down a tree that is mostly cold in the cache; one that nothing changed
    // in since the last pass is left as it is.
    if (solid_tree_changed) {
        solid_tree.optimizeIncremental(1);
        solid_tree_changed = false;
    }
    if (trigger_tree_changed) {
        trigger_tree.optimizeIncremental(1);
        trigger_tree_changed = false;
    }
}

void PhysicsInternals::transform_changed(SceneObject& obj) {
    for (uint32_t slot = obj.watch_slot(); slot != kNone; slot = bodies[slot]->next_on_object) {
        queue(slot);
    }
}

void PhysicsInternals::apply_queued_transforms() {
    for (size_t i = 0; i < queued.size(); ++i) {
        const uint32_t slot = queued[i];
        if (has_body(slot)) {
            resync(slot);
        }
    }
}

void PhysicsInternals::resync(uint32_t slot) {
    Body& b = *bodies[slot];
    if (b.object->transform_version() == b.synced_version) {
        return;
    }
    apply_transform(b);
    queue(slot);
    if (b.rigid != kNone) {
        // Someone moved a simulated object by hand: the body jumps there.
        rigids[b.rigid]->teleported = true;
    }
}

void PhysicsInternals::test_pairs() {
    rebuild_grown_trees();
    // Index loop: nothing registers during the tests, but the list is read while bodies change.
    for (size_t i = 0; i < queued.size(); ++i) {
        const uint32_t slot = queued[i];
        if (has_body(slot) && bodies[slot]->done_step != step) {
            test_body(slot);
        }
    }
    for (uint32_t slot : queued) {
        if (slot < bodies.size()) {
            bodies[slot]->queued = false;
        }
    }
    queued.clear();
}

void PhysicsInternals::test_body(uint32_t x) {
    Body& X = *bodies[x];
    const uint32_t my_stamp = ++stamp;
    for (uint32_t y : candidates_of(x)) {
        if (y == x) {
            continue;
        }
        Body& Y = *bodies[y];
        // Pairs whose other side moved too were settled when that side ran.
        if (Y.object == X.object || (!X.trigger && !Y.trigger) || Y.done_step == step) {
            continue;
        }
        const bool overlap = aabbs_overlap(X, Y) && shapes_overlap(X, Y);
        uint32_t pid = find_pair(x, y);
        if (overlap) {
            if (pid == kNone) {
                pid = link(x, y);
                push_event(x, y, true);
            }
            pairs[pid].stamp = my_stamp;
        } else if (pid != kNone) {
            unlink(pid);
            push_event(x, y, false);
        }
    }
    // Touching pairs the tree no longer offers have come apart.
    for (uint32_t pid = X.first_pair; pid != kNone;) {
        Pair& p = pairs[pid];
        const uint32_t next = p.next(x);
        const uint32_t other = p.other(x);
        if (p.stamp != my_stamp && bodies[other]->done_step != step) {
            unlink(pid);
            push_event(x, other, false);
        }
        pid = next;
    }
    X.done_step = step;
}

const std::vector<uint32_t>& PhysicsInternals::candidates_of(uint32_t x) {
    // Leaves a little farther than this are offered too; the exact bounds test below sorts them out.
    constexpr float kNearMargin = 1.0f;
    Body& X = *bodies[x];
    // Only pairs with a trigger in them are followed.
    const Trees which = X.trigger ? Trees::Both : Trees::Trigger;
    const bool moving = X.done_step != 0 && X.done_step + 1 == step;
    if (X.near != kNone && !moving) {
        // It rested for a while: the list goes back for the next collider that moves.
        free_near.push_back(X.near);
        X.near = kNone;
    }
    if (X.near == kNone && moving) {
        if (free_near.empty()) {
            free_near.push_back(static_cast<uint32_t>(near_caches.size()));
            near_caches.emplace_back().slots.reserve(kNearRoom);
            free_near.reserve(near_caches.capacity());
        }
        X.near = free_near.back();
        free_near.pop_back();
        near_caches[X.near].trigger_epoch = 0; // stale: made below
    }
    if (X.near == kNone) {
        candidates.clear();
        query_aabb(X.aabb_min, X.aabb_max, which, [this](uint32_t y) { candidates.push_back(y); });
        return candidates;
    }
    NearCache& c = near_caches[X.near];
    const bool inside = c.min.x() <= X.aabb_min.x() && c.min.y() <= X.aabb_min.y() &&
                        c.min.z() <= X.aabb_min.z() && X.aabb_max.x() <= c.max.x() &&
                        X.aabb_max.y() <= c.max.y() && X.aabb_max.z() <= c.max.z();
    const uint64_t solid = which == Trees::Both ? solid_epoch : 0;
    if (c.trigger_epoch != trigger_epoch || c.solid_epoch != solid || !inside) {
        const btVector3 margin(kNearMargin, kNearMargin, kNearMargin);
        c.min = X.aabb_min - margin;
        c.max = X.aabb_max + margin;
        c.trigger_epoch = trigger_epoch;
        c.solid_epoch = solid;
        c.slots.clear();
        query_aabb(c.min, c.max, which, [&c](uint32_t y) { c.slots.push_back(y); });
    }
    return c.slots;
}

bool PhysicsInternals::shapes_overlap(Body& a, Body& b) {
    ++pair_tests;
    OverlapCallback cb;
    world.contactPairTest(&a.co, &b.co, cb);
    return cb.overlap;
}

void PhysicsInternals::dispatch_events() {
    if (events.empty()) {
        return;
    }
    std::sort(events.begin(), events.end(), [](const TriggerEvent& l, const TriggerEvent& r) {
        if (l.enter != r.enter) {
            return !l.enter; // leaves first
        }
        if (l.first_seq != r.first_seq) {
            return l.first_seq < r.first_seq;
        }
        return l.second_seq < r.second_seq;
    });
    sending.swap(events);
    events.clear();
    auto alive = [this](uint32_t slot, uint32_t generation) {
        return has_body(slot) && bodies[slot]->generation == generation;
    };
    for (const TriggerEvent& e : sending) {
        // A handler may switch off or remove either side; each send checks both again.
        if (!alive(e.first, e.first_generation) || !alive(e.second, e.second_generation)) {
            continue;
        }
        engine.dispatch_trigger(*bodies[e.first]->object, *bodies[e.second]->collider, e.enter);
        if (!alive(e.first, e.first_generation) || !alive(e.second, e.second_generation)) {
            continue;
        }
        engine.dispatch_trigger(*bodies[e.second]->object, *bodies[e.first]->collider, e.enter);
    }
    sending.clear();
}

// [SECTION] Pairs

uint32_t PhysicsInternals::find_pair(uint32_t a, uint32_t b) const {
    const uint32_t self = bodies[a]->pair_count <= bodies[b]->pair_count ? a : b;
    const uint32_t other = self == a ? b : a;
    for (uint32_t pid = bodies[self]->first_pair; pid != kNone;) {
        const Pair& p = pairs[pid];
        if (p.other(self) == other) {
            return pid;
        }
        pid = p.a == self ? p.next_a : p.next_b;
    }
    return kNone;
}

uint32_t PhysicsInternals::link(uint32_t a, uint32_t b) {
    uint32_t pid = 0;
    if (!free_pairs.empty()) {
        pid = free_pairs.back();
        free_pairs.pop_back();
    } else {
        pid = static_cast<uint32_t>(pairs.size());
        pairs.emplace_back();
        // Every pair may come free at once: the free list grows here, never in unlink.
        free_pairs.reserve(pairs.capacity());
    }
    Pair& p = pairs[pid];
    p = Pair{};
    p.a = a;
    p.b = b;
    for (const uint32_t body : {a, b}) {
        Body& B = *bodies[body];
        p.next(body) = B.first_pair;
        if (B.first_pair != kNone) {
            pairs[B.first_pair].prev(body) = pid;
        }
        B.first_pair = pid;
        ++B.pair_count;
    }
    ++touching;
    return pid;
}

void PhysicsInternals::unlink(uint32_t pid) {
    detach(pairs[pid].a, pid);
    detach(pairs[pid].b, pid);
    pairs[pid] = Pair{};
    free_pairs.push_back(pid);
    --touching;
}

void PhysicsInternals::detach(uint32_t body, uint32_t pid) {
    Pair& p = pairs[pid];
    const uint32_t next = p.next(body);
    const uint32_t prev = p.prev(body);
    Body& B = *bodies[body];
    if (prev != kNone) {
        pairs[prev].next(body) = next;
    } else {
        B.first_pair = next;
    }
    if (next != kNone) {
        pairs[next].prev(body) = prev;
    }
    --B.pair_count;
}

void PhysicsInternals::push_event(uint32_t a, uint32_t b, bool enter) {
    const Body& A = *bodies[a];
    const Body& B = *bodies[b];
    const bool a_first = A.seq < B.seq;
    TriggerEvent e;
    e.first = a_first ? a : b;
    e.second = a_first ? b : a;
    e.first_generation = a_first ? A.generation : B.generation;
    e.second_generation = a_first ? B.generation : A.generation;
    e.first_seq = a_first ? A.seq : B.seq;
    e.second_seq = a_first ? B.seq : A.seq;
    e.enter = enter;
    events.push_back(e);
}

} // namespace engine
