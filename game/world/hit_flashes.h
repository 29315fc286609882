// HitFlashes: the short tint a struck structure or the hurt creature shows, so a hit reads at a glance.
#pragma once

#include "engine/components/components.h"
#include "engine/core/engine.h"
#include "engine/core/ref.h"

#include <vector>

namespace game {

class HitFlashes : public engine::EngineSystem {
public:
    // A struck structure: towards white.
    static constexpr engine::Color kStructureColor{1.0f, 0.96f, 0.88f, 0.8f};
    // The creature taking damage: towards red.
    static constexpr engine::Color kCreatureColor{1.0f, 0.12f, 0.08f, 0.65f};
    static constexpr float kSeconds = 0.12f;

    // Room for a big fight's flashes from the start, so the first pile-up does not grow the list.
    explicit HitFlashes(engine::Engine& engine) : engine_(engine) { flashes_.reserve(kReserved); }
    static constexpr size_t kReserved = 64;

    // Flashes every active renderer of `obj` and below it in `color` (its alpha: the strength at the
    // start), fading out over `seconds` of real time, so a flash before a pause does not stay lit. A
    // renderer already flashing starts again.
    void flash(engine::SceneObject& obj, engine::Color color, float seconds = kSeconds);
    // Renderers still flashing.
    size_t active() const { return flashes_.size(); }

    void on_late_frame() override;

private:
    void flash_tree(engine::SceneObject& obj, engine::Color color, float seconds);

    struct Flash {
        engine::Ref<engine::Renderer> renderer;
        engine::Color color;
        float seconds = kSeconds;
        float age = 0.0f;
    };
    engine::Engine& engine_;
    std::vector<Flash> flashes_;
};

// Makes the creature flash red whenever a hit takes health off it.
void install_creature_hit_flash(engine::Engine& engine);

} // namespace game
