// Slider: value rules, notifications, fill and handle placement, and pointer tracking.
#include "engine/ui/slider.h"

#include "engine/core/scene_object.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_layout.h"
#include "engine/ui/ui_system.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
// Keeps a value inside a range and mirrors it in the anchors of the fill and handle rectangles.
// After creation, changes pass through store(), which constrains the value, ignores it if nothing
// changed and moves the visuals; set_value() adds the notification. Presses and drags reach it
// through set_from_pointer() and set_normalized_value(). grab_offset_ is set by a press and used
// by the drags that follow.
const char* const kDirectionNames[] = {"LeftToRight", "RightToLeft", "BottomToTop", "TopToBottom"};
} // namespace

void Slider::visit(FieldVisitor& v) {
    v.field("minValue", min_);
    v.field("maxValue", max_);
    v.field("value", value_);
    v.field("wholeNumbers", whole_numbers);
    v.field("interactable", interactable);
    v.field_enum("direction", direction, kDirectionNames, 4);
    v.field("fillRect", fill_rect);
    v.field("handleRect", handle_rect);
    value_changed_handler.visit(v, "onValueChangedTarget", "onValueChangedMethod");
}

void Slider::on_created() {
    // visit() can write the value directly, so it is brought into line here, without calling the
    // handler.
    value_ = constrain(value_);
    update_visuals();
}

float Slider::constrain(float v) const {
    // A range given backwards still bounds the value; the normalised value then runs backwards too.
    float lo = std::min(min_, max_);
    float hi = std::max(min_, max_);
    // std::clamp is undefined when its lower bound exceeds the upper one, hence the sorted pair.
    v = std::clamp(v, lo, hi);
    return whole_numbers ? std::round(v) : v;
}

bool Slider::store(float v) {
    // Tested first because a NaN passes through the clamp and never compares equal, so it would be
    // stored and reported as a change.
    if (std::isnan(v)) {
        log_warning("ui: " + object()->path() + " (Slider): refused a NaN value");
        return false;
    }
    v = constrain(v);
    // Compared after constraining: setting 12 on a 0..10 slider already at 10 is no change and
    // notifies nobody.
    if (v == value_) {
        return false;
    }
    value_ = v;
    update_visuals();
    return true;
}

void Slider::set_value(float v) {
    if (store(v)) {
        // Called after the value and the visuals are updated, with the stored value and not the
        // requested one.
        value_changed_handler.call(*this, Arg{value_});
    }
}

void Slider::set_value_without_notify(float v) {
    store(v);
}

float Slider::normalized_value() const {
    float span = max_ - min_;
    // Dividing by a signed span serves backward ranges too: from 10 to 0, a value of 8 gives -2 /
    // -10 = 0.2. An empty range reads as 0.
    return span != 0.0f ? std::clamp((value_ - min_) / span, 0.0f, 1.0f) : 0.0f;
}

void Slider::set_normalized_value(float t) {
    if (std::isnan(t)) {
        // Passed on unclamped so that store() logs and refuses it.
        return set_value(t);
    }
    set_value(min_ + (max_ - min_) * std::clamp(t, 0.0f, 1.0f));
}

void Slider::set_range(float min_value, float max_value) {
    min_ = min_value;
    max_ = max_value;
    set_value(value_);
    // Needed even when the value survives, since store() then returns early: 5 moves from 0.5 to
    // 0.25 when 0..10 becomes 0..20.
    update_visuals();
}

void Slider::update_visuals() {
    float t = normalized_value();
    bool vertical = direction == SliderDirection::BottomToTop || direction == SliderDirection::TopToBottom;
    bool reversed = direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
    int axis = vertical ? 1 : 0;
    if (RectTransform* fill = fill_rect.get()) {
        // Resetting both axes first clears what an earlier direction left behind. Then one edge
        // moves: at t 0.3 the fill spans 0 to 0.3, or 0.7 to 1 when reversed.
        fill->anchor_min = Vec2(0.0f);
        fill->anchor_max = Vec2(1.0f);
        if (reversed) {
            fill->anchor_min[axis] = 1.0f - t;
        } else {
            fill->anchor_max[axis] = t;
        }
    }
    if (RectTransform* handle = handle_rect.get()) {
        float at = reversed ? 1.0f - t : t;
        // Only the sliding axis is touched, so the handle keeps its own placement across the
        // track.
        handle->anchor_min[axis] = at;
        handle->anchor_max[axis] = at;
    }
}

void Slider::set_from_pointer(Vec2 position) {
    // The track is the rectangle the handle (or fill) moves in.
    const RectTransform* track = nullptr;
    // The handle's parent is tried before the fill's. The part itself cannot serve as the track,
    // because its rectangle moves with the value.
    for (const Ref<RectTransform>* part : {&handle_rect, &fill_rect}) {
        if (RectTransform* r = part->get(); r && r->object()->parent()) {
            track = r->object()->parent()->get_component<RectTransform>();
            if (track) {
                break;
            }
        }
    }
    if (!track) {
        track = get_component<RectTransform>();
    }
    UiFrame frame;
    if (!track || !resolve_frame(*track->object(), ui_screen_size(object()->engine()), frame)) {
        return;
    }
    bool vertical = direction == SliderDirection::BottomToTop || direction == SliderDirection::TopToBottom;
    bool reversed = direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
    int axis = vertical ? 1 : 0;
    // The offset is in screen pixels, so it comes off before the conversion to the track's own
    // units.
    Vec2 local = frame.to_local(position - grab_offset_);
    float span = frame.local_max[axis] - frame.local_min[axis];
    // A collapsed track has no position to read, and dividing by its span would fail.
    if (span <= 0.0f) {
        return;
    }
    float t = std::clamp((local[axis] - frame.local_min[axis]) / span, 0.0f, 1.0f);
    // On a track from -100 to 100, a point at 50 gives 150 / 200 = 0.75, or 0.25 when reversed.
    set_normalized_value(reversed ? 1.0f - t : t);
}

void Slider::on_pointer_down(const PointerEvent& e) {
    if (!interactable) {
        return;
    }
    // Cleared on each accepted press, or a press on the track would inherit the offset of an
    // earlier grab.
    grab_offset_ = Vec2(0.0f);
    if (RectTransform* handle = handle_rect.get(); handle && handle->object()->active_in_scene()) {
        UiRect r = handle->screen_rect();
        if (r.contains(e.position)) {
            // Taking hold of the handle leaves the value alone. Pressed 6 pixels right of its
            // centre, the handle keeps that distance during the drag instead of jumping to the
            // pointer.
            grab_offset_ = e.position - r.center();
            return;
        }
    }
    set_from_pointer(e.position);
}

void Slider::on_drag(const PointerEvent& e) {
    // Tested again on each drag, since the slider can be switched off while it is held.
    if (interactable) {
        set_from_pointer(e.position);
    }
}

} // namespace engine
