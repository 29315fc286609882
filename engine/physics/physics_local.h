// Physics internals shared by the physics .cpp files: the Bullet objects behind colliders, rigid
// bodies and fragments, and the overlap bookkeeping. Nothing outside engine/physics includes this.
#pragma once

#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"

#include <BulletCollision/BroadphaseCollision/btDbvt.h>
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace engine {

inline btVector3 to_bt(const Vec3& v) {
    return btVector3(v.x, v.y, v.z);
}
inline Vec3 from_bt(const btVector3& v) {
    return Vec3(v.x(), v.y(), v.z());
}
inline btQuaternion to_bt(const Quat& q) {
    return btQuaternion(q.x, q.y, q.z, q.w);
}
inline Quat from_bt(const btQuaternion& q) {
    return Quat(q.w(), q.x(), q.y(), q.z());
}

constexpr uint32_t kNone = UINT32_MAX;

// Broadphase groups of the dynamics world. Fixed colliders never pair with each other there, and a
// parked fragment pairs with nothing.
enum : int {
    kGroupFixed = 1 << 0,
    kGroupBody = 1 << 1,
    kGroupFragment = 1 << 2,
};

// A registered collider, or a free slot when `collider` is null. Slots keep their storage when freed,
// so a collider registered later (a template copy) allocates nothing.
struct Body {
    Collider* collider = nullptr;
    SceneObject* object = nullptr;
    uint32_t seq = 0;        // registration order: the order events are sent in
    uint32_t generation = 0; // copy of the slot's generation when registered
    bool trigger = false;
    bool mover = false;
    bool in_sim = false;    // solid and not driven by a rigid body: a fixed object in the dynamics world
    bool queued = false;    // in the list whose pairs are re-tested at the next step
    uint32_t rigid = kNone; // the rigid body that drives this collider's object
    uint32_t next_on_object = kNone; // the object's next collider body (the object holds the first)
    uint32_t live_index = 0;
    uint32_t done_step = 0; // step whose pair tests covered this body
    uint32_t near = kNone;  // its NearCache, once it was tested in two steps running
    uint64_t synced_version = 0;
    Vec3 built_scale{1.0f};
    btVector3 aabb_min{0, 0, 0};
    btVector3 aabb_max{0, 0, 0};
    std::variant<std::monostate, btBoxShape, btSphereShape, btCapsuleShape> shape_store;
    btCollisionShape* shape = nullptr;
    btCollisionObject co;
    btDbvtNode* leaf = nullptr;
    // Touching pairs this body is part of, linked through the pairs themselves: a new pair never
    // allocates beyond the shared pool.
    uint32_t first_pair = kNone;
    uint32_t pair_count = 0;
};

// What a collider that moves every step found in the trees around it, in a box a little larger than
// its bounds: while it stays inside the box and neither tree changed, the next step reads this list
// instead of walking the trees again.
struct NearCache {
    btVector3 min{0, 0, 0};
    btVector3 max{0, 0, 0};
    // The trees' change counts when the list was made; a solid collider's list reads only the
    // trigger tree, so its own moves in the solid tree leave the list good.
    uint64_t trigger_epoch = 0;
    uint64_t solid_epoch = 0;
    std::vector<uint32_t> slots;
};

// An overlap that involves a trigger, in a doubly linked list of each of its two bodies.
struct Pair {
    uint32_t a = kNone;
    uint32_t b = kNone;
    uint32_t next_a = kNone;
    uint32_t prev_a = kNone;
    uint32_t next_b = kNone;
    uint32_t prev_b = kNone;
    uint32_t stamp = 0;
    uint32_t other(uint32_t body) const { return a == body ? b : a; }
    uint32_t& next(uint32_t body) { return a == body ? next_a : next_b; }
    uint32_t& prev(uint32_t body) { return a == body ? prev_a : prev_b; }
};

struct TriggerEvent {
    uint32_t first = 0; // the body registered first
    uint32_t second = 0;
    uint32_t first_generation = 0;
    uint32_t second_generation = 0;
    uint32_t first_seq = 0;
    uint32_t second_seq = 0;
    bool enter = false;
};

// A registered rigid body, or a free slot when `component` is null; its Bullet body is made in place.
struct Rigid {
    RigidBody* component = nullptr;
    SceneObject* object = nullptr;
    uint32_t generation = 0;
    uint32_t body = kNone; // collider body it is attached to, once resolved
    bool warned = false;
    bool teleported = false;
    std::optional<btRigidBody> rb;
    btVector3 kept_linear{0, 0, 0};
    btVector3 kept_angular{0, 0, 0};
};

struct FragmentSlot {
    std::unique_ptr<btBoxShape> shape; // a unit box scaled to the fragment's half extents
    std::unique_ptr<btRigidBody> rb;
};

// A convex sweep result for the capsule mover.
struct SweepHit {
    bool hit = false;
    float fraction = 1.0f;
    Vec3 normal{0.0f};
    Vec3 point{0.0f};
    uint32_t body = kNone;
};

struct PhysicsInternals final : TransformWatcher {
    explicit PhysicsInternals(Engine& e);
    ~PhysicsInternals() override;

    // A collider's object (or a parent) moved: its bodies are synced and re-tested at the next step.
    void transform_changed(SceneObject& obj) override;

    // [Colliders]
    bool has_body(uint32_t slot) const { return slot < bodies.size() && bodies[slot]->collider; }
    void register_collider(Collider& c);
    void unregister_collider(Collider& c);
    void rebuild_collider(Collider& c);
    void build_shape(Body& b);
    // Reads the object's transform into the body (shape, tree leaf, dynamics proxy).
    void apply_transform(Body& b);
    void queue(uint32_t slot);
    // Brings a body whose object moved since it was last synced up to date (queued for pair tests).
    void resync(uint32_t slot);
    Bounds bounds_of(uint32_t slot) const;

    // [Step]
    void fixed_step(float dt);
    void apply_queued_transforms();
    void test_pairs();
    void test_body(uint32_t slot);
    // The colliders whose tree leaves may meet the body's bounds (a superset for a cached mover).
    const std::vector<uint32_t>& candidates_of(uint32_t slot);
    bool shapes_overlap(Body& a, Body& b);
    void dispatch_events();

    // [Pairs]
    uint32_t find_pair(uint32_t a, uint32_t b) const;
    uint32_t link(uint32_t a, uint32_t b);
    void unlink(uint32_t pid);
    void detach(uint32_t body, uint32_t pid);
    void push_event(uint32_t a, uint32_t b, bool enter);

    // [Rigid bodies]
    void register_rigid(RigidBody& r);
    void unregister_rigid(RigidBody& r);
    void attach_pending_rigids();
    void attach(Rigid& r, uint32_t body_slot);
    // Takes the body out of the dynamics world; the collider goes back in as a fixed object unless it
    // is itself going away.
    void detach_rigid(Rigid& r, bool collider_going);
    void configure(Rigid& r);
    btTransform body_transform(const Body& b) const;
    void write_back(Rigid& r);
    btRigidBody* rigid_of(const RigidBody& r) const;
    bool anything_awake() const;

    // [Fragments]
    void grow_fragments(size_t count);
    // Frees the trailing slots no fragment uses; returns how many went.
    size_t trim_fragments();
    void list_free_fragments();
    void park(uint32_t slot);
    void age_fragments(float dt);
    void read_fragments();

    // [Queries]
    enum class Trees { Solid, Trigger, Both };
    template <class F> void query_aabb(const btVector3& mn, const btVector3& mx, Trees which, F&& fn) const;
    bool layer_ok(const Body& b, uint32_t mask, QueryTriggers triggers) const;
    SweepHit sweep(const btConvexShape& shape, const Vec3& from, const Vec3& to, const SceneObject* self,
                   float min_dot);
    // Collects the colliders whose bounds meet the box into `scratch`, in registration order, first
    // bringing any that moved since the last step up to date.
    void gather(const btVector3& mn, const btVector3& mx, Trees which);

    Engine& engine;
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher;
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world;

    // Registered colliders, solid and trigger apart: the mover's sweeps never look at triggers, and
    // a solid collider's pair tests look only at triggers.
    btDbvt solid_tree;
    btDbvt trigger_tree;
    mutable btAlignedObjectArray<const btDbvtNode*> stack;
    btDbvt& tree_of(const Body& b) { return b.trigger ? trigger_tree : solid_tree; }
    void insert_leaf(Body& b, uint32_t slot);
    bool solid_tree_changed = false;
    bool trigger_tree_changed = false;
    size_t solid_inserts = 0; // leaves inserted since the tree was last built whole
    size_t trigger_inserts = 0;
    void rebuild_grown_trees();
    // Count every change to each tree; a NearCache made at other counts is stale.
    uint64_t trigger_epoch = 1;
    uint64_t solid_epoch = 1;
    void tree_changed(const Body& b) {
        if (b.trigger) {
            trigger_tree_changed = true;
            ++trigger_epoch;
        } else {
            solid_tree_changed = true;
            ++solid_epoch;
        }
    }

    std::vector<std::unique_ptr<Body>> bodies;
    std::vector<uint32_t> body_generations;
    std::vector<uint32_t> free_bodies;
    std::vector<uint32_t> live;
    std::vector<uint32_t> queued;

    std::vector<Pair> pairs;
    std::vector<uint32_t> free_pairs;
    size_t touching = 0;
    std::vector<uint32_t> candidates;
    std::vector<NearCache> near_caches;
    std::vector<uint32_t> free_near;
    std::vector<TriggerEvent> events;
    std::vector<TriggerEvent> sending;

    std::vector<std::unique_ptr<Rigid>> rigids;
    std::vector<uint32_t> rigid_generations;
    std::vector<uint32_t> free_rigids;
    std::vector<uint32_t> rigid_live;

    std::vector<FragmentSlot> fragment_slots;
    std::vector<FragmentState> fragment_states;
    std::vector<uint32_t> free_fragments;
    size_t fragments_alive = 0;
    // Slots made after a trim start above every generation the trimmed ones reached, so a handle
    // to a trimmed slot never names its successor.
    uint32_t trimmed_generation = 0;

    mutable std::vector<uint32_t> scratch;     // candidates of the queries
    mutable std::vector<uint32_t> ray_scratch; // colliders a ray's bounds meet
    mutable std::vector<RaycastHit> ray_hits;  // raycast's, so a single ray allocates nothing
    mutable btSphereShape query_sphere{1.0f};
    mutable btCollisionObject query_object;

    uint32_t next_seq = 1;
    uint32_t step = 0;
    uint32_t stamp = 0;
    size_t pair_tests = 0;
    uint64_t simulated_steps = 0;
};

template <class F>
void PhysicsInternals::query_aabb(const btVector3& mn, const btVector3& mx, Trees which, F&& fn) const {
    struct Policy : btDbvt::ICollide {
        F* fn;
        void Process(const btDbvtNode* leaf) override { (*fn)(static_cast<uint32_t>(leaf->dataAsInt)); }
    };
    Policy policy;
    policy.fn = &fn;
    const btDbvtVolume volume = btDbvtVolume::FromMM(mn, mx);
    if (which != Trees::Trigger) {
        solid_tree.collideTVNoStackAlloc(solid_tree.m_root, volume, stack, policy);
    }
    if (which != Trees::Solid) {
        trigger_tree.collideTVNoStackAlloc(trigger_tree.m_root, volume, stack, policy);
    }
}

} // namespace engine
