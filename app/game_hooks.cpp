// The game's wiring into the engine for the executable.
#include "app/game_hooks.h"

namespace app {

void install_game(engine::Engine& engine, const Options& options) {
    (void)engine;
    (void)options;
}

void draw_overlays(engine::Engine& engine, engine::UiDrawList& list, int width, int height) {
    (void)engine;
    (void)list;
    (void)width;
    (void)height;
}

} // namespace app
