// DragWindow: selection, highlight and the drag itself.
#include "game/menu/drag_window.h"

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"
#include "game/menu/ui_customization.h"

namespace game {

// Lets a press select a layout proxy and a drag move it. The references are settled once on
// creation, and a press then makes this record the editor's current one and loads its size and
// opacity into the sliders. Dragging changes the proxy's anchored position directly and does not
// go through the editor, while the highlight follows the start and end of the drag.
void DragWindow::visit(engine::FieldVisitor& v) {
    v.field("dragRectTransform", dragRectTransform);
    v.field("canvas", canvas);
    v.field("index", index);
    v.field("isLockAcnhorPosition", isLockAcnhorPosition);
}

void DragWindow::on_created() {
    engine::SceneObject* parent = object()->parent();
    if (!dragRectTransform && parent) {
        dragRectTransform = parent->get_component<engine::RectTransform>();
    }
    if (!canvas) {
        // Starts at the parent and stops at the first Canvas going up, so a nested canvas wins
        // over the root one.
        for (engine::SceneObject* o = parent; o; o = o->parent()) {
            if (auto* c = o->get_component<engine::Canvas>()) {
                canvas = c;
                break;
            }
        }
    }
    if (!dragRectTransform) {
        engine::log_error(describe() + ": no proxy to drag: dragRectTransform is unset and the parent has no "
                                       "RectTransform");
    }
}

void DragWindow::on_pointer_down(const engine::PointerEvent&) {
    engine::RectTransform* rect = dragRectTransform.get();
    if (!rect) {
        return;
    }
    rect->object()->set_as_last_sibling();
    UICustomization* editor = UICustomization::Instance.get();
    if (!editor) {
        return;
    }
    // Has to come before the sliders move: their change notices act on the selected record, and
    // with the old index they would write this proxy's values into the previous one.
    editor->index = index;
    // Moving the sliders notifies as any change does, which re-applies the proxy's own values.
    if (engine::Slider* size = editor->buttonSize.get()) {
        size->set_value(rect->local_scale().x);
    }
    engine::RectTransform* selected = editor->proxy(index, "DragWindow");
    engine::Color shown;
    // The slider moves only when the proxy exists and proxy_color reports a colour; otherwise it
    // keeps its position.
    if (engine::Slider* opacity = editor->transparency.get();
        opacity && selected && UICustomization::proxy_color(*selected, shown)) {
        opacity->set_value(shown.a);
    }
}

void DragWindow::on_drag_begin(const engine::PointerEvent&) {
    ShowHighlight(true);
}

void DragWindow::on_drag(const engine::PointerEvent& e) {
    engine::RectTransform* rect = dragRectTransform.get();
    if (!rect) {
        return;
    }
    const float scale = canvas ? canvas->scale_factor() : 1.0f;
    // Pointer movement is divided by the canvas scale so the proxy keeps pace with the pointer: 30
    // pixels at a scale of 1.5 are 20 canvas units.
    engine::Vec2 position = rect->anchored_position + e.delta / scale;
    // Only y is held: a locked proxy at 195 dragged down by 10 would reach 185 and is put back to
    // 190, while x moves freely.
    if (isLockAcnhorPosition && position.y < kLockedMinY) {
        position.y = kLockedMinY;
    }
    rect->anchored_position = position;
}

void DragWindow::on_drag_end(const engine::PointerEvent&) {
    ShowHighlight(false);
}

void DragWindow::ShowHighlight(bool on) {
    engine::RectTransform* rect = dragRectTransform.get();
    // The highlight is the proxy's first child, so the order of the children in the scene matters.
    if (engine::SceneObject* highlight = rect ? rect->object()->child(0) : nullptr) {
        highlight->set_active(on);
    }
}

} // namespace game
