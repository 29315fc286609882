// The platform components load from a scene file by their registered names, with the field names a
// level designer writes, references included.
#include "engine/scene_io/scene_io.h"
#include "platform/character/character_health.h"
#include "platform/character/character_motor.h"
#include "platform/character/melee_attack.h"
#include "platform/character/third_person_camera.h"
#include "platform/dissolve/dissolve_effect.h"
#include "platform/fragmentation/mesh_fragmenter.h"
#include "platform/map_overlay/map_overlay.h"
#include "platform/touch/touch_button.h"
#include "test_world.h"

#include <gtest/gtest.h>

namespace {

// One scene text goes through the loader, and the resulting objects are compared with what was
// written. An "id" names an object and {"ref": ...} points to it, even ahead of its definition, as
// the motor's "fist" does. What a reference becomes depends on the field: melee receives the
// MeleeAttack on that object, while Wave receives the object itself. Most fields are written in
// camel case, such as walkSpeed for walk_speed, but Damage and Wave keep their member names.
const char* kScene = R"({"objects": [
  {"name": "Creature", "id": "creature", "tag": "Player", "components": [
    {"type": "CharacterController"},
    {"type": "CharacterMotor", "fields": {"walkSpeed": 9, "melee": {"ref": "fist"}}},
    {"type": "CharacterHealth", "fields": {"health": 250, "maxHealth": 300, "regeneration": 2}},
    {"type": "SoundPlayer"},
    {"type": "DissolveEffect", "enabled": false, "fields": {
      "fadingMode": "inByCutoff", "executionInterval": 0.1, "substituteMaterials": ["dissolve", "glow"],
      "targets": [{"ref": "body"}, {"ref": "head"}]}}],
   "children": [
    {"name": "Body", "id": "body", "components": [{"type": "MeshHolder"}, {"type": "Renderer"}]},
    {"name": "Head", "id": "head", "components": [{"type": "MeshHolder"}, {"type": "Renderer"}]},
    {"name": "Wave", "id": "wave", "active": false},
    {"name": "Fist", "id": "fist", "components": [
      {"type": "BoxCollider", "fields": {"isTrigger": true}},
      {"type": "MeleeAttack", "fields": {"Damage": 75, "Wave": {"ref": "wave"}}}]}]},
  {"name": "Camera", "components": [
    {"type": "Camera"},
    {"type": "ThirdPersonCamera", "fields": {"target": {"ref": "creature"}, "distance": 14}}]},
  {"name": "Fragmenter", "components": [{"type": "MeshFragmenter", "fields": {"piecesPerAxis": 4}}]},
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Stomp", "components": [
      {"type": "RectTransform"}, {"type": "Image"}, {"type": "Button"},
      {"type": "TouchButton", "fields": {"role": "stomp"}}],
     "children": [{"name": "Art", "components": [{"type": "Image"}, {"type": "ButtonSpriteAnimator"}]}]},
    {"name": "Joystick", "components": [{"type": "RectTransform"}, {"type": "TouchJoystick"}]},
    {"name": "Map", "components": [
      {"type": "RectTransform"},
      {"type": "MapOverlay", "fields": {"player": {"ref": "creature"}, "worldMax": [150, 150]}}]}]}
]})";

TEST(PlatformSceneFile, EveryComponentLoadsByNameWithItsFieldsAndReferences) {
    testing_support::TestWorld world;
    std::string error;
    // The loader's message is printed on failure, and the test stops there because the lookups
    // below rely on the objects being present.
    ASSERT_TRUE(world->system<engine::SceneFiles>().load_scene_text(kScene, "Platform.json", error)) << error;

    engine::SceneObject* creature = world->find("Creature");
    ASSERT_NE(creature, nullptr);
    auto* motor = creature->get_component<platform::CharacterMotor>();
    // A path with a slash walks down from parent to child. "Stomp" and "Map" further down are
    // found by name alone although they sit below the canvas.
    auto* fist = world->find("Creature/Fist")->get_component<platform::MeleeAttack>();
    // Both pointers are dereferenced from here on, so a missing component has to end the test.
    ASSERT_TRUE(motor && fist);
    EXPECT_FLOAT_EQ(motor->walk_speed, 9.0f);
    EXPECT_EQ(motor->melee.get(), fist);
    EXPECT_FLOAT_EQ(fist->Damage, 75.0f);
    // `Wave` is loaded inactive, so this also shows that neither the reference nor find_child()
    // skips inactive objects.
    EXPECT_EQ(fist->Wave.get(), creature->find_child("Wave"));
    EXPECT_FLOAT_EQ(creature->get_component<platform::CharacterHealth>()->max_health, 300.0f);

    auto* effect = creature->get_component<platform::DissolveEffect>();
    // "enabled" stands beside "fields" in the text, not inside it. A component that starts
    // disabled still gets all its fields, as the checks below show.
    EXPECT_FALSE(effect->enabled());
    EXPECT_EQ(effect->fading_mode, platform::FadingMode::InByCutoff);
    ASSERT_EQ(effect->targets.size(), 2u);
    // The list keeps the order of the text: "body" first, then "head" at index 1.
    EXPECT_EQ(effect->targets[1].get(), creature->find_child("Head"));
    // at() throws if the list came out too short, which fails the test, where [] would read past
    // the end.
    EXPECT_EQ(effect->substitute_materials.at(1), "glow");

    // The text refers to the creature object, but the field holds its CharacterMotor, so the
    // loader picks the component that fits the field.
    EXPECT_EQ(world->find("Camera")->get_component<platform::ThirdPersonCamera>()->target.get(), motor);
    // Read without a single step of the world: the fragmenter can be looked up as soon as loading
    // is done.
    EXPECT_EQ(platform::MeshFragmenter::instance(world.engine())->pieces_per_axis, 4);
    EXPECT_EQ(world->find("Stomp")->get_component<platform::TouchButton>()->role, "stomp");
    // The same kind of reference as the camera's, but this field holds an object, so it stays the
    // creature itself.
    EXPECT_EQ(world->find("Map")->get_component<platform::MapOverlay>()->player.get(), creature);
}

} // namespace
