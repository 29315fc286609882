// Where the executable plugs the game into the engine: the component classes scene files name, hooks
// between platform and game code, the headless ad policy, and what is drawn above the game's UI.
#pragma once

#include "app/options.h"
#include "engine/core/engine.h"
#include "engine/core/ui_draw.h"

#include <string>

namespace app {

// Called once after the engine is set up and before the first scene loads; registers every component
// class the scenes name.
void install_game(engine::Engine& engine, const Options& options);
// Desktop keys that have no on-screen control of their own: Escape and the pad's B are Back (the
// panel on top closes; the bare level pauses, the menu asks before quitting), P and Start toggle pause;
// called each frame after input is read.
void handle_desktop_keys(engine::Engine& engine);
// Where the game stands, for the closing summary: "complete", "failed", "playing" or "not in the level".
std::string level_state(engine::Engine& engine);
// Adds what sits above the game's interface (ad overlays, the banner) to the frame's draw list.
void draw_overlays(engine::Engine& engine, engine::UiDrawList& list, int width, int height);

} // namespace app
