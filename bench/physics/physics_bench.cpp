// Physics scenario benchmark: three bases of trigger structures, a walking capsule mover and stomp-like
// spheres, run through the engine and written directly against Bullet; both must count the same (within
// a few percent: the two capsule movers do not walk identically).
//
// Usage: bench_physics [--n N]... [--runs R] [--only basebreaker|direct-bullet]
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"

#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <BulletDynamics/Character/btKinematicCharacterController.h>
#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace {

using engine::Vec3;

constexpr int kFrames = 3000;
// Frames run before the clock starts on both sides: the first fixed step (frame 2) is where the
// engine finds the overlaps of the colliders set up before it, which the direct side does while
// adding its objects, before its clock starts. Timed: the steady frames after that.
constexpr int kUntimedFrames = 2;
constexpr int kTimedFrames = kFrames - kUntimedFrames;
constexpr float kFrameDt = 1.0f / 60.0f;
constexpr float kSpacing = 5.0f;
constexpr float kStructureSize = 2.0f;
constexpr double kWalkSpeed = 10.0;
constexpr int kSpawnEvery = 12;
constexpr int kSphereLife = 300;
constexpr float kSphereRadius = 8.0f;
constexpr float kCapsuleRadius = 0.5f;
constexpr float kCapsuleHeight = 2.0f;
constexpr float kStepHeight = 0.3f;
// The walker is pressed onto the ground a little every move, as gravity would.
constexpr float kSettle = 0.05f;

// [SECTION] Layout
// Shared by both peers

struct Structure {
    float hp = 0.0f;
    float max_hp = 0.0f;
    float regen = 0.0f;
    float phase = 0.0f;
    float freq = 0.0f;
};

Structure structure_values(int i) {
    Structure s;
    s.max_hp = 100.0f + float(i % 7) * 10.0f;
    s.hp = s.max_hp * 0.5f;
    s.regen = 1.0f + float(i % 5) * 0.5f;
    s.freq = 0.25f + float(i % 4) * 0.125f;
    return s;
}

struct Layout {
    std::vector<Vec3> structures;
    Vec3 corners[3];
    float side = 0.0f;
    Vec3 ground_center{0.0f};
    Vec3 ground_size{0.0f};

    // Where the walker is at frame f: A -> B -> C -> A along the triangle, at the walking speed.
    Vec3 walker_at(int frame) const {
        const double perimeter = 3.0 * side;
        double s = std::fmod(kWalkSpeed * double(frame) * double(kFrameDt), perimeter);
        const int leg = std::min(2, int(s / side));
        const double t = (s - double(leg) * side) / side;
        const Vec3 a = corners[leg];
        const Vec3 b = corners[(leg + 1) % 3];
        const Vec3 p = a + (b - a) * float(t);
        return Vec3(p.x, kCapsuleHeight * 0.5f, p.z);
    }
};

// Structures dealt round-robin to three bases; each base a square grid on a 5-unit spacing whose column
// and row origin is cols/2, so a row and a column pass through the base centre (the walker's corner);
// the bases on a triangle whose side is the base width + 40.
Layout make_layout(int n) {
    Layout l;
    const int per_base = (n + 2) / 3;
    const int cols = std::max(1, int(std::ceil(std::sqrt(double(per_base)))));
    const float width = float(cols) * kSpacing;
    l.side = width + 40.0f;
    l.corners[0] = Vec3(0.0f);
    l.corners[1] = Vec3(l.side, 0.0f, 0.0f);
    l.corners[2] = Vec3(l.side * 0.5f, 0.0f, l.side * std::sqrt(3.0f) * 0.5f);
    for (int i = 0; i < n; ++i) {
        const Vec3 base = l.corners[i % 3];
        const int j = i / 3;
        const float cx = float(j % cols - cols / 2) * kSpacing;
        const float cz = float(j / cols - cols / 2) * kSpacing;
        l.structures.push_back(base + Vec3(cx, kStructureSize * 0.5f, cz));
    }
    const float extent = l.side + width + 20.0f;
    l.ground_center = Vec3(l.side * 0.5f, -0.5f, l.side * 0.3f);
    l.ground_size = Vec3(extent * 1.5f, 1.0f, extent * 1.5f);
    return l;
}

struct Result {
    double us_per_frame = 0.0;
    long effect_entries = 0;
    long struct_entries = 0;
};

using Clock = std::chrono::steady_clock;

// [SECTION] Engine peer

long g_effect_entries = 0;
long g_struct_entries = 0;
// Layers tell the effect what it entered: only structures and the walker count.
constexpr int kLayerStructure = 1;
constexpr int kLayerWalker = 2;
constexpr int kLayerEffect = 3;

} // namespace

namespace bench_physics {

class BenchStructure : public engine::Component {
    BB_COMPONENT(BenchStructure)
public:
    void on_frame() override {
        const float dt = engine().time().delta;
        v.hp = std::min(v.hp + v.regen * dt, v.max_hp);
        v.phase += v.freq * dt;
        if (v.phase >= 1.0f) {
            v.phase -= 1.0f;
        }
    }
    void on_trigger_enter(engine::Collider& other) override {
        if (&other == walker) {
            ++g_struct_entries;
        }
    }
    Structure v;
    engine::Collider* walker = nullptr;
};

class BenchEffect : public engine::Component {
    BB_COMPONENT(BenchEffect)
public:
    void on_trigger_enter(engine::Collider& other) override {
        const int layer = other.object()->layer();
        if (layer == kLayerStructure || layer == kLayerWalker) {
            ++g_effect_entries;
        }
    }
};

class BenchDriver : public engine::Component {
    BB_COMPONENT(BenchDriver)
public:
    void on_frame() override {
        ++frame;
        const Vec3 to = layout->walker_at(frame) - walker->position();
        mover->move(Vec3(to.x, -kSettle, to.z));
        if (frame % kSpawnEvery == 0) {
            alive.push_back(
                {frame, engine().instantiate_at(effect, walker->position(), engine::Quat(1, 0, 0, 0))});
        }
        while (!alive.empty() && alive.front().first + kSphereLife <= frame) {
            engine().remove(alive.front().second);
            alive.pop_front();
        }
    }
    const Layout* layout = nullptr;
    engine::SceneObject* walker = nullptr;
    engine::CharacterController* mover = nullptr;
    engine::SceneObject* effect = nullptr;
    int frame = 0;
    std::deque<std::pair<int, engine::SceneObject*>> alive;
};

} // namespace bench_physics

namespace {

Result run_engine(const Layout& layout) {
    using namespace bench_physics;
    g_effect_entries = 0;
    g_struct_entries = 0;
    auto e = std::make_unique<engine::Engine>();
    engine::SceneObject* ground = e->create_object("Ground");
    ground->set_position(layout.ground_center);
    ground->add_component<engine::BoxCollider>()->set_size(layout.ground_size);

    engine::SceneObject* walker = e->create_object("Walker");
    walker->set_layer(kLayerWalker);
    walker->set_position(layout.walker_at(0));
    auto* capsule = walker->add_component<engine::CharacterController>();
    capsule->set_radius(kCapsuleRadius);
    capsule->set_height(kCapsuleHeight);
    capsule->set_step_offset(kStepHeight);

    for (size_t i = 0; i < layout.structures.size(); ++i) {
        engine::SceneObject* s = e->create_object("Structure");
        s->set_layer(kLayerStructure);
        s->set_position(layout.structures[i]);
        auto* box = s->add_component<engine::BoxCollider>();
        box->set_size(Vec3(kStructureSize));
        box->set_trigger(true);
        auto* logic = s->add_component<BenchStructure>();
        logic->v = structure_values(int(i));
        logic->walker = capsule;
    }

    engine::SceneObject* effect = e->create_template("Effect");
    effect->set_layer(kLayerEffect);
    auto* sphere = effect->add_component<engine::SphereCollider>();
    sphere->set_radius(kSphereRadius);
    sphere->set_trigger(true);
    effect->add_component<BenchEffect>();

    engine::SceneObject* director = e->create_object("Driver");
    auto* driver = director->add_component<BenchDriver>();
    driver->layout = &layout;
    driver->walker = walker;
    driver->mover = capsule;
    driver->effect = effect;

    auto t0 = Clock::now();
    for (int f = 0; f < kFrames; ++f) {
        if (f == kUntimedFrames) {
            t0 = Clock::now();
        }
        e->step(kFrameDt);
    }
    const auto t1 = Clock::now();
    Result r;
    r.us_per_frame = std::chrono::duration<double, std::micro>(t1 - t0).count() / kTimedFrames;
    r.effect_entries = g_effect_entries;
    r.struct_entries = g_struct_entries;
    return r;
}

// [SECTION] Direct peer
// Bullet as an expert would set it up for this job with no engine around it: one
// btCollisionWorld that refreshes only the bounds of the one object that moves (the walker; a sphere
// is placed before it goes in and stays), with forced updates off in case anything else steps it, the
// broadphase's tree of resting objects optimised once after the structures are in and not re-optimised
// every step, group masks so the broadphase only ever pairs a trigger with something it can report, a
// pair callback that keeps each trigger's candidates and the list of triggers that have any, and per
// candidate one flag for "touching at the last step". Resting objects sleep, so, as in Bullet's own
// dispatch, a pair is tested exactly only while one side is awake (the walker, or a sphere in its first
// step). The walker is Bullet's own btKinematicCharacterController.

enum Kind : int { kGround = 0, kStructure = 1, kWalker = 2, kSphere = 3 };
enum Group : int { kGroupGround = 1, kGroupStructure = 2, kGroupWalker = 4, kGroupSphere = 8 };

struct OverlapCallback : btCollisionWorld::ContactResultCallback {
    bool overlap = false;
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        overlap = overlap || cp.getDistance() < 0.0f;
        return 0.0f;
    }
};

struct Candidate {
    btCollisionObject* other = nullptr;
    bool touching = false;
};

struct TriggerState {
    btCollisionObject* object = nullptr;
    int kind = kStructure;
    int active_index = -1; // in TriggerPairs::active while it has candidates
    std::vector<Candidate> candidates;
};

// Fed by the broadphase as pairs appear and go: keeps the ghost object's pairs (for the character
// controller) and each trigger's candidates. A pair of two triggers (a sphere over a structure) is kept
// by the sphere.
struct TriggerPairs : btOverlappingPairCallback {
    std::vector<TriggerState*> active;

    static TriggerState* trigger_of(btCollisionObject* o) {
        return static_cast<TriggerState*>(o->getUserPointer());
    }
    static bool owner_first(btCollisionObject* a, btCollisionObject* b) {
        TriggerState* ta = trigger_of(a);
        TriggerState* tb = trigger_of(b);
        return ta && (!tb || ta->kind >= tb->kind);
    }

    btBroadphasePair* addOverlappingPair(btBroadphaseProxy* p0, btBroadphaseProxy* p1) override {
        auto* a = static_cast<btCollisionObject*>(p0->m_clientObject);
        auto* b = static_cast<btCollisionObject*>(p1->m_clientObject);
        if (btGhostObject* g = btGhostObject::upcast(a)) {
            g->addOverlappingObjectInternal(p1, p0);
        }
        if (btGhostObject* g = btGhostObject::upcast(b)) {
            g->addOverlappingObjectInternal(p0, p1);
        }
        if (!trigger_of(a) && !trigger_of(b)) {
            return nullptr;
        }
        const bool first = owner_first(a, b);
        TriggerState* t = trigger_of(first ? a : b);
        t->candidates.push_back({first ? b : a, false});
        if (t->active_index < 0) {
            t->active_index = int(active.size());
            active.push_back(t);
        }
        return nullptr;
    }

    void* removeOverlappingPair(btBroadphaseProxy* p0, btBroadphaseProxy* p1, btDispatcher* d) override {
        auto* a = static_cast<btCollisionObject*>(p0->m_clientObject);
        auto* b = static_cast<btCollisionObject*>(p1->m_clientObject);
        if (btGhostObject* g = btGhostObject::upcast(a)) {
            g->removeOverlappingObjectInternal(p1, d, p0);
        }
        if (btGhostObject* g = btGhostObject::upcast(b)) {
            g->removeOverlappingObjectInternal(p0, d, p1);
        }
        if (!trigger_of(a) && !trigger_of(b)) {
            return nullptr;
        }
        const bool first = owner_first(a, b);
        TriggerState* t = trigger_of(first ? a : b);
        btCollisionObject* other = first ? b : a;
        auto& c = t->candidates;
        for (size_t i = 0; i < c.size(); ++i) {
            if (c[i].other == other) {
                c[i] = c.back();
                c.pop_back();
                break;
            }
        }
        if (c.empty() && t->active_index >= 0) {
            TriggerState* moved = active.back();
            active[size_t(t->active_index)] = moved;
            moved->active_index = t->active_index;
            active.pop_back();
            t->active_index = -1;
        }
        return nullptr;
    }

    void removeOverlappingPairsContainingProxy(btBroadphaseProxy*, btDispatcher*) override {}
};

struct Sphere {
    btCollisionObject object;
    TriggerState trigger;
};

Result run_direct(const Layout& layout) {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    TriggerPairs trigger_pairs;
    broadphase.getOverlappingPairCache()->setInternalGhostPairCallback(&trigger_pairs);
    btCollisionWorld world(&dispatcher, &broadphase, &config);
    // Only what is awake moves; Bullet's default refreshes every object's bounds every step.
    world.setForceUpdateAllAabbs(false);

    const Vec3 g = layout.ground_size * 0.5f;
    btBoxShape ground_shape(btVector3(g.x, g.y, g.z));
    btBoxShape structure_shape(
        btVector3(kStructureSize * 0.5f, kStructureSize * 0.5f, kStructureSize * 0.5f));
    // Bullet's character controller turns its shape from the z axis to `up`: a z-axis capsule stands
    // upright, where the default y-axis one would walk lying on its side.
    btCapsuleShapeZ walker_shape(kCapsuleRadius, kCapsuleHeight - 2.0f * kCapsuleRadius);
    btSphereShape sphere_shape(kSphereRadius);

    auto place = [](btCollisionObject& o, const Vec3& p) {
        o.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
    };

    btCollisionObject ground;
    ground.setCollisionShape(&ground_shape);
    ground.setUserIndex(kGround);
    place(ground, layout.ground_center);
    world.addCollisionObject(&ground, kGroupGround, kGroupWalker);
    ground.setActivationState(ISLAND_SLEEPING);

    btPairCachingGhostObject walker;
    walker.setCollisionShape(&walker_shape);
    walker.setUserIndex(kWalker);
    walker.setCollisionFlags(btCollisionObject::CF_CHARACTER_OBJECT);
    walker.setActivationState(DISABLE_DEACTIVATION);
    place(walker, layout.walker_at(0));
    world.addCollisionObject(&walker, kGroupWalker, kGroupGround | kGroupStructure | kGroupSphere);
    btKinematicCharacterController mover(&walker, &walker_shape, kStepHeight, btVector3(0.0f, 1.0f, 0.0f));

    std::vector<std::unique_ptr<btCollisionObject>> structures;
    std::vector<TriggerState> structure_triggers(layout.structures.size());
    std::vector<Structure> logic;
    for (size_t i = 0; i < layout.structures.size(); ++i) {
        auto o = std::make_unique<btCollisionObject>();
        o->setCollisionShape(&structure_shape);
        o->setUserIndex(kStructure);
        o->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
        structure_triggers[i].object = o.get();
        structure_triggers[i].kind = kStructure;
        o->setUserPointer(&structure_triggers[i]);
        place(*o, layout.structures[i]);
        world.addCollisionObject(o.get(), kGroupStructure, kGroupWalker | kGroupSphere);
        o->setActivationState(ISLAND_SLEEPING);
        structures.push_back(std::move(o));
        logic.push_back(structure_values(int(i)));
    }
    // The resting objects' tree, built once; afterwards one incremental pass per step.
    broadphase.optimize();
    broadphase.m_fupdates = 0;

    long effect_entries = 0;
    long struct_entries = 0;
    // Spheres still waiting for their first step; after it they sleep like everything that stays put.
    std::vector<btCollisionObject*> fresh;
    auto physics_step = [&]() {
        // Only the walker moves. updateAabbs() would visit all N objects to find that out, even
        // with forced updates off; an expert who knows what moves refreshes just that.
        world.updateSingleAabb(&walker);
        world.computeOverlappingPairs();
        for (TriggerState* t : trigger_pairs.active) {
            for (Candidate& c : t->candidates) {
                bool overlap = c.touching;
                // Bullet's own rule: two resting objects are not tested again.
                if (t->object->isActive() || c.other->isActive()) {
                    OverlapCallback cb;
                    world.contactPairTest(t->object, c.other, cb);
                    overlap = cb.overlap;
                }
                if (overlap && !c.touching) {
                    const int other = c.other->getUserIndex();
                    if (t->kind == kSphere && (other == kStructure || other == kWalker)) {
                        ++effect_entries;
                    } else if (t->kind == kStructure && other == kWalker) {
                        ++struct_entries;
                    }
                }
                c.touching = overlap;
            }
        }
        for (btCollisionObject* o : fresh) {
            o->setActivationState(ISLAND_SLEEPING);
        }
        fresh.clear();
    };

    std::deque<std::pair<int, std::unique_ptr<Sphere>>> spheres;
    // The engine's fixed-step clock, reproduced: float frame time into a double accumulator.
    double accumulator = 0.0;
    auto t0 = Clock::now();
    for (int frame = 1; frame <= kFrames; ++frame) {
        if (frame == kUntimedFrames + 1) {
            t0 = Clock::now();
        }
        accumulator += double(kFrameDt);
        while (accumulator + 1e-7 >= double(engine::Time::kFixedDelta)) {
            accumulator -= double(engine::Time::kFixedDelta);
            physics_step();
        }
        for (Structure& s : logic) {
            s.hp = std::min(s.hp + s.regen * kFrameDt, s.max_hp);
            s.phase += s.freq * kFrameDt;
            if (s.phase >= 1.0f) {
                s.phase -= 1.0f;
            }
        }
        const btVector3 at = walker.getWorldTransform().getOrigin();
        const Vec3 target = layout.walker_at(frame);
        mover.setWalkDirection(btVector3(target.x - at.x(), 0.0f, target.z - at.z()));
        mover.preStep(&world);
        mover.playerStep(&world, kFrameDt);
        if (frame % kSpawnEvery == 0) {
            auto s = std::make_unique<Sphere>();
            btCollisionObject& o = s->object;
            o.setCollisionShape(&sphere_shape);
            o.setUserIndex(kSphere);
            o.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                                btCollisionObject::CF_NO_CONTACT_RESPONSE);
            s->trigger.object = &o;
            s->trigger.kind = kSphere;
            o.setUserPointer(&s->trigger);
            o.setWorldTransform(
                btTransform(btQuaternion::getIdentity(), walker.getWorldTransform().getOrigin()));
            world.addCollisionObject(&o, kGroupSphere, kGroupStructure | kGroupWalker);
            fresh.push_back(&o);
            spheres.emplace_back(frame, std::move(s));
        }
        while (!spheres.empty() && spheres.front().first + kSphereLife <= frame) {
            world.removeCollisionObject(&spheres.front().second->object);
            spheres.pop_front();
        }
    }
    const auto t1 = Clock::now();

    for (auto& [f, s] : spheres) {
        world.removeCollisionObject(&s->object);
    }
    for (auto& o : structures) {
        world.removeCollisionObject(o.get());
    }
    world.removeCollisionObject(&walker);
    world.removeCollisionObject(&ground);

    Result r;
    r.us_per_frame = std::chrono::duration<double, std::micro>(t1 - t0).count() / kTimedFrames;
    r.effect_entries = effect_entries;
    r.struct_entries = struct_entries;
    return r;
}

// The median time of a peer's runs; the counts must not change from one run to the next.
Result median(const std::vector<Result>& results, bool& stable) {
    for (const Result& r : results) {
        stable = stable && r.effect_entries == results[0].effect_entries &&
                 r.struct_entries == results[0].struct_entries;
    }
    std::vector<double> times;
    for (const Result& r : results) {
        times.push_back(r.us_per_frame);
    }
    std::sort(times.begin(), times.end());
    Result out = results[0];
    out.us_per_frame = times[times.size() / 2];
    return out;
}

// The reference workload's counts (effect entries, structure entries) at the standard sizes; the two
// movers and fixed steps differ slightly, so each peer should come within 5 % of them.
struct Reference {
    int n;
    long effect_entries;
    long struct_entries;
};
constexpr Reference kReference[] = {{250, 1658, 49}, {1000, 2062, 64}, {4000, 2526, 82}, {16000, 2506, 91}};

bool near_reference(int n, const Result& r) {
    auto near = [](long got, long want) { return std::abs(double(got - want)) <= 0.05 * double(want); };
    for (const Reference& ref : kReference) {
        if (ref.n == n) {
            return near(r.effect_entries, ref.effect_entries) && near(r.struct_entries, ref.struct_entries);
        }
    }
    return true;
}

void print(const char* peer, int n, const Result& r) {
    std::printf("RESULT peer=%s N=%d K=%d us_per_frame=%.2f effect_entries=%ld struct_entries=%ld\n", peer, n,
                kFrames, r.us_per_frame, r.effect_entries, r.struct_entries);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    std::vector<int> sizes;
    int runs = 3;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--n") == 0 && i + 1 < argc) {
            sizes.push_back(std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) {
            // For profiling one side; no ratio then.
            only = argv[++i];
        } else {
            std::fprintf(stderr, "usage: %s [--n N]... [--runs R] [--only basebreaker|direct-bullet]\n",
                         argv[0]);
            return 2;
        }
    }
    if (sizes.empty()) {
        sizes = {250, 1000, 4000, 16000};
    }
    engine::set_log_to_stderr(false);

    bool ok = true;
    std::vector<std::pair<int, double>> ratios;
    for (int n : sizes) {
        const Layout layout = make_layout(n);
        bool stable = true;
        if (!only.empty()) {
            std::vector<Result> results;
            for (int i = 0; i < runs; ++i) {
                results.push_back(only == "basebreaker" ? run_engine(layout) : run_direct(layout));
            }
            print(only.c_str(), n, median(results, stable));
            continue;
        }
        // Interleaved, so a burst of load from elsewhere on the machine falls on both peers alike.
        std::vector<Result> ours_runs;
        std::vector<Result> direct_runs;
        for (int i = 0; i < runs; ++i) {
            ours_runs.push_back(run_engine(layout));
            direct_runs.push_back(run_direct(layout));
        }
        const Result ours = median(ours_runs, stable);
        print("basebreaker", n, ours);
        const Result direct = median(direct_runs, stable);
        print("direct-bullet", n, direct);
        const double ratio = ours.us_per_frame / direct.us_per_frame;
        std::printf("RATIO N=%d basebreaker/direct-bullet=%.2f\n", n, ratio);
        ratios.emplace_back(n, ours.us_per_frame);
        if (!stable) {
            std::fprintf(stderr, "N=%d: counts changed between runs\n", n);
            ok = false;
        }
        // Reported, not fatal: a mover that walks a little differently shifts a few grazing entries.
        for (const auto& [peer, r] : {std::pair{"basebreaker", ours}, std::pair{"direct-bullet", direct}}) {
            std::printf("COUNTS peer=%s N=%d near_reference=%s\n", peer, n,
                        near_reference(n, r) ? "yes" : "no");
        }
    }
    if (ratios.size() > 1) {
        // Cost growth against N log N between the smallest and the largest N.
        const auto [n0, t0] = ratios.front();
        const auto [n1, t1] = ratios.back();
        const double nlogn = (double(n1) * std::log(double(n1))) / (double(n0) * std::log(double(n0)));
        std::printf("GROWTH peer=basebreaker N=%d..%d cost_x=%.2f nlogn_x=%.2f\n", n0, n1, t1 / t0, nlogn);
    }
    return ok ? 0 : 1;
}
