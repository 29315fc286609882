// PhysicsWorld: the engine system behind colliders, trigger events, rigid bodies, fragments and queries.
#pragma once

#include "engine/core/engine.h"
#include "engine/core/types.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

class Collider;
class RigidBody;
class CharacterController;
struct PhysicsInternals;

// Layer masks select objects by SceneObject::layer(), bit (1 << layer).
constexpr uint32_t kAllLayers = 0xffffffffu;
constexpr uint32_t layer_bit(int layer) {
    return layer >= 0 && layer < 32 ? (1u << layer) : 0u;
}

// Whether a query sees trigger volumes.
enum class QueryTriggers { Ignore, Include };

struct RaycastHit {
    Collider* collider = nullptr;
    Vec3 point{0.0f};
    Vec3 normal{0.0f};
    float distance = 0.0f;
};

// One flying fragment: a box thrown by the fragmentation stand-in, returned to the pool when its
// lifetime ends.
struct FragmentDesc {
    Vec3 position{0.0f};
    Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    Vec3 half_extents{0.25f};
    Vec3 velocity{0.0f};
    Vec3 angular_velocity{0.0f};
    float mass = 1.0f;
    // Seconds of game time before it goes back to the pool.
    float lifetime = 5.0f;
    Color color{};
};
// Names a fragment; reads as gone once its slot was returned (and perhaps reused).
struct FragmentHandle {
    uint32_t slot = UINT32_MAX;
    uint32_t generation = 0;
    explicit operator bool() const { return slot != UINT32_MAX; }
};

// A pool slot as the renderer and the fragmentation stand-in read it after each fixed step.
struct FragmentState {
    bool alive = false;
    bool sleeping = false;
    uint32_t generation = 0;
    Vec3 position{0.0f};
    Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    Vec3 half_extents{0.0f};
    float age = 0.0f;
    float lifetime = 0.0f;
    Color color{};
};

// Counters for tests and benchmarks.
struct PhysicsStats {
    size_t colliders = 0;
    size_t touching_pairs = 0; // overlaps that involve a trigger, as of the last step
    size_t pair_tests = 0;     // exact shape tests run in the last step
    size_t rigid_bodies = 0;   // attached and simulated
    size_t fragments_alive = 0;
    size_t fragment_capacity = 0;
    uint64_t steps = 0;
    uint64_t simulated_steps = 0; // steps in which something was awake and the dynamics world ran
};

// Reached through engine.system<PhysicsWorld>(). Each fixed step (0.02 s of game time) it picks up
// moved, new and resized colliders, runs the dynamics for rigid bodies and fragments, writes the
// bodies back to their objects, finds which trigger overlaps began or ended and sends the events to
// the components of both objects: leaves first, then enters, each in the order the colliders were
// registered. Removing or deactivating an object ends its overlaps without a leave event.
// Queries see colliders where the last step left them, plus any registered since; one that moved a
// little since then (turned, nudged) is brought up to date when a query comes across it, and
// sync_transforms() catches up everything at once.
class PhysicsWorld final : public EngineSystem {
public:
    explicit PhysicsWorld(Engine& engine);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    void on_fixed_step(float dt) override;
    void on_object_removed(SceneObject& obj) override;
    void on_scene_loaded() override;
    // Gives back the free fragment slots at the end of the pool; the pool grows again when needed.
    size_t on_low_memory() override;

    // [Queries]
    // The nearest hit along the ray within `max_distance`; false when nothing is hit.
    bool raycast(const Vec3& origin, const Vec3& direction, float max_distance, RaycastHit& hit,
                 uint32_t layer_mask = kAllLayers, QueryTriggers triggers = QueryTriggers::Ignore) const;
    // Every collider the ray hits (one hit each), nearest first; returns the count.
    size_t raycast_all(const Vec3& origin, const Vec3& direction, float max_distance,
                       std::vector<RaycastHit>& hits, uint32_t layer_mask = kAllLayers,
                       QueryTriggers triggers = QueryTriggers::Ignore) const;
    // Colliders overlapping the sphere, in registration order; returns the count.
    size_t overlap_sphere(const Vec3& center, float radius, std::vector<Collider*>& out,
                          uint32_t layer_mask = kAllLayers,
                          QueryTriggers triggers = QueryTriggers::Include) const;
    // Brings moved colliders up to date for queries now instead of at the next step (no events).
    void sync_transforms();

    Vec3 gravity() const;
    void set_gravity(const Vec3& g);

    // [Fragments]
    // Grows the pool ahead of time so explosions later allocate nothing.
    void reserve_fragments(size_t count);
    // Throws a fragment; takes a free pool slot (growing the pool only when none is free).
    FragmentHandle spawn_fragment(const FragmentDesc& desc);
    // Returns it to the pool now; stale handles are ignored.
    void release_fragment(FragmentHandle h);
    bool fragment_alive(FragmentHandle h) const;
    // False for stale handles.
    bool fragment_state(FragmentHandle h, FragmentState& out) const;
    // Every pool slot; the live ones have `alive` set.
    const std::vector<FragmentState>& fragments() const;
    size_t fragments_alive() const;
    size_t fragment_capacity() const;

    PhysicsStats stats() const;

private:
    friend class Collider;
    friend class RigidBody;
    friend class CharacterController;

    Engine& engine_;
    std::unique_ptr<PhysicsInternals> in_;
};

} // namespace engine
