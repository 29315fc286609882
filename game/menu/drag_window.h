// DragWindow: the drag handle of one proxy in the control layout editor: a press selects the proxy for
// the sliders, a drag moves it in canvas units.
#pragma once

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/types.h"
#include "engine/ui/pointer.h"

#include <cstdint>

namespace engine {
class Canvas;
class RectTransform;
} // namespace engine

namespace game {

class DragWindow : public engine::Component, public engine::PointerHandler {
    BB_COMPONENT(DragWindow)
public:
    // Lowest anchored y of a locked proxy.
    static constexpr float kLockedMinY = 190.0f;

    void visit(engine::FieldVisitor& v) override;
    // Fills in the proxy (the parent's rectangle) and the canvas (the nearest above) when left unset.
    void on_created() override;

    unsigned pointer_events() const override {
        return engine::pointer_events::kDown | engine::pointer_events::kDrag;
    }
    // Brings the proxy to the front and points the editor and its sliders at this record.
    void on_pointer_down(const engine::PointerEvent& e) override;
    void on_drag_begin(const engine::PointerEvent& e) override;
    void on_drag(const engine::PointerEvent& e) override;
    void on_drag_end(const engine::PointerEvent& e) override;

    engine::Ref<engine::RectTransform> dragRectTransform;
    engine::Ref<engine::Canvas> canvas;
    // This proxy's record in the editor's uiButtons.
    int32_t index = 0;
    // Keeps the proxy's anchored y at kLockedMinY or above while dragging.
    bool isLockAcnhorPosition = false;

private:
    void ShowHighlight(bool on);

    // Where the pointer has taken the proxy since the drag began, before snapping.
    engine::Vec2 unsnapped_{0.0f};
};

} // namespace game
