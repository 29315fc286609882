// RectTransform: a UI rectangle placed by anchors, pivot, anchored position and size in its parent's.
#pragma once

#include "engine/core/component.h"
#include "engine/core/types.h"

namespace engine {

class Canvas;

// An axis-aligned rectangle, y up.
struct UiRect {
    Vec2 min{0.0f};
    Vec2 max{0.0f};

    Vec2 size() const { return max - min; }
    Vec2 center() const { return (min + max) * 0.5f; }
    // Half-open, so two rectangles that share an edge never both contain a point on it.
    bool contains(Vec2 p) const { return p.x >= min.x && p.x < max.x && p.y >= min.y && p.y < max.y; }
};

// Placed in the parent's rectangle: anchor_min/anchor_max are fractions of it (equal anchors: a point,
// different anchors: a stretch), size_delta is what the rectangle adds to the anchors' span, pivot is
// the fraction of the rectangle that sits anchored_position away from the anchors' pivot point.
// The object's local scale (x, y) scales the rectangle and its children about the pivot; its local
// position and rotation are not used. An object without a RectTransform between a parent and a child
// passes its parent's rectangle through; the canvas object's own rectangle is the whole canvas.
class RectTransform : public Component {
    BB_COMPONENT(RectTransform)
public:
    void visit(FieldVisitor& v) override;

    Vec2 anchor_min{0.5f};
    Vec2 anchor_max{0.5f};
    Vec2 pivot{0.5f};
    Vec2 anchored_position{0.0f};
    Vec2 size_delta{100.0f};
    // Degrees counter-clockwise: the rectangle's own image is drawn turned about its centre (a marker
    // showing a heading); its children, layout and hit tests are not turned.
    float rotation = 0.0f;

    // The object's local scale.
    const Vec3& local_scale() const;
    void set_local_scale(const Vec3& s);

    // The rectangle in its own units (before scales): the anchors' span plus size_delta.
    Vec2 rect_size() const;
    // The rectangle in canvas units of its canvas (origin bottom-left of the canvas).
    UiRect canvas_rect() const;
    // The rectangle in screen pixels (origin bottom-left, y up) for the UI system's screen size.
    UiRect screen_rect() const;
    // The outermost canvas above it, or nullptr when it is not under a canvas.
    Canvas* canvas() const;
    // A screen point (pixels, y up) in this rectangle's own units, origin at the pivot.
    Vec2 screen_to_local(Vec2 screen_point) const;
};

} // namespace engine
