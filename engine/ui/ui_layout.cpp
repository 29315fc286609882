// Rectangle resolution from anchors, pivot and scale; the back-to-front walk over canvases.
#include "engine/ui/ui_layout.h"

#include "engine/core/engine.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_system.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace engine {

Vec2 UiFrame::to_local(Vec2 screen) const {
    Vec2 local = screen - offset;
    // A zero scale collapses the rectangle to a point: no local position maps there but the pivot.
    local.x = scale.x != 0.0f ? local.x / scale.x : 0.0f;
    local.y = scale.y != 0.0f ? local.y / scale.y : 0.0f;
    return local;
}

UiRect UiFrame::screen_rect() const {
    Vec2 a = to_screen(local_min);
    Vec2 b = to_screen(local_max);
    // A negative scale mirrors the rectangle; keep min below max.
    return UiRect{glm::min(a, b), glm::max(a, b)};
}

UiFrame canvas_frame(Vec2 screen, float scale_factor) {
    UiFrame f;
    f.local_min = Vec2(0.0f);
    f.local_max = screen / scale_factor;
    f.offset = Vec2(0.0f);
    f.scale = Vec2(scale_factor);
    return f;
}

UiFrame canvas_frame(const Canvas& canvas, Vec2 screen) {
    UiFrame f = canvas_frame(screen, canvas.scale_factor_for(screen));
    const Engine* engine = canvas.object() ? canvas.object()->engine() : nullptr;
    const UiSystem* ui = engine ? engine->find_system<UiSystem>() : nullptr;
    if (!ui || canvas.ignore_safe_area) {
        return f;
    }
    // The strips together never take more than the screen, so what is left never turns inside out.
    const float bottom = std::clamp(ui->safe_insets().y, 0.0f, screen.y);
    const float top = std::clamp(ui->safe_insets().x, 0.0f, screen.y - bottom);
    f.local_min.y = bottom / f.scale.y;
    f.local_max.y = (screen.y - top) / f.scale.y;
    return f;
}

bool root_canvas_frame(const Canvas& canvas, Vec2 screen, UiFrame& out) {
    if (canvas.render_mode == CanvasRenderMode::ScreenSpace) {
        out = canvas_frame(canvas, screen);
        return true;
    }
    const SceneObject* obj = canvas.object();
    const Engine* engine = obj ? obj->engine() : nullptr;
    const UiSystem* ui = engine ? engine->find_system<UiSystem>() : nullptr;
    WorldPoint at;
    if (!ui || !ui->project_world(obj->position(), screen, at)) {
        return false;
    }
    if (canvas.world_max_distance > 0.0f && at.depth > canvas.world_max_distance) {
        return false;
    }
    const Vec2 size = canvas.world_size;
    float s = at.pixels_per_unit * canvas.world_unit;
    if (std::isfinite(canvas.world_min_pixels) && canvas.world_min_pixels > 0.0f && size.y > 0.0f) {
        s = std::max(s, canvas.world_min_pixels / size.y);
    }
    if (!(std::isfinite(s) && s > 0.0f && size.x > 0.0f && size.y > 0.0f) || !std::isfinite(at.position.x) ||
        !std::isfinite(at.position.y)) {
        return false;
    }
    // Always turned to the camera: laid out in screen pixels around the projected point.
    out.local_min = Vec2(0.0f);
    out.local_max = size;
    out.scale = Vec2(s);
    out.offset = at.position - size * 0.5f * s;
    return true;
}

UiFrame child_frame(const UiFrame& parent, const SceneObject& obj) {
    const auto* rt = obj.get_component<RectTransform>();
    if (!rt) {
        return parent;
    }
    Vec2 span = parent.local_max - parent.local_min;
    Vec2 a0 = parent.local_min + span * rt->anchor_min;
    Vec2 a1 = parent.local_min + span * rt->anchor_max;
    Vec2 size = (a1 - a0) + rt->size_delta;
    Vec2 pivot_in_parent = a0 + (a1 - a0) * rt->pivot + rt->anchored_position;
    Vec3 s = obj.local_scale();

    UiFrame f;
    f.local_min = -size * rt->pivot;
    f.local_max = size * (Vec2(1.0f) - rt->pivot);
    f.offset = parent.to_screen(pivot_in_parent);
    f.scale = parent.scale * Vec2(s.x, s.y);
    return f;
}

Canvas* outermost_canvas(const SceneObject& obj) {
    Canvas* found = nullptr;
    for (const SceneObject* o = &obj; o; o = o->parent()) {
        if (auto* c = o->get_component<Canvas>(); c && c->enabled()) {
            found = c;
        }
    }
    return found;
}

namespace {

// The frame of `obj` below the canvas object `top`, parents first; recursion instead of a list of the
// chain keeps this free of allocations (the minimap asks every frame).
UiFrame frame_below(const SceneObject& obj, const SceneObject* top, const UiFrame& canvas) {
    if (&obj == top) {
        return canvas;
    }
    const SceneObject* parent = obj.parent();
    const UiFrame above = parent && parent != top ? frame_below(*parent, top, canvas) : canvas;
    return child_frame(above, obj);
}

} // namespace

bool resolve_frame(const SceneObject& obj, Vec2 screen, UiFrame& out) {
    Canvas* canvas = outermost_canvas(obj);
    if (!canvas) {
        return false;
    }
    UiFrame root;
    if (!root_canvas_frame(*canvas, screen, root)) {
        return false;
    }
    out = frame_below(obj, canvas->object(), root);
    return true;
}

namespace {

void walk_object(SceneObject& obj, const UiFrame& frame, Canvas& canvas, UiVisit fn) {
    fn(obj, frame, canvas);
    for (size_t i = 0; i < obj.child_count(); ++i) {
        SceneObject* child = obj.child(i);
        if (child && child->active_in_scene()) {
            walk_object(*child, child_frame(frame, *child), canvas, fn);
        }
    }
}

} // namespace

void walk_ui(Engine& engine, Vec2 screen, UiVisit fn) {
    UiSystem* ui = engine.find_system<UiSystem>();
    if (!ui) {
        return;
    }
    // The list is kept between walks (every frame draws and hit-tests); a walk started inside a walk
    // finds it taken and makes its own.
    static thread_local std::vector<Canvas*> spare;
    std::vector<Canvas*> roots = std::move(spare);
    ui->collect_root_canvases(roots);
    for (Canvas* canvas : roots) {
        UiFrame frame;
        if (root_canvas_frame(*canvas, screen, frame)) {
            walk_object(*canvas->object(), frame, *canvas, fn);
        }
    }
    spare = std::move(roots);
}

} // namespace engine
