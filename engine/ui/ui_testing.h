// Headless UI helpers for tests and the autoplay: find UI objects by path, click them, drag across.
#pragma once

#include "engine/core/types.h"

#include <functional>
#include <string_view>

namespace engine {

class Engine;
class SceneObject;

namespace ui_testing {

// Scripted pointers use ids from here up, apart from the mouse (0) and touches.
constexpr int kPointerId = 1000;

// An object by path from a root ("Canvas/PausePanel/Resume"), by the end of a path ("PausePanel/
// Resume"), or by name; inactive objects are found too. nullptr when there is none.
SceneObject* find(Engine& engine, std::string_view path);

// Where a click on the object lands: the centre of its screen rectangle (UI pixels, origin
// bottom-left). False when it is not under a canvas.
bool click_point(Engine& engine, const SceneObject& obj, Vec2& out);

// Presses and releases a scripted pointer at the centre of the object, routed like a real pointer.
// True when it was clicked; false, with a log line naming the object and the reason, when the object
// is missing, inactive, not under an active canvas, or covered there by something else (which then
// gets nothing). A button that is not interactable still counts as clicked: it took the pointer.
bool click(Engine& engine, std::string_view path);
bool click(Engine& engine, SceneObject& obj);

// Presses at `from`, then per frame runs `step` and moves one even part of the way, and releases at
// `to` after `frames` frames (0: moves and releases at once). Positions in UI pixels.
void drag(Engine& engine, Vec2 from, Vec2 to, int frames, const std::function<void()>& step,
          int pointer_id = kPointerId);
// The same from the centre of the object, by `offset` UI pixels; false (logged) as click() refuses.
bool drag_by(Engine& engine, SceneObject& obj, Vec2 offset, int frames, const std::function<void()>& step,
             int pointer_id = kPointerId);

} // namespace ui_testing
} // namespace engine
