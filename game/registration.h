// Registers component classes under their scene-file names: the game's own, and every class the game's
// scene files may name.
#pragma once

namespace engine {
class ComponentRegistry;
}

namespace game {

// The game's own component classes.
void register_game_components(engine::ComponentRegistry& registry);

// Everything the game's scenes and templates use: the engine's, the platform stand-ins' and the game's.
// The executable calls this once before the first scene; so do the tools and the tests of whole scenes.
void register_all_components(engine::ComponentRegistry& registry);

} // namespace game
