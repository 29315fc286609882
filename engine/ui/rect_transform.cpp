// RectTransform: editor fields and the rectangle queries gameplay code makes.
#include "engine/ui/rect_transform.h"

#include "engine/core/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_layout.h"
#include "engine/ui/ui_system.h"

namespace engine {

// Exposes the placement fields and answers where the rectangle ends up. Each query has frame_for()
// lay the object out for the UI system's current screen size and reads its answer from that frame.
// No result is stored in the component, so a query costs a fresh resolve each time.
void RectTransform::visit(FieldVisitor& v) {
    v.field("anchorMin", anchor_min);
    v.field("anchorMax", anchor_max);
    v.field("pivot", pivot);
    v.field("anchoredPosition", anchored_position);
    v.field("sizeDelta", size_delta);
}

const Vec3& RectTransform::local_scale() const {
    // The scale is kept on the scene object, so both accessors need the component to be attached
    // to one.
    return object()->local_scale();
}

void RectTransform::set_local_scale(const Vec3& s) {
    object()->set_local_scale(s);
}

namespace {

// Frame of the rectangle; an object under no canvas is laid out on a bare screen at scale 1.
UiFrame frame_for(const RectTransform& rt, Vec2 screen) {
    UiFrame f;
    // When resolving fails, the object's own anchors are applied directly to a frame the size of
    // the screen.
    if (!resolve_frame(*rt.object(), screen, f)) {
        f = child_frame(canvas_frame(screen, 1.0f), *rt.object());
    }
    return f;
}

} // namespace

Vec2 RectTransform::rect_size() const {
    UiFrame f = frame_for(*this, ui_screen_size(object()->engine()));
    return f.local_max - f.local_min;
}

UiRect RectTransform::screen_rect() const {
    return frame_for(*this, ui_screen_size(object()->engine())).screen_rect();
}

UiRect RectTransform::canvas_rect() const {
    Vec2 screen = ui_screen_size(object()->engine());
    UiRect r = frame_for(*this, screen).screen_rect();
    Canvas* c = canvas();
    float k = c ? c->scale_factor_for(screen) : 1.0f;
    // Undoes the canvas factor for the same screen size the frame used: pixels 150 to 300 at a
    // factor of 1.5 become units 100 to 200.
    return UiRect{r.min / k, r.max / k};
}

Canvas* RectTransform::canvas() const {
    return outermost_canvas(*object());
}

Vec2 RectTransform::screen_to_local(Vec2 screen_point) const {
    return frame_for(*this, ui_screen_size(object()->engine())).to_local(screen_point);
}

} // namespace engine
