// A UI written as a scene file: it loads through the field descriptions, works, and writes back.
#include "engine/scene_io/scene_io.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_testing.h"
#include "fixture.h"

namespace ui_tests {
namespace {

// Loads a menu from JSON text, works it with headless clicks, writes the running scene out and
// loads that text into a second world to compare. The button and slider name their listener by the
// id "menu", so a click also proves that references between objects were resolved. The screen size
// has to be set before rectangles are read or clicked, because the canvas scales with it. The
// second test feeds a bad value and checks both the message and that nothing was left in the
// world.
constexpr const char* kMenu = R"({"objects": [
  {"name": "Menu", "id": "menu", "components": [{"type": "Listener"}]},
  {"name": "Canvas", "components": [
     {"type": "Canvas", "fields": {"scaleMode": "ScaleWithScreenSize", "referenceResolution": [400, 300],
                                   "matchWidthOrHeight": 0, "sortOrder": 2}}],
   "children": [
     {"name": "Play", "scale": [2, 2, 1], "components": [
        {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
                                             "anchoredPosition": [10, 10], "sizeDelta": [50, 20]}},
        {"type": "Image", "fields": {"color": [0.2, 0.6, 1], "fillMethod": "Horizontal", "fillAmount": 0.5,
                                     "sprite": "button"}},
        {"type": "Button", "fields": {"onClickTarget": {"ref": "menu", "component": "Listener"},
                                      "onClickMethod": "Say", "onClickArgument": "Text", "onClickText": "play"}}],
      "children": [
        {"name": "Label", "components": [
           {"type": "Text", "fields": {"text": "Play", "fontSize": 12, "alignment": "MiddleCenter",
                                       "raycastTarget": false}}]}]},
     {"name": "Volume", "components": [
        {"type": "RectTransform", "fields": {"anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5],
                                             "sizeDelta": [100, 10]}},
        {"type": "Image"},
        {"type": "Slider", "fields": {"minValue": 0, "maxValue": 10, "value": 4, "wholeNumbers": true,
                                      "onValueChangedTarget": {"ref": "menu"},
                                      "onValueChangedMethod": "Value"}}]}]}]})";

// Starts from a plain world without the canvas and listener that UiWorld offers, so what the tests
// find comes from the loaded text.
class UiSceneFile : public ::testing::Test {
protected:
    testing_support::TestWorld world;
};

TEST_F(UiSceneFile, LoadsWorksAndWritesBack) {
    auto& files = world->system<engine::SceneFiles>();
    std::string error;
    ASSERT_TRUE(files.load_scene_text(kMenu, "Menu.json", error)) << error;
    // Twice the reference size of 400 x 300. With the match at 0 only the width counts, so the
    // canvas scale is 800 / 400 = 2.
    world->system<engine::UiSystem>().set_screen_size({800, 600});
    auto* listener = engine::ui_testing::find(world.engine(), "Menu")->get_component<Listener>();

    // Canvas scale 2 from the width; the rectangle's own scale 2 on top.
    auto* play = engine::ui_testing::find(world.engine(), "Canvas/Play");
    // The offset takes the canvas scale only: 10 x 2 = 20. The size takes both scales: 50 x 2 x 2
    // = 200 wide and 20 x 2 x 2 = 80 high. The pivot at (0, 0) keeps the lower left corner in
    // place while the rectangle grows.
    engine::UiRect r = play->get_component<engine::RectTransform>()->screen_rect();
    EXPECT_EQ(r.min, engine::Vec2(20, 20));
    EXPECT_EQ(r.max, engine::Vec2(220, 100));
    ASSERT_TRUE(engine::ui_testing::click(world.engine(), *play));
    EXPECT_EQ(listener->calls, std::vector<std::string>{"Say play"});

    auto* slider = engine::ui_testing::find(world.engine(), "Volume")->get_component<engine::Slider>();
    EXPECT_FLOAT_EQ(slider->value(), 4.0f);
    // A click lands in the middle of the track, halfway from 0 to 10, so the value becomes 5. That
    // being the only entry also shows that loading the value 4 did not notify the listener.
    engine::ui_testing::click(world.engine(), *slider->object());
    EXPECT_EQ(listener->values, std::vector<float>{5.0f});

    std::string written;
    ASSERT_TRUE(files.write_running_scene(written, error)) << error;
    // A separate world, so that whatever is found in it can only have come from the written text.
    testing_support::TestWorld again;
    ASSERT_TRUE(again->system<engine::SceneFiles>().load_scene_text(written, "Menu.json", error)) << error;
    auto* play2 = engine::ui_testing::find(again.engine(), "Canvas/Play");
    auto* img = play2->get_component<engine::Image>();
    EXPECT_FLOAT_EQ(img->fill_amount(), 0.5f);
    EXPECT_EQ(img->fill_method, engine::FillMethod::Horizontal);
    EXPECT_EQ(play2->child(0)->get_component<engine::Text>()->alignment, engine::TextAlignment::MiddleCenter);
    auto* b2 = play2->get_component<engine::Button>();
    // The reference must lead to the Listener of the second world. Comparing the pointers catches
    // a target that was lost or bound to another component.
    EXPECT_EQ(b2->click_handler.target.get(),
              engine::ui_testing::find(again.engine(), "Menu")->get_component<Listener>());
    EXPECT_EQ(b2->text_argument, "play");
    auto* canvas2 = engine::ui_testing::find(again.engine(), "Canvas")->get_component<engine::Canvas>();
    EXPECT_EQ(canvas2->scale_mode, engine::CanvasScaleMode::ScaleWithScreenSize);
    EXPECT_EQ(canvas2->sort_order, 2);
}

TEST_F(UiSceneFile, UnknownUiFieldIsRefusedNamingThePlace) {
    std::string error;
    // The canvas is valid and only the fill method of its child is not, so the failure lies deep
    // inside an otherwise good scene.
    EXPECT_FALSE(world->system<engine::SceneFiles>().load_scene_text(
        R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
             {"name": "Meter", "components": [{"type": "Image", "fields": {"fillMethod": "Diagonal"}}]}]}]})",
        "Gameplay.json", error));
    // The message must give the file, the object's path and the component, which is what a person
    // needs to find the mistake in a large scene.
    EXPECT_NE(error.find("Gameplay.json: Canvas/Meter: Image"), std::string::npos) << error;
    // A refused file leaves nothing behind, not even the objects that come before the faulty one.
    EXPECT_EQ(engine::ui_testing::find(world.engine(), "Canvas"), nullptr);
}

} // namespace
} // namespace ui_tests
