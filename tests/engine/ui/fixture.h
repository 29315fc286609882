// A world with one canvas and small builders for rectangles, images and buttons; test components that
// record the handler calls and pointer events they get.
#pragma once

#include "engine/core/engine.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"
#include "test_world.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ui_tests {

// Records every handler called on it by name, with its argument.
class Listener : public engine::Component {
    BB_COMPONENT(Listener)
public:
    static void methods(engine::MethodTable& m);

    void Ping() { calls.push_back("Ping"); }
    void Say(const std::string& s) { calls.push_back("Say " + s); }
    void Level(int n) { calls.push_back("Level " + std::to_string(n)); }
    void Amount(float f) { calls.push_back("Amount " + std::to_string(f)); }
    void Pressed(engine::Button* b) {
        calls.push_back("Pressed");
        sender = b;
    }
    // Slider notifications.
    void Value(float v) { values.push_back(v); }

    std::vector<std::string> calls;
    engine::Button* sender = nullptr;
    std::vector<float> values;
};

// Takes pointer events (which ones: `events`), writes them down, and moves its rectangle by each
// drag's movement divided by the canvas scale factor, as the control layout handles do.
class Probe : public engine::Component, public engine::PointerHandler {
    BB_COMPONENT(Probe)
public:
    unsigned pointer_events() const override { return events; }
    void on_pointer_down(const engine::PointerEvent& e) override { note("down", e); }
    void on_pointer_up(const engine::PointerEvent& e) override { note("up", e); }
    void on_click(const engine::PointerEvent& e) override { note("click", e); }
    void on_drag_begin(const engine::PointerEvent& e) override { note("begin", e); }
    void on_drag(const engine::PointerEvent& e) override;
    void on_drag_end(const engine::PointerEvent& e) override { note("end", e); }

    unsigned events = engine::pointer_events::kAll;
    std::vector<std::string> seen;
    std::vector<int> ids;

private:
    void note(const char* what, const engine::PointerEvent& e) {
        seen.emplace_back(what);
        ids.push_back(e.pointer_id);
    }
};

class UiWorld : public ::testing::Test {
protected:
    UiWorld();

    engine::UiSystem& ui() { return world->system<engine::UiSystem>(); }
    // A rectangle anchored at the canvas's (or parent's) bottom-left corner with its pivot there.
    engine::RectTransform* rect(const std::string& name, engine::SceneObject* parent, engine::Vec2 pos,
                                engine::Vec2 size);
    // The same with a raycast-target image, so pointers hit it.
    engine::SceneObject* panel(const std::string& name, engine::SceneObject* parent, engine::Vec2 pos,
                               engine::Vec2 size);
    engine::Button* button(const std::string& name, engine::SceneObject* parent, engine::Vec2 pos,
                           engine::Vec2 size);
    // Clicks at a point with the scripted pointer.
    void click_at(engine::Vec2 p, int id = 7);

    testing_support::TestWorld world;
    // 800 x 600 screen pixels, scale factor 1.
    engine::SceneObject* canvas_obj = nullptr;
    engine::Canvas* canvas = nullptr;
    Listener* listener = nullptr;
};

} // namespace ui_tests
