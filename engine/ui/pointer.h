// Pointer events (mouse and touches) and the interface of components that take them.
#pragma once

#include "engine/core/types.h"

namespace engine {

class SceneObject;

// UI positions are screen pixels with the origin at the bottom-left and y pointing up, the same
// orientation as canvas units, so a handler can add a pointer's movement to an anchored position.
struct PointerEvent {
    int pointer_id = 0;
    Vec2 position{0.0f};
    // Movement since the previous event this pointer sent to the same handler (for the first drag:
    // since the press).
    Vec2 delta{0.0f};
    Vec2 press_position{0.0f};
    // Topmost hit under the pointer at this moment, or nullptr.
    SceneObject* hit = nullptr;
};

// Bits of PointerHandler::pointer_events().
namespace pointer_events {
constexpr unsigned kDown = 1u;
constexpr unsigned kUp = 2u;
constexpr unsigned kClick = 4u;
// Drag begin, drag and drag end.
constexpr unsigned kDrag = 8u;
constexpr unsigned kAll = kDown | kUp | kClick | kDrag;
} // namespace pointer_events

// Implemented by components next to engine::Component. Each event goes to the nearest object, from
// the topmost hit upward, with an active component that takes that kind, so a label on a button does
// not swallow the button's click.
class PointerHandler {
public:
    virtual ~PointerHandler() = default;

    // The pointer_events bits this component takes.
    virtual unsigned pointer_events() const = 0;
    // True: drags start at the first movement instead of after the drag threshold (sliders).
    virtual bool drags_immediately() const { return false; }

    virtual void on_pointer_down(const PointerEvent&) {}
    // To the object that took the press, wherever the pointer is released.
    virtual void on_pointer_up(const PointerEvent&) {}
    // Released over the same click handler that took the press, with no drag in between.
    virtual void on_click(const PointerEvent&) {}
    virtual void on_drag_begin(const PointerEvent&) {}
    virtual void on_drag(const PointerEvent&) {}
    virtual void on_drag_end(const PointerEvent&) {}
};

} // namespace engine
