// Cutscene content authored as a scene file: a timeline driving a camera and a typewriter by name.
#include "game/cutscene/timeline.h"
#include "game/cutscene/tw_regular.h"
#include "test_world.h"

#include "engine/scene_io/scene_io.h"
#include "engine/ui/text.h"

#include <gtest/gtest.h>

#include <string>

using testing_support::TestWorld;

namespace {

constexpr const char* kScene = R"({"objects": [
  {"name": "Cutscene", "components": [{"type": "Timeline", "fields": {
      "target": {"ref": "msg"}, "eventTimes": [0.75], "eventMethods": ["SkipTypewriter"],
      "camera": {"ref": "cam"}, "cameraTimes": [0, 2], "cameraPositions": [[0, 2, 0], [4, 2, 0]],
      "cameraLookTargets": [[0, 2, 5], [4, 2, 5]], "interpolation": "Linear"}}]},
  {"name": "CutsceneCamera", "id": "cam"},
  {"name": "Message", "id": "msg", "components": [
      {"type": "Text", "fields": {"text": "Hello"}},
      {"type": "TW_Regular", "fields": {"pointer": 2, "timeOut": 0.5, "LaunchOnStart": false, "сharIndex": 1}}]}
]})";

TEST(CutsceneSceneFile, TimelineSkipsTheTypewriterAndFliesTheCameraAsAuthored) {
    TestWorld world(50.0f);
    std::string error;
    ASSERT_TRUE(world->system<engine::SceneFiles>().load_scene_text(kScene, "Cutscene.json", error)) << error;
    engine::SceneObject* cam = world->find("CutsceneCamera");
    auto* text = world->find("Message")->get_component<engine::Text>();
    ASSERT_NE(cam, nullptr);
    ASSERT_NE(text, nullptr);

    world.step();
    EXPECT_EQ(text->text, "H_   "); // the index kept from the file
    world.advance(0.6);
    EXPECT_EQ(text->text, "He_  ");
    world.advance(0.65); // the skip at 0.75 s, then the step at 1.0 s
    EXPECT_EQ(text->text, "Hell_");
    EXPECT_NEAR(cam->position().x, 2.5f, 0.05f);
    world.advance(0.5);
    EXPECT_EQ(text->text, "Hello");
    world.advance(1.0);
    EXPECT_NEAR(cam->position().x, 4.0f, 1e-4f);
    EXPECT_NEAR(cam->forward().z, 1.0f, 1e-4f);
    EXPECT_TRUE(world.error_lines().empty());
}

} // namespace
