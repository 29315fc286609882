// Internal to the UI: how rectangles resolve to the screen, and the walk over canvases in draw order.
#pragma once

#include "engine/core/function_ref.h"
#include "engine/core/types.h"
#include "engine/ui/rect_transform.h"

namespace engine {

class Canvas;
class Engine;
class SceneObject;

// An object's resolved rectangle: its local rectangle (own units, origin at its pivot) and the map from
// those units to screen pixels (y up), screen = offset + scale * local.
struct UiFrame {
    Vec2 local_min{0.0f};
    Vec2 local_max{0.0f};
    Vec2 offset{0.0f};
    Vec2 scale{1.0f};

    Vec2 to_screen(Vec2 local) const { return offset + scale * local; }
    Vec2 to_local(Vec2 screen) const;
    UiRect screen_rect() const;
};

// The frame of a canvas object: the whole screen, in canvas units.
UiFrame canvas_frame(Vec2 screen, float scale_factor);
// The frame a root canvas lays out in: the screen less the UI system's safe insets (all of it for a
// canvas that ignores them).
UiFrame canvas_frame(const Canvas& canvas, Vec2 screen);
// The frame of a root canvas of either render mode; false when a world-space canvas is not in front of the
// camera (or the UI has no projection), so it is neither drawn nor hit.
bool root_canvas_frame(const Canvas& canvas, Vec2 screen, UiFrame& out);
// The frame of `obj` inside its parent's frame (the parent's, when it has no RectTransform).
UiFrame child_frame(const UiFrame& parent, const SceneObject& obj);
// The frame of any object below a canvas; false (and `out` untouched) when it is under none.
bool resolve_frame(const SceneObject& obj, Vec2 screen, UiFrame& out);
// The outermost object above (or at) `obj` with an enabled Canvas, or nullptr.
Canvas* outermost_canvas(const SceneObject& obj);

// Calls `fn` for every active object of the active root canvases, back to front: canvases by sort
// order (ties by hierarchy order), then parents before children, earlier siblings before later ones.
using UiVisit = FunctionRef<void(SceneObject&, const UiFrame&, Canvas&)>;
void walk_ui(Engine& engine, Vec2 screen, UiVisit fn);

} // namespace engine
