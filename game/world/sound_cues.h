// The game's sound cues that belong to no audio source of the scene: hits on structures by size, a base
// falling, the level complete, UI clicks. They follow the menu's sound switch ("Sounds": 0 on).
#pragma once

#include "engine/core/engine.h"

#include <string>

namespace game::cues {

// Plays `clip` when sound effects are on; at `position` it is heard from the listener's place.
void play(engine::Engine& engine, const std::string& clip, const engine::Vec3* position = nullptr);

// A hit on a structure: "hit_large" for the big ones (this much starting health or more), else
// "hit_small".
inline constexpr float kLargeStructureHealth = 80.0f;
void structure_hit(engine::Engine& engine, float initial_health, const engine::Vec3& position);

// The click every button gives, apart from those whose handlers play the menu's or session's own.
void install_button_clicks(engine::Engine& engine);

} // namespace game::cues
