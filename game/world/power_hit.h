// The damage the world takes from the creature: the hit rule its two powers share, and the melee
// hook that lets its attack break structures.
#pragma once

#include "engine/core/engine.h"
#include "engine/core/ref.h"

namespace engine {
class Collider;
}

namespace game {

class ExplodObject;

// What one power hit deals.
inline constexpr float kPowerStructureDamage = 300.0f;
inline constexpr float kPowerCharacterDamage = 100.0f;

// One hit of a power on the collider that entered its volume: 300 to a structure on that collider's
// object (remembered in `last_structure`), and 100 to a character there that has a health component and
// is not the creature itself, reported to the session at once whether or not it dies.
void apply_power_hit(engine::Collider& other, engine::Ref<ExplodObject>& last_structure);

// Lets the creature's melee attack deal its damage to structures entering its scan; once per engine.
void install_melee_hook(engine::Engine& engine);

} // namespace game
