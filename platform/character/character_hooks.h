// The points where the character framework calls into the game; game code installs them at start-up.
#pragma once

#include "engine/core/engine.h"

#include <functional>
#include <string>

namespace platform {

class CharacterHealth;

// One set per engine, so every test world starts with none installed. An empty hook is skipped.
class CharacterHooks : public engine::EngineSystem {
public:
    explicit CharacterHooks(engine::Engine&) {}

    // A character of a base ("baseone", "basetwo", "basethree") took its first hit; the game counts it.
    std::function<void(const std::string& tag, engine::SceneObject& character)> base_character_hit;
    // The creature (tag "Player", with a motor) reached 0 health; the game runs its death sequence,
    // usually as a timed sequence started on `health`.
    std::function<void(CharacterHealth& health)> player_died;
    // A hit took `amount` (> 0) off a living character, before any of the other hooks it causes.
    std::function<void(CharacterHealth& health, float amount)> character_damaged;
    // A melee scan touched `other`: the game damages the structure there with `damage` and returns the
    // structure component it hit, or nullptr when `other` is no structure.
    std::function<engine::Component*(engine::SceneObject& other, float damage)> melee_structure_hit;
};

// The hooks of `engine`.
inline CharacterHooks& character_hooks(engine::Engine& engine) {
    return engine.system<CharacterHooks>();
}

} // namespace platform
