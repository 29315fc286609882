// Particle emission and motion, with a private random source so drawing never disturbs the
// gameplay's seeded sequence (replays depend on it).
#include "engine/gfx/particles.h"

#include "engine/components/components.h"
#include "engine/gfx/scene_walk.h"

#include <algorithm>
#include <cmath>

namespace engine::gfx {
namespace {

// Advances one emitter per enabled ParticleSystem, keyed by the component's id, and turns the live
// particles into billboards. update walks the active objects and update_emitter moves old
// particles before emitting new ones; drop_unseen then retires emitters the walk did not reach.
// Retired map nodes wait in spare_emitters_ so emitter_of can reuse them with their particle
// storage. collect reads only what the last update copied into the emitters, not the components.
constexpr float kGravity = 9.81f;

// t is not limited here; collect clamps it.
Color lerp_color(const Color& a, const Color& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Applied before clamping, because std::clamp lets a NaN through.
float finite_or(float v, float fallback) {
    return std::isfinite(v) ? v : fallback;
}

} // namespace

// A zero state would stay zero through every shift and xor in random01, so seed 0 becomes 1.
ParticleSim::ParticleSim(uint32_t seed) : rng_(seed ? seed : 1u) {
    // Emitters made ahead for the first effects of a fight.
    spare_emitters_.reserve(kMaxSpareEmitters);
    for (uint64_t id = 0; id < kReadyEmitters; ++id) {
        emitters_[id];
        spare_emitters_.push_back(emitters_.extract(id));
    }
}

// A xorshift step, then the top 24 bits scaled to 0 <= x < 1. A float holds 24 bits exactly; 32
// could round up to 1. Seed 1 steps to 270369, and 270369 >> 8 = 1056 gives about 0.000063.
float ParticleSim::random01() {
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    return static_cast<float>(rng_ >> 8) * (1.0f / 16777216.0f);
}

// Even over the sphere, since equal slices of height have equal area. A height of 0.6 leaves a
// circle of radius 0.8.
Vec3 ParticleSim::random_unit() {
    float z = random01() * 2.0f - 1.0f;
    float a = random01() * 6.2831853f;
    float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
    return {r * std::cos(a), z, r * std::sin(a)};
}

void ParticleSim::update(Engine& engine, float dt) {
    const ComponentType* type = &ParticleSystem::static_type();
    for_each_active_object(engine, [&](SceneObject& obj) {
        for (size_t i = 0; i < obj.component_count(); ++i) {
            Component* c = obj.component(i);
            if (&c->type() != type) {
                continue;
            }
            auto* ps = static_cast<ParticleSystem*>(c);
            if (ps->is_active_and_enabled()) {
                update_emitter(*ps, ps->id(), obj.world_matrix(), dt);
            }
        }
    });
    // Must follow the walk, which sets the seen flags. A disabled system is not reached, so its
    // particles vanish at once.
    drop_unseen();
}

void ParticleSim::drop_unseen() {
    for (auto it = emitters_.begin(); it != emitters_.end();) {
        if (!it->second.seen) {
            // Taken first, because both extract and erase invalidate it.
            auto next = std::next(it);
            if (spare_emitters_.size() < kMaxSpareEmitters) {
                spare_emitters_.push_back(emitters_.extract(it));
            } else {
                emitters_.erase(it);
            }
            it = next;
        } else {
            it->second.seen = false;
            ++it;
        }
    }
}

void ParticleSim::emit(Emitter& e, const ParticleSystem& ps, const Mat4& world, int count) {
    const float lifetime = finite_or(ps.lifetime, 0.0f);
    // Keeps every stored lifetime above zero, which collect divides by.
    if (lifetime <= 0.0f) {
        return;
    }
    const float spread = std::clamp(finite_or(ps.spread, 0.0f), 0.0f, 1.0f);
    const float speed = finite_or(ps.speed, 0.0f);
    Vec3 up(0.0f, 1.0f, 0.0f);
    Vec3 origin(0.0f);
    // Otherwise particles live in the emitter's own space, starting at its origin, and collect
    // applies the matrix.
    if (e.world_space) {
        Vec3 world_up(world[1]);
        float len = glm::length(world_up);
        up = len > 1e-6f ? world_up / len : up;
        origin = Vec3(world[3]);
    }
    if (const size_t want = e.particles.size() + static_cast<size_t>(std::max(count, 0));
        want > e.particles.capacity()) {
        // One growth for a burst instead of one per doubling, still doubling for steady emission.
        e.particles.reserve(std::min(std::max(want, e.particles.capacity() * 2), kMaxPerEmitter));
    }
    for (int i = 0; i < count && e.particles.size() < kMaxPerEmitter; ++i) {
        // Spread 0 goes straight up and 1 in any direction; 0.5 halves the angle to a random
        // direction, so it stays within 90 degrees. An exactly opposite one cancels out and falls
        // back to up.
        Vec3 dir = up + (random_unit() - up) * spread;
        float len = glm::length(dir);
        dir = len > 1e-4f ? dir / len : up;
        e.particles.push_back({origin, dir * speed, 0.0f, lifetime});
    }
}

ParticleSim::Emitter& ParticleSim::emitter_of(uint64_t id) {
    auto it = emitters_.find(id);
    if (it != emitters_.end()) {
        return it->second;
    }
    if (spare_emitters_.empty()) {
        return emitters_[id];
    }
    auto node = std::move(spare_emitters_.back());
    spare_emitters_.pop_back();
    // Moved out before the reset, which would otherwise discard the capacity being saved.
    PooledVector<Particle> storage = std::move(node.mapped().particles);
    storage.clear();
    node.mapped() = Emitter();
    node.mapped().particles = std::move(storage);
    node.key() = id;
    return emitters_.insert(std::move(node)).position->second;
}

void ParticleSim::update_emitter(const ParticleSystem& ps, uint64_t id, const Mat4& world, float dt) {
    dt = std::max(0.0f, finite_or(dt, 0.0f));
    Emitter& e = emitter_of(id);
    e.seen = true;
    e.world = world;
    e.world_space = ps.world_space;
    e.start_color = ps.start_color;
    e.end_color = ps.end_color;
    e.start_size = ps.start_size;
    e.end_size = ps.end_size;

    const float fall = finite_or(ps.gravity, 0.0f) * kGravity * dt;
    for (auto& p : e.particles) {
        p.age += dt;
        p.velocity.y -= fall;
        p.position += p.velocity * dt;
    }
    // Runs before emission, so expired particles free room under kMaxPerEmitter.
    std::erase_if(e.particles, [](const Particle& p) { return p.age >= p.lifetime; });

    if (!ps.is_playing()) {
        // Particles in flight live on, but no fraction is carried into the next start.
        e.emit_debt = 0.0;
        return;
    }
    if (e.generation != ps.generation()) {
        // Played again: emission starts over with its burst.
        e.generation = ps.generation();
        e.elapsed = 0.0;
        e.emit_debt = 0.0;
        emit(e, ps, world, std::max(0, ps.burst));
        return;
    }
    double window = dt;
    if (ps.duration > 0.0f) {
        // Only the time left counts: duration 1, elapsed 0.75 and dt 0.5 give 0.25, so a rate of 8
        // emits 2.
        window = std::clamp(static_cast<double>(ps.duration) - e.elapsed, 0.0, static_cast<double>(dt));
    }
    e.elapsed += dt;
    e.emit_debt += std::max(0.0f, finite_or(ps.rate, 0.0f)) * window;
    auto n = static_cast<int>(std::floor(e.emit_debt));
    // The fraction carries over: at 0.625 per step, the first emits none and the second, at 1.25,
    // emits one and keeps 0.25.
    e.emit_debt -= n;
    emit(e, ps, world, n);
}

// Appends without clearing out. At age 0.5 of lifetime 2, t is 0.25, so a size going from 2 to 0
// is 1.5.
void ParticleSim::collect(std::vector<Billboard>& out) const {
    for (const auto& [id, e] : emitters_) {
        for (const auto& p : e.particles) {
            float t = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
            Vec3 pos = e.world_space ? p.position : Vec3(e.world * Vec4(p.position, 1.0f));
            out.push_back({pos, e.start_size + (e.end_size - e.start_size) * t,
                           lerp_color(e.start_color, e.end_color, t)});
        }
    }
}

// Spares are not counted, though their storage may still hold old particles until reuse.
size_t ParticleSim::particle_count() const {
    size_t n = 0;
    for (const auto& [id, e] : emitters_) {
        n += e.particles.size();
    }
    return n;
}

} // namespace engine::gfx
