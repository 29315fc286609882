// Canvas: scale factor from the scale mode and the screen size; registration with the UI system.
#include "engine/ui/canvas.h"

#include "engine/core/engine.h"
#include "engine/ui/ui_system.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
// Works out how many screen pixels one canvas unit covers and keeps the canvas registered with the
// UI system while it is enabled. scale_factor() finds the root canvas and passes the current
// screen size to its scale_factor_for(), which combines the UI system's scale with the result of
// base_scale_factor_for(). size() divides the screen by that factor. on_created() only warns about
// unusable settings; the scale functions test the same values again and fall back to 1.
const char* const kScaleModeNames[] = {"ConstantPixelSize", "ScaleWithScreenSize"};
const char* const kRenderModeNames[] = {"ScreenSpace", "WorldSpace"};

// NaN and infinity fail as well as zero and negatives, so a negated call catches each value that
// would spoil a division or a logarithm.
bool positive(float f) {
    return std::isfinite(f) && f > 0.0f;
}
} // namespace

void Canvas::visit(FieldVisitor& v) {
    // The names stand in the enum's declaration order and 2 is the table's length, so a new mode
    // needs both changed.
    v.field_enum("scaleMode", scale_mode, kScaleModeNames, 2);
    v.field("scaleFactor", scale_factor_);
    v.field("referenceResolution", reference_resolution);
    v.field("matchWidthOrHeight", match_width_or_height);
    v.field("sortOrder", sort_order);
    v.field("ignoreSafeArea", ignore_safe_area);
    v.field("minTextPixels", min_text_pixels);
    v.field_enum("renderMode", render_mode, kRenderModeNames, 2);
    v.field("worldSize", world_size);
    v.field("worldUnit", world_unit);
    v.field("worldMinPixels", world_min_pixels);
    v.field("worldMaxDistance", world_max_distance);
}

void Canvas::on_created() {
    // The bad value is left in the field; base_scale_factor_for() reads it as 1 each time.
    if (scale_mode == CanvasScaleMode::ConstantPixelSize && !positive(scale_factor_)) {
        log_warning("ui: " + object()->path() + " (Canvas): scaleFactor " + std::to_string(scale_factor_) +
                    " is not positive; using 1");
    }
    if (scale_mode == CanvasScaleMode::ScaleWithScreenSize &&
        !(positive(reference_resolution.x) && positive(reference_resolution.y))) {
        log_warning("ui: " + object()->path() +
                    " (Canvas): referenceResolution must be positive; using scale 1");
    }
    if (render_mode == CanvasRenderMode::WorldSpace &&
        !(positive(world_unit) && positive(world_size.x) && positive(world_size.y))) {
        log_warning("ui: " + object()->path() +
                    " (Canvas): worldUnit and worldSize must be positive; the canvas is not drawn");
    }
}

void Canvas::on_enabled() {
    engine().system<UiSystem>().add_canvas(this);
}

void Canvas::on_disabled() {
    // Looked up with a null test, unlike on_enabled(), so disabling a canvas when there is no UI
    // system does nothing.
    if (UiSystem* ui = engine().find_system<UiSystem>()) {
        ui->remove_canvas(this);
    }
}

float Canvas::scale_factor_for(Vec2 screen) const {
    // The player's UI scale applies to every canvas alike. Larger than 100 % it grows a canvas laid out
    // for a reference screen only while the layout still fits the screen, so nothing overlaps.
    Engine* e = object() ? object()->engine() : nullptr;
    const UiSystem* ui = e ? e->find_system<UiSystem>() : nullptr;
    const float base = base_scale_factor_for(screen);
    const float k = ui ? ui->ui_scale() : 1.0f;
    if (k <= 1.0f || scale_mode != CanvasScaleMode::ScaleWithScreenSize ||
        !positive(reference_resolution.x) || !positive(reference_resolution.y) || !positive(screen.x) ||
        !positive(screen.y)) {
        // A plain product, without looking at the fit: a constant factor of 2 under a UI scale of
        // 0.5 gives 1.
        return base * k;
    }
    const float fit = std::min(screen.x / reference_resolution.x, screen.y / reference_resolution.y);
    return std::max(base, std::min(base * k, fit));
}

float Canvas::base_scale_factor_for(Vec2 screen) const {
    if (scale_mode == CanvasScaleMode::ConstantPixelSize) {
        return positive(scale_factor_) ? scale_factor_ : 1.0f;
    }
    if (!(positive(screen.x) && positive(screen.y) && positive(reference_resolution.x) &&
          positive(reference_resolution.y))) {
        return 1.0f;
    }
    // std::clamp would hand a NaN back unchanged. Either infinity also reads as 0 here, so the
    // factor then follows the width.
    float match = std::isfinite(match_width_or_height) ? std::clamp(match_width_or_height, 0.0f, 1.0f) : 0.0f;
    // Blending the logarithms keeps a screen twice as wide and half as high at scale 1 for match 0.5.
    float log_w = std::log2(screen.x / reference_resolution.x);
    float log_h = std::log2(screen.y / reference_resolution.y);
    // For a 1280x720 reference on a 2560x720 screen the logarithms are 1 and 0: match 0 gives 2,
    // match 1 gives 1 and match 0.5 gives about 1.41.
    return std::exp2(log_w + (log_h - log_w) * match);
}

float Canvas::scale_factor() const {
    // root_canvas() is not const because it hands out a mutable pointer; the walk itself changes
    // nothing.
    Canvas* root = const_cast<Canvas*>(this)->root_canvas();
    Engine* e = object() ? object()->engine() : nullptr;
    return root->scale_factor_for(ui_screen_size(e));
}

Vec2 Canvas::size() const {
    // This canvas's own mode decides, not the root's, and neither the screen nor a scale factor is
    // consulted.
    if (render_mode == CanvasRenderMode::WorldSpace) {
        return world_size;
    }
    Engine* e = object() ? object()->engine() : nullptr;
    return ui_screen_size(e) / scale_factor();
}

Canvas* Canvas::root_canvas() {
    Canvas* root = this;
    // The walk goes on to the top instead of stopping at the first canvas, so the outermost
    // enabled one wins. A disabled canvas on the way is passed over without ending the search.
    for (SceneObject* o = object() ? object()->parent() : nullptr; o; o = o->parent()) {
        if (auto* c = o->get_component<Canvas>(); c && c->enabled()) {
            root = c;
        }
    }
    return root;
}

} // namespace engine
