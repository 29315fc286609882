// The on-screen joystick of the touch-control kit: a press or drag on it gives a direction, -1..1 on
// each axis (x right, y forward), and moves its handle under the finger.
#pragma once

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/types.h"
#include "engine/ui/pointer.h"

namespace engine {
class RectTransform;
}

namespace platform {

// Sits on the joystick object; by default its child 0 is the background and child 1 the handle.
class TouchJoystick : public engine::Component, public engine::PointerHandler {
    BB_COMPONENT(TouchJoystick)
public:
    void visit(engine::FieldVisitor& v) override;
    void on_created() override;
    void on_disabled() override;

    unsigned pointer_events() const override {
        return engine::pointer_events::kDown | engine::pointer_events::kUp | engine::pointer_events::kDrag;
    }
    bool drags_immediately() const override { return true; }
    void on_pointer_down(const engine::PointerEvent& e) override;
    void on_pointer_up(const engine::PointerEvent& e) override;
    void on_drag(const engine::PointerEvent& e) override;
    void on_drag_end(const engine::PointerEvent& e) override;

    // The direction held now; zero when released or inside the dead zone. Length at most 1.
    engine::Vec2 value() const { return value_; }
    bool held() const { return holding_; }

    engine::Ref<engine::RectTransform> background;
    engine::Ref<engine::RectTransform> handle;
    // How far the handle may leave the centre, as a fraction of the background's radius.
    float handle_range = 1.0f;
    // Deflections shorter than this read as zero.
    float dead_zone = 0.1f;

private:
    void follow(const engine::PointerEvent& e);
    void release();
    void show_held(bool held);

    engine::Vec2 value_{0.0f};
    bool holding_ = false;
    int pointer_ = 0;
};

} // namespace platform
