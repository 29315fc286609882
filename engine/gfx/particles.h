// Particle simulation for engine::ParticleSystem: emission, motion, colour and size over life. The
// renderer draws the result as camera-facing billboards.
#pragma once

#include "engine/core/block_pool.h"
#include "engine/core/types.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace engine {
class Engine;
class ParticleSystem;
} // namespace engine

namespace engine::gfx {

// One particle ready to draw.
struct Billboard {
    Vec3 position{0.0f};
    float size = 0.0f;
    Color color{};
};

class ParticleSim {
public:
    // Particles one emitter keeps at most; a runaway rate stops emitting at the cap.
    static constexpr size_t kMaxPerEmitter = 4096;

    explicit ParticleSim(uint32_t seed = 0x9e3779b9u);

    // Advances every active particle system of the scene by `dt` seconds of game time. Emitters
    // whose system was not seen (removed, or inactive) lose their particles.
    void update(Engine& engine, float dt);
    // Advances one emitter; `world` is the system object's world matrix this frame.
    void update_emitter(const ParticleSystem& ps, uint64_t id, const Mat4& world, float dt);
    // Drops emitters not updated since the last call.
    void drop_unseen();

    // Appends every live particle.
    void collect(std::vector<Billboard>& out) const;
    size_t particle_count() const;
    size_t emitter_count() const { return emitters_.size(); }
    void clear() { emitters_.clear(); }

private:
    struct Particle {
        Vec3 position{0.0f}; // world space, or local when the emitter simulates locally
        Vec3 velocity{0.0f};
        float age = 0.0f;
        float lifetime = 1.0f;
    };
    struct Emitter {
        uint32_t generation = 0;
        double elapsed = 0.0;
        double emit_debt = 0.0;
        bool seen = false;
        bool world_space = true;
        Mat4 world{1.0f};
        Color start_color{};
        Color end_color{};
        float start_size = 0.0f;
        float end_size = 0.0f;
        // From the list pools: emitters come and go with effects, and their lists with them.
        PooledVector<Particle> particles;
    };

    void emit(Emitter& e, const ParticleSystem& ps, const Mat4& world, int count);
    // The emitter of `id`, made fresh from a kept one when there is one: effects come and go all
    // through a fight, and a kept emitter keeps its particle list's storage.
    Emitter& emitter_of(uint64_t id);
    float random01();
    Vec3 random_unit();

    std::unordered_map<uint64_t, Emitter> emitters_;
    std::vector<std::unordered_map<uint64_t, Emitter>::node_type> spare_emitters_;
    static constexpr size_t kMaxSpareEmitters = 256;
    static constexpr uint64_t kReadyEmitters = 64;
    uint32_t rng_;
};

} // namespace engine::gfx
