// Slider: a value between min and max; every change, also one set from code, calls its bound handler.
#pragma once

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/ui/pointer.h"
#include "engine/ui/ui_handler.h"

namespace engine {

class RectTransform;

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

// The pointer sets the value from its place along the track: the rectangle of the handle's parent
// (or the fill's parent, or the slider's own rectangle). The optional fill is stretched from the start
// to the value and the optional handle is anchored at it.
class Slider : public Component, public PointerHandler {
    BB_COMPONENT(Slider)
public:
    void visit(FieldVisitor& v) override;
    void on_created() override;

    unsigned pointer_events() const override { return pointer_events::kDown | pointer_events::kDrag; }
    bool drags_immediately() const override { return true; }
    void on_pointer_down(const PointerEvent& e) override;
    void on_drag(const PointerEvent& e) override;

    float value() const { return value_; }
    // Clamps to the range (and rounds with whole numbers); when the value changes, calls the handler
    // with it. A NaN is refused with a warning.
    void set_value(float v);
    // The same without calling the handler (restoring a saved state).
    void set_value_without_notify(float v);
    // 0 at min, 1 at max.
    float normalized_value() const;
    void set_normalized_value(float t);

    float min_value() const { return min_; }
    float max_value() const { return max_; }
    // Changing the range re-clamps the value, which notifies when it moves.
    void set_range(float min_value, float max_value);

    bool interactable = true;
    bool whole_numbers = false;
    SliderDirection direction = SliderDirection::LeftToRight;
    Ref<RectTransform> fill_rect;
    Ref<RectTransform> handle_rect;
    UiHandler value_changed_handler;

private:
    float constrain(float v) const;
    bool store(float v);
    void update_visuals();
    void set_from_pointer(Vec2 position);

    float min_ = 0.0f;
    float max_ = 1.0f;
    float value_ = 0.0f;
    // Where on the handle the press landed, so grabbing the handle does not make it jump.
    Vec2 grab_offset_{0.0f};
};

} // namespace engine
