// Physics scenario benchmark: three bases of trigger structures, a walking capsule and stomp-like
// spheres, run through the engine and written directly against Bullet; both must count the same.
//
// Usage: bench_physics [--n N]... [--runs R] [--only basebreaker|direct-bullet]
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"

#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

using engine::Vec3;

constexpr int kFrames = 3000;
constexpr float kFrameDt = 1.0f / 60.0f;
constexpr float kSpacing = 5.0f;
constexpr float kStructureSize = 2.0f;
constexpr double kWalkSpeed = 10.0;
constexpr int kSpawnEvery = 12;
constexpr int kSphereLife = 300;
constexpr float kSphereRadius = 8.0f;
constexpr float kCapsuleRadius = 0.5f;
constexpr float kCapsuleHeight = 2.0f;

// [Layout] shared by both peers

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

// Structures dealt round-robin to three bases; each base a square grid on a 5-unit spacing, the bases
// on a triangle whose side is the base width + 40.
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
        const float cx = (float(j % cols) - float(cols - 1) * 0.5f) * kSpacing;
        const float cz = (float(j / cols) - float(cols - 1) * 0.5f) * kSpacing;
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

// [Engine peer]

long g_effect_entries = 0;
long g_struct_entries = 0;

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
    void on_trigger_enter(engine::Collider&) override { ++g_effect_entries; }
};

class BenchDriver : public engine::Component {
    BB_COMPONENT(BenchDriver)
public:
    void on_frame() override {
        ++frame;
        walker->set_position(layout->walker_at(frame));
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
    walker->set_position(layout.walker_at(0));
    auto* capsule = walker->add_component<engine::CapsuleCollider>();
    capsule->set_radius(kCapsuleRadius);
    capsule->set_height(kCapsuleHeight);

    for (size_t i = 0; i < layout.structures.size(); ++i) {
        engine::SceneObject* s = e->create_object("Structure");
        s->set_position(layout.structures[i]);
        auto* box = s->add_component<engine::BoxCollider>();
        box->set_size(Vec3(kStructureSize));
        box->set_trigger(true);
        auto* logic = s->add_component<BenchStructure>();
        logic->v = structure_values(int(i));
        logic->walker = capsule;
    }

    engine::SceneObject* effect = e->create_template("Effect");
    auto* sphere = effect->add_component<engine::SphereCollider>();
    sphere->set_radius(kSphereRadius);
    sphere->set_trigger(true);
    effect->add_component<BenchEffect>();

    engine::SceneObject* director = e->create_object("Driver");
    auto* driver = director->add_component<BenchDriver>();
    driver->layout = &layout;
    driver->walker = walker;
    driver->effect = effect;

    const auto t0 = Clock::now();
    for (int f = 0; f < kFrames; ++f) {
        e->step(kFrameDt);
    }
    const auto t1 = Clock::now();
    Result r;
    r.us_per_frame = std::chrono::duration<double, std::micro>(t1 - t0).count() / kFrames;
    r.effect_entries = g_effect_entries;
    r.struct_entries = g_struct_entries;
    return r;
}

// [Direct peer] Bullet as one would use it for this job with no engine around it: every object in one
// btCollisionWorld with Bullet's default settings; still objects sleep, so, as in Bullet's own
// dispatch, a pair is tested exactly only while one side is awake (the walker, or a sphere in its
// first step); entries are found by comparing this step's overlaps with the last.

enum Kind : int { kGround = 0, kStructure = 1, kWalker = 2, kSphere = 3 };
constexpr int kSensorFilter = 64;

struct OverlapCallback : btCollisionWorld::ContactResultCallback {
    bool overlap = false;
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        overlap = overlap || cp.getDistance() < 0.0f;
        return 0.0f;
    }
};

Result run_direct(const Layout& layout) {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btCollisionWorld world(&dispatcher, &broadphase, &config);

    const Vec3 g = layout.ground_size * 0.5f;
    btBoxShape ground_shape(btVector3(g.x, g.y, g.z));
    btBoxShape structure_shape(
        btVector3(kStructureSize * 0.5f, kStructureSize * 0.5f, kStructureSize * 0.5f));
    btCapsuleShape walker_shape(kCapsuleRadius, kCapsuleHeight - 2.0f * kCapsuleRadius);
    btSphereShape sphere_shape(kSphereRadius);

    auto place = [](btCollisionObject& o, const Vec3& p) {
        o.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
    };
    const int statics_mask = btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter;

    btCollisionObject ground;
    ground.setCollisionShape(&ground_shape);
    ground.setUserIndex(kGround);
    place(ground, layout.ground_center);
    world.addCollisionObject(&ground, btBroadphaseProxy::StaticFilter, statics_mask);
    // Static objects sleep, as btDiscreteDynamicsWorld makes them when they are added as bodies.
    ground.setActivationState(ISLAND_SLEEPING);

    btCollisionObject walker;
    walker.setCollisionShape(&walker_shape);
    walker.setUserIndex(kWalker);
    walker.setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT);
    walker.setActivationState(DISABLE_DEACTIVATION);
    place(walker, layout.walker_at(0));
    world.addCollisionObject(&walker, btBroadphaseProxy::KinematicFilter, btBroadphaseProxy::AllFilter);

    std::vector<std::unique_ptr<btCollisionObject>> structures;
    std::vector<Structure> logic;
    for (size_t i = 0; i < layout.structures.size(); ++i) {
        auto o = std::make_unique<btCollisionObject>();
        o->setCollisionShape(&structure_shape);
        o->setUserIndex(kStructure);
        o->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
        place(*o, layout.structures[i]);
        world.addCollisionObject(o.get(), btBroadphaseProxy::StaticFilter, statics_mask);
        o->setActivationState(ISLAND_SLEEPING);
        structures.push_back(std::move(o));
        logic.push_back(structure_values(int(i)));
    }

    long effect_entries = 0;
    long struct_entries = 0;
    std::unordered_set<uint64_t> previous;
    std::unordered_set<uint64_t> current;
    auto is_trigger = [](const btCollisionObject* o) {
        return o->getUserIndex() == kStructure || o->getUserIndex() == kSphere;
    };
    // Spheres still waiting for their first step; after it they sleep like everything that stays put.
    std::vector<btCollisionObject*> fresh;
    auto physics_step = [&]() {
        world.updateAabbs();
        world.computeOverlappingPairs();
        current.clear();
        btBroadphasePairArray& pairs = world.getPairCache()->getOverlappingPairArray();
        for (int i = 0; i < pairs.size(); ++i) {
            btBroadphaseProxy* p0 = pairs[i].m_pProxy0;
            btBroadphaseProxy* p1 = pairs[i].m_pProxy1;
            auto* a = static_cast<btCollisionObject*>(p0->m_clientObject);
            auto* b = static_cast<btCollisionObject*>(p1->m_clientObject);
            if (!is_trigger(a) && !is_trigger(b)) {
                continue;
            }
            const uint64_t lo = uint64_t(std::min(p0->m_uniqueId, p1->m_uniqueId));
            const uint64_t hi = uint64_t(std::max(p0->m_uniqueId, p1->m_uniqueId));
            const uint64_t key = (hi << 32) | lo;
            bool overlap = false;
            if (a->isActive() || b->isActive()) {
                OverlapCallback cb;
                world.contactPairTest(a, b, cb);
                overlap = cb.overlap;
            } else {
                // Bullet's own rule: two resting objects are not tested again.
                overlap = previous.count(key) > 0;
            }
            if (!overlap) {
                continue;
            }
            current.insert(key);
            if (!previous.count(key)) {
                const int ka = a->getUserIndex();
                const int kb = b->getUserIndex();
                effect_entries += (ka == kSphere ? 1 : 0) + (kb == kSphere ? 1 : 0);
                if ((ka == kWalker && kb == kStructure) || (ka == kStructure && kb == kWalker)) {
                    ++struct_entries;
                }
            }
        }
        previous.swap(current);
        for (btCollisionObject* o : fresh) {
            o->setActivationState(ISLAND_SLEEPING);
        }
        fresh.clear();
    };

    std::deque<std::pair<int, std::unique_ptr<btCollisionObject>>> spheres;
    // The engine's fixed-step clock, reproduced: float frame time into a double accumulator.
    double accumulator = 0.0;
    const auto t0 = Clock::now();
    for (int frame = 1; frame <= kFrames; ++frame) {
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
        const Vec3 w = layout.walker_at(frame);
        place(walker, w);
        if (frame % kSpawnEvery == 0) {
            auto o = std::make_unique<btCollisionObject>();
            o->setCollisionShape(&sphere_shape);
            o->setUserIndex(kSphere);
            o->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                                 btCollisionObject::CF_NO_CONTACT_RESPONSE);
            place(*o, w);
            world.addCollisionObject(o.get(), kSensorFilter, btBroadphaseProxy::AllFilter);
            fresh.push_back(o.get());
            spheres.emplace_back(frame, std::move(o));
        }
        while (!spheres.empty() && spheres.front().first + kSphereLife <= frame) {
            world.removeCollisionObject(spheres.front().second.get());
            spheres.pop_front();
        }
    }
    const auto t1 = Clock::now();

    for (auto& [f, o] : spheres) {
        world.removeCollisionObject(o.get());
    }
    for (auto& o : structures) {
        world.removeCollisionObject(o.get());
    }
    world.removeCollisionObject(&walker);
    world.removeCollisionObject(&ground);

    Result r;
    r.us_per_frame = std::chrono::duration<double, std::micro>(t1 - t0).count() / kFrames;
    r.effect_entries = effect_entries;
    r.struct_entries = struct_entries;
    return r;
}

// Median time of `runs` runs; the counts must not change from one run to the next.
Result median_of(int runs, Result (*fn)(const Layout&), const Layout& layout, bool& stable) {
    std::vector<Result> results;
    for (int i = 0; i < runs; ++i) {
        results.push_back(fn(layout));
    }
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
            print(only.c_str(), n,
                  median_of(runs, only == "basebreaker" ? run_engine : run_direct, layout, stable));
            continue;
        }
        const Result ours = median_of(runs, run_engine, layout, stable);
        print("basebreaker", n, ours);
        const Result direct = median_of(runs, run_direct, layout, stable);
        print("direct-bullet", n, direct);
        const double ratio = ours.us_per_frame / direct.us_per_frame;
        std::printf("RATIO N=%d basebreaker/direct-bullet=%.2f\n", n, ratio);
        ratios.emplace_back(n, ours.us_per_frame);
        if (!stable) {
            std::fprintf(stderr, "N=%d: counts changed between runs\n", n);
            ok = false;
        }
        if (ours.effect_entries != direct.effect_entries || ours.struct_entries != direct.struct_entries) {
            std::fprintf(stderr, "N=%d: the peers counted different entries\n", n);
            ok = false;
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
