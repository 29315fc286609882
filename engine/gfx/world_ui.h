// The main camera's projection handed to the UI, so world-space canvases (floating bars) stand where the
// scene is drawn.
#pragma once

#include "engine/gfx/frame_builder.h"
#include "engine/ui/ui_system.h"

namespace engine::gfx {

// Where `world` shows through `view` on a screen of `screen` pixels: UI pixels (y up) and the pixels one
// world unit spans at that depth. False for a point behind the near clip or past the far clip.
bool project_for_ui(const CameraView& view, Vec3 world, Vec2 screen, WorldPoint& out);

// Gives `engine`'s UI the projection of its main camera as it is when the UI is laid out or hit.
void install_world_ui_projection(Engine& engine);

} // namespace engine::gfx
