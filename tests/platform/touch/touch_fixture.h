// A screen-sized canvas and rectangle helpers shared by the touch-kit tests.
#pragma once

#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"
#include "test_world.h"

#include <gtest/gtest.h>

#include <string>

namespace touch_tests {

// The UI system's default 1280 x 720 screen at one pixel per canvas unit; the centre is (640, 360).
class TouchKit : public ::testing::Test {
protected:
    void SetUp() override {
        canvas = world.object("Canvas");
        canvas->add_component<engine::Canvas>();
        world.step();
    }

    // A rectangle of `size` whose centre sits `offset` from its parent's centre, with an image of `color`.
    engine::SceneObject* panel(const std::string& name, engine::SceneObject* parent, engine::Vec2 size,
                               engine::Vec2 offset = engine::Vec2(0.0f),
                               engine::Color color = engine::Color{}) {
        engine::SceneObject* o = world.object(name, parent);
        auto* rt = o->add_component<engine::RectTransform>();
        rt->size_delta = size;
        rt->anchored_position = offset;
        o->add_component<engine::Image>()->color = color;
        return o;
    }

    engine::UiSystem& ui() { return world->system<engine::UiSystem>(); }

    testing_support::TestWorld world;
    engine::SceneObject* canvas = nullptr;
};

} // namespace touch_tests
