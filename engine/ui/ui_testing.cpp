// Headless UI helpers: path lookup and scripted clicks and drags through the UI system's routing.
#include "engine/ui/ui_testing.h"

#include "engine/core/engine.h"
#include "engine/ui/ui_layout.h"
#include "engine/ui/ui_system.h"

#include <string>

namespace engine::ui_testing {

namespace {

// Turns a path into pointer events: find resolves the path to an object, click_point turns the
// object into the centre of its screen rectangle, and click or drag feeds that point to UiSystem.
// Object-based clicks and drags first go through aim, which hit-tests the point, so nothing is
// sent when the object is inactive or covered. The two searches behind find are recursive and
// depth-first, and a parent is tested before its children, so the first match in root and child
// order wins.
SceneObject* find_named(SceneObject& obj, std::string_view name) {
    if (obj.name() == name) {
        return &obj;
    }
    for (size_t i = 0; i < obj.child_count(); ++i) {
        if (SceneObject* f = find_named(*obj.child(i), name)) {
            return f;
        }
    }
    return nullptr;
}

// Matches only whole path segments: the character before the matched tail must be '/'. With
// "Canvas/PausePanel/Resume" (24 characters) and "PausePanel/Resume" (17), the tail starts at 7
// and index 6 is the slash. A path equal to the whole string does not match here; find tries that
// form first.
SceneObject* find_suffix(SceneObject& obj, std::string_view path) {
    std::string p = obj.path();
    if (p.size() > path.size() && p.compare(p.size() - path.size(), path.size(), path) == 0 &&
        p[p.size() - path.size() - 1] == '/') {
        return &obj;
    }
    for (size_t i = 0; i < obj.child_count(); ++i) {
        if (SceneObject* f = find_suffix(*obj.child(i), path)) {
            return f;
        }
    }
    return nullptr;
}

// The climb starts at `obj` itself, so an object counts as inside itself; a null `obj` gives
// false.
bool inside(const SceneObject* obj, const SceneObject* ancestor) {
    for (; obj; obj = obj->parent()) {
        if (obj == ancestor) {
            return true;
        }
    }
    return false;
}

// The point to press on `obj`, or false with the reason logged.
bool aim(Engine& engine, SceneObject& obj, const char* what, Vec2& point) {
    std::string who = std::string("ui: ") + what + " " + obj.path() + ": ";
    if (!obj.active_in_scene()) {
        log_error(who + "not active");
        return false;
    }
    if (!click_point(engine, obj, point)) {
        log_error(who + "not under an active canvas");
        return false;
    }
    SceneObject* hit = engine.system<UiSystem>().hit_test(point);
    if (!hit) {
        log_error(who + "nothing takes the pointer at its centre (it needs a raycast-target Image or Text)");
        return false;
    }
    // The hit may be a child, such as the label on a button, and that still counts as reaching
    // `obj`.
    if (!inside(hit, &obj)) {
        log_error(who + "covered by " + hit->path());
        return false;
    }
    return true;
}

} // namespace

SceneObject* find(Engine& engine, std::string_view path) {
    if (path.empty()) {
        return nullptr;
    }
    size_t slash = path.find('/');
    for (const auto& root : engine.roots()) {
        if (slash == std::string_view::npos) {
            if (SceneObject* f = find_named(*root, path)) {
                return f;
            }
        } else if (root->name() == path.substr(0, slash)) {
            if (SceneObject* f = root->find_child(path.substr(slash + 1))) {
                return f;
            }
        }
    }
    // The suffix search waits until no root matched, so a path anchored at a root wins over a
    // deeper object with the same ending.
    if (slash != std::string_view::npos) {
        for (const auto& root : engine.roots()) {
            if (SceneObject* f = find_suffix(*root, path)) {
                return f;
            }
        }
    }
    return nullptr;
}

bool click_point(Engine& engine, const SceneObject& obj, Vec2& out) {
    UiFrame frame;
    if (!obj.active_in_scene() || !resolve_frame(obj, ui_screen_size(&engine), frame)) {
        return false;
    }
    out = frame.screen_rect().center();
    return true;
}

bool click(Engine& engine, std::string_view path) {
    SceneObject* obj = find(engine, path);
    if (!obj) {
        log_error("ui: click " + std::string(path) + ": no such object");
        return false;
    }
    return click(engine, *obj);
}

bool click(Engine& engine, SceneObject& obj) {
    Vec2 point;
    if (!aim(engine, obj, "click", point)) {
        return false;
    }
    UiSystem& ui = engine.system<UiSystem>();
    // Press and release share one id and one point, with no frame between them.
    ui.pointer_down(kPointerId, point);
    ui.pointer_up(kPointerId, point);
    return true;
}

void drag(Engine& engine, Vec2 from, Vec2 to, int frames, const std::function<void()>& step, int pointer_id) {
    UiSystem& ui = engine.system<UiSystem>();
    ui.pointer_down(pointer_id, from);
    for (int i = 1; i <= frames; ++i) {
        if (step) {
            step();
        }
        // With 4 frames from x = 100 to 200 the moves land on 125, 150, 175 and 200. At 0 frames
        // the loop is skipped, so nothing divides by zero.
        float t = static_cast<float>(i) / static_cast<float>(frames);
        ui.pointer_move(pointer_id, from + (to - from) * t);
    }
    ui.pointer_up(pointer_id, to);
}

bool drag_by(Engine& engine, SceneObject& obj, Vec2 offset, int frames, const std::function<void()>& step,
             int pointer_id) {
    Vec2 from;
    if (!aim(engine, obj, "drag", from)) {
        return false;
    }
    // Only the starting point was hit-tested; the end may lie over another object or none.
    drag(engine, from, from + offset, frames, step, pointer_id);
    return true;
}

} // namespace engine::ui_testing
