// What the UI hands the renderer each frame: quads and texts in screen pixels, back to front.
#pragma once

#include "engine/core/types.h"

#include <string>
#include <vector>

namespace engine {

enum class FillMethod { None, Horizontal, Vertical, Radial360 };

struct UiDrawItem {
    enum class Kind { Quad, Text };
    Kind kind = Kind::Quad;
    // Screen rectangle in pixels, origin top-left.
    Vec2 min{0.0f};
    Vec2 max{0.0f};
    Color color{};
    // Quads: the visible part (0..1) by the fill method; radial fills start at the top, clockwise.
    FillMethod fill_method = FillMethod::None;
    float fill_amount = 1.0f;
    // Quads: a named sprite shape ("", "round", "circle", "joystick", "button", "arrow" pointing up,
    // "vignette" darkening towards the edges),
    // drawn procedurally.
    std::string sprite;
    // Quads: turned about their centre, radians counter-clockwise as seen on screen.
    float rotation = 0.0f;
    // Texts: UTF-8, pixel size, alignment (-1 left/top, 0 centre, 1 right/bottom).
    std::string text;
    // Texts: when as long as `text`, lines are measured and broken as if this were shown instead.
    std::string measure_as;
    float font_size = 16.0f;
    int align_x = 0;
    int align_y = 0;
};

struct UiDrawList {
    std::vector<UiDrawItem> items;
};

} // namespace engine
