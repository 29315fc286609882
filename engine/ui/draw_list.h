// Builds the frame's UI draw list: the active canvases' images and texts, back to front, in pixels.
#pragma once

#include "engine/core/ui_draw.h"

namespace engine {

class Engine;

// Lays the UI out for a screen of `width` x `height` pixels (which becomes the UI system's screen size,
// so pointers are routed against what is drawn) and fills `out` (cleared first) with screen rectangles,
// origin top-left. Per object the image comes before the text; empty texts, collapsed rectangles and
// empty fills are left out. A button's tint is multiplied into the image on its object; font sizes
// follow the canvas scale and the rectangle's vertical scale.
void build_ui_draw_list(Engine& engine, int width, int height, UiDrawList& out);
UiDrawList build_ui_draw_list(Engine& engine, int width, int height);

} // namespace engine
