// Canvas: the root of a screen-space UI tree, with its scale factor and its place in the draw order.
#pragma once

#include "engine/core/component.h"
#include "engine/core/types.h"

namespace engine {

enum class CanvasScaleMode { ConstantPixelSize, ScaleWithScreenSize };
// ScreenSpace covers the screen; WorldSpace stands at its object's place in the world, facing the camera
// (a floating bar over a structure), sized in world units and drawn only while that place is in front
// of the camera.
enum class CanvasRenderMode { ScreenSpace, WorldSpace };

// Everything below a canvas is laid out in canvas units: the canvas covers the screen, one canvas unit
// is scale_factor() screen pixels. A canvas below another active canvas is part of that one's tree:
// its own scale and sort order are not used.
class Canvas : public Component {
    BB_COMPONENT(Canvas)
public:
    void visit(FieldVisitor& v) override;
    void on_created() override;
    void on_enabled() override;
    void on_disabled() override;

    // Screen pixels per canvas unit, for the current screen size of the UI system.
    float scale_factor() const;
    // The same for a given screen size (pixels), the player's UI scale included.
    float scale_factor_for(Vec2 screen) const;
    // Without the UI scale: what the scale mode alone gives.
    float base_scale_factor_for(Vec2 screen) const;
    // The factor of ConstantPixelSize mode; values that are not positive read as 1.
    void set_scale_factor(float f) { scale_factor_ = f; }
    float constant_scale_factor() const { return scale_factor_; }
    // Size of the canvas in canvas units for the current screen (world_size for a world-space one).
    Vec2 size() const;
    // The canvas whose tree this one belongs to: itself, or the outermost enabled canvas above it.
    Canvas* root_canvas();

    CanvasScaleMode scale_mode = CanvasScaleMode::ConstantPixelSize;
    // ScaleWithScreenSize: the screen size the layout was made for, and how much the factor follows
    // the width (0) or the height (1), blended on a log scale.
    Vec2 reference_resolution{1280.0f, 720.0f};
    float match_width_or_height = 0.5f;
    // Higher sort orders draw above and take pointers first; ties go by hierarchy order.
    int sort_order = 0;
    // Lays out over the whole screen, under the strips the UI system keeps (a banner) too: for art that
    // must reach the edges; controls stay on canvases that keep clear of them.
    bool ignore_safe_area = false;
    // Texts below it are drawn at least this many pixels tall however small the screen (0: no floor),
    // so a canvas scaled down for a small window stays readable.
    float min_text_pixels = 0.0f;
    // WorldSpace: the canvas is world_size canvas units, centred on its object's world position, each
    // unit world_unit long in the world. Safe areas and the scale modes do not apply to it.
    CanvasRenderMode render_mode = CanvasRenderMode::ScreenSpace;
    Vec2 world_size{100.0f, 20.0f};
    float world_unit = 0.01f;
    // WorldSpace: never drawn less than this many pixels tall, so a far bar stays readable.
    float world_min_pixels = 0.0f;
    // WorldSpace: not drawn farther than this in front of the camera (0: however far).
    float world_max_distance = 0.0f;

private:
    float scale_factor_ = 1.0f;
};

} // namespace engine
