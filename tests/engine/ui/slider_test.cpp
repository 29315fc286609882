// Sliders: every value change notifies, from code and from the pointer; clamping, fill and handle.
#include "fixture.h"

using engine::Slider;
using engine::Vec2;

namespace ui_tests {
namespace {

class SliderTest : public UiWorld {
protected:
    SliderTest() {
        // A 200 x 20 track at (100, 100); the handle area is the slider itself.
        auto* obj = panel("Size", nullptr, {100, 100}, {200, 20});
        slider = obj->add_component<Slider>();
        slider->value_changed_handler = {listener, "Value"};
    }
    Slider* slider = nullptr;
};

TEST_F(SliderTest, ValueSetFromCodeNotifiesOnlyWhenItChanges) {
    slider->set_value(0.25f);
    slider->set_value(0.25f);
    slider->set_value(7.0f);
    slider->set_value(-1.0f);
    slider->set_value_without_notify(0.5f);
    EXPECT_EQ(listener->values, (std::vector<float>{0.25f, 1.0f, 0.0f}));
    EXPECT_FLOAT_EQ(slider->value(), 0.5f);
}

TEST_F(SliderTest, NanIsRefusedAndTheValueKept) {
    slider->set_value(0.4f);
    slider->set_value(std::nanf(""));
    EXPECT_FLOAT_EQ(slider->value(), 0.4f);
    EXPECT_EQ(listener->values.size(), 1u);
    EXPECT_TRUE(world.logged_containing("Canvas/Size (Slider): refused a NaN value"));
}

TEST_F(SliderTest, PointerPressAndDragSetTheValueAlongTheTrack) {
    slider->set_range(0.5f, 1.5f);
    listener->values.clear();
    ui().pointer_down(1, {150, 110}); // a quarter along
    ui().pointer_move(1, {250, 112}); // three quarters, tiny vertical wobble
    ui().pointer_move(1, {400, 110}); // past the end
    ui().pointer_up(1, {400, 110});
    EXPECT_EQ(listener->values, (std::vector<float>{0.75f, 1.25f, 1.5f}));
}

TEST_F(SliderTest, WholeNumbersRoundAndReversedDirectionRunsRightToLeft) {
    slider->set_range(0.0f, 10.0f);
    slider->whole_numbers = true;
    slider->direction = engine::SliderDirection::RightToLeft;
    listener->values.clear();
    ui().pointer_down(1, {130, 110}); // 15 % from the left: 85 % of the way from the right
    ui().pointer_up(1, {130, 110});
    EXPECT_EQ(listener->values, std::vector<float>{9.0f});
}

TEST_F(SliderTest, NotInteractableIgnoresThePointerButNotCode) {
    slider->interactable = false;
    ui().pointer_down(1, {250, 110});
    ui().pointer_up(1, {250, 110});
    EXPECT_TRUE(listener->values.empty());
    slider->set_value(0.3f);
    EXPECT_EQ(listener->values, std::vector<float>{0.3f});
}

TEST_F(SliderTest, FillAndHandleFollowTheValue) {
    auto* area = rect("Area", slider->object(), {0, 0}, {0, 0});
    area->anchor_max = Vec2(1.0f);
    auto* fill = rect("Fill", area->object(), {0, 0}, {0, 0});
    auto* handle = rect("Handle", area->object(), {0, 0}, {20, 20});
    handle->pivot = Vec2(0.5f);
    handle->anchor_min.y = handle->anchor_max.y = 0.5f;
    handle->object()->add_component<engine::Image>();
    slider->fill_rect = fill;
    slider->handle_rect = handle;

    slider->set_value(0.25f);
    EXPECT_EQ(fill->anchor_max, Vec2(0.25f, 1.0f));
    EXPECT_FLOAT_EQ(handle->screen_rect().center().x, 150.0f);

    // Grabbing the handle off its centre does not make it jump.
    listener->values.clear();
    ui().pointer_down(1, {155, 110});
    EXPECT_TRUE(listener->values.empty());
    ui().pointer_move(1, {205, 110});
    ui().pointer_up(1, {205, 110});
    EXPECT_EQ(listener->values, std::vector<float>{0.5f});
}

} // namespace
} // namespace ui_tests
