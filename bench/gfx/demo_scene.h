// A small lit, fogged scene with UI for the demo and the frame benchmark: ground, base blocks,
// towers, trees, a creature, fire particles, a dissolving block, and a HUD.
#pragma once

#include "engine/core/engine.h"
#include "engine/core/ui_draw.h"

namespace bench_gfx {

// Builds the scene into the engine's running scene and returns its main camera object.
engine::SceneObject* build_demo_scene(engine::Engine& engine);

// A HUD for a width x height screen: panels, meters with fills, round buttons, a stick and texts.
engine::UiDrawList demo_hud(int width, int height, float time);

} // namespace bench_gfx
