// World objects authored in scene files: every component loads by name with its fields, a destroyed
// structure plants the game's growth template, and a missing required reference is refused by name.
#include "game/world/dis_able_trees.h"
#include "game/world/explod_object.h"
#include "game/world/health_picker.h"
#include "game/world/play_effect.h"
#include "game/world/red_zone.h"
#include "game/world/stomp_damage.h"
#include "game/world/tree_grow.h"
#include "game/world/zumo_deactivate_by_time.h"

#include "engine/components/components.h"
#include "engine/physics/collider.h"
#include "engine/scene_io/scene_io.h"
#include "test_world.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include <string>

using engine::SceneObject;
using testing_support::TestWorld;

namespace {

// One object per component under test, plus the objects they refer to. A "ref" resolves by id
// across the whole scene and regardless of order: Zone1 names "marker" before Marker is listed,
// and Sapling names it afterwards. "TreeGrowth" is a template, not an object here, so it has to
// come from the asset root. TpsPlayer is null on purpose, to show that this reference is optional
// while particle is not. Stomp keeps its Sounds group as fourth child because the component finds
// it by position.
const char* const kScene = R"({"objects": [
  {"name": "Fragmenter", "components": [{"type": "MeshFragmenter"}]},
  {"name": "Hut", "tag": "Untagged", "position": [4, 0, 0],
   "components": [
     {"type": "BoxCollider"}, {"type": "MeshHolder", "fields": {"mesh": "box"}}, {"type": "Renderer"},
     {"type": "ExplodObject", "fields": {
       "Health": 600, "Trees": [{"template": "TreeGrowth"}], "TreePostion": [{"ref": "spot"}],
       "Fire": {"ref": "fire"}, "healthCanvas": {"ref": "bar"}, "healthImage": {"ref": "fill"}}}],
   "children": [
     {"name": "Bar", "id": "bar", "position": [0, 3, 0],
      "children": [{"name": "Fill", "id": "fill", "components": [{"type": "Image"}]}]},
     {"name": "Fire", "id": "fire", "active": false},
     {"name": "Spot", "id": "spot", "position": [2, 0, 1]}]},
  {"name": "Zone1", "components": [
     {"type": "BoxCollider", "fields": {"isTrigger": true, "size": [20, 10, 20]}},
     {"type": "RedZone", "fields": {"msg": "Base one ahead", "_Regeneration": -2.5, "baseNumber": 1,
                                    "BaseIndicator": {"ref": "marker"}}}]},
  {"name": "Marker", "id": "marker"},
  {"name": "Pickup", "components": [
     {"type": "SphereCollider", "fields": {"isTrigger": true}},
     {"type": "HealthPicker", "fields": {"TpsPlayer": null, "particle": {"ref": "glow"}, "Health": 20,
                                         "Distance": 4}}],
   "children": [{"name": "Glow", "id": "glow"}]},
  {"name": "Grove", "components": [{"type": "DisAbleTrees"}]},
  {"name": "Speaker", "components": [{"type": "AudioSource"}, {"type": "SoundManager"}]},
  {"name": "Zavel", "tag": "effect", "components": [
     {"type": "Zumo_DeactivateByTime", "fields": {"DeactivateTime": 2, "_Destroy": true}}]},
  {"name": "Stomp", "components": [{"type": "StompDamage", "fields": {"DisableEffectTime": 7}}],
   "children": [{"name": "Ring"}, {"name": "Dust"}, {"name": "Glow"},
                {"name": "Sounds", "children": [
                  {"name": "S0", "components": [{"type": "AudioSource"}]},
                  {"name": "S1", "components": [{"type": "AudioSource"}]},
                  {"name": "S2", "components": [{"type": "AudioSource"}]},
                  {"name": "S3", "components": [{"type": "AudioSource"}]},
                  {"name": "S4", "components": [{"type": "AudioSource"}]}]}]},
  {"name": "Sapling", "components": [{"type": "TreeGrow", "fields": {"Tree": {"ref": "marker"}}}]}
]})";

class WorldFile : public ::testing::Test {
protected:
    // Runs before each test's load, because the template named in kScene and the stomp template
    // are looked up under this root.
    void SetUp() override { files().set_asset_root(BB_ASSETS_DIR); }
    engine::SceneFiles& files() { return world->system<engine::SceneFiles>(); }

    TestWorld world;
};

TEST_F(WorldFile, EveryWorldComponentLoadsWithItsFields) {
    std::string error;
    // Asserted rather than expected, since the lookups below dereference their results without a
    // null check.
    ASSERT_TRUE(files().load_scene_text(kScene, "World.json", error)) << error;

    auto* hut = world->find("Hut")->get_component<game::ExplodObject>();
    // The file sets Health, not initialHealth. Finding 600 here without a single step shows that
    // the creation steps ran during the load, after the fields were filled in.
    EXPECT_FLOAT_EQ(hut->initialHealth, 600.0f);
    ASSERT_EQ(hut->Trees.size(), 1u);
    // The slot holds the shared template itself, the same pointer that find_template returns, and
    // not a copy placed in the scene.
    EXPECT_EQ(hut->Trees[0].get(), files().find_template("TreeGrowth", error));
    EXPECT_EQ(hut->TreePostion[0].get(), world->find("Hut/Spot"));
    EXPECT_EQ(hut->Fire.get(), world->find("Hut/Fire"));
    EXPECT_EQ(hut->healthImage->object(), world->find("Hut/Bar/Fill"));
    // ExplodObject has no such entry in the file; the name is taken from the MeshHolder on the
    // same object.
    EXPECT_EQ(hut->_mesh, "box");

    auto* zone = world->find("Zone1")->get_component<game::RedZone>();
    EXPECT_EQ(zone->msg, "Base one ahead");
    EXPECT_FLOAT_EQ(zone->_Regeneration, -2.5f);
    EXPECT_EQ(zone->baseNumber, 1);
    EXPECT_EQ(zone->BaseIndicator.get(), world->find("Marker"));

    auto* pickup = world->find("Pickup")->get_component<game::HealthPicker>();
    EXPECT_FLOAT_EQ(pickup->Health, 20.0f);
    EXPECT_FLOAT_EQ(pickup->Distance, 4.0f);
    EXPECT_EQ(pickup->particle.get(), world->find("Pickup/Glow"));

    auto* zavel = world->find("Zavel")->get_component<game::Zumo_DeactivateByTime>();
    EXPECT_FLOAT_EQ(zavel->DeactivateTime, 2.0f);
    EXPECT_TRUE(zavel->_Destroy);
    EXPECT_FLOAT_EQ(world->find("Stomp")->get_component<game::StompDamage>()->DisableEffectTime, 7.0f);
    EXPECT_EQ(world->find("Sapling")->get_component<game::TreeGrow>()->Tree.get(), world->find("Marker"));
}

TEST_F(WorldFile, ADestroyedStructurePlantsTheGrowthTemplateThatRevealsItsMarker) {
    std::string error;
    ASSERT_TRUE(files().load_scene_text(kScene, "World.json", error)) << error;
    world.step();
    SceneObject* spot = world->find("Hut/Spot");
    // Copied by value before the hit, so the comparison uses where the spot stood while the hut
    // was intact. With the hut at (4, 0, 0) and the spot offset by (2, 0, 1), that is (6, 0, 1).
    const engine::Vec3 spot_at = spot->position();
    // Exactly the 600 health the file gives, so one hit brings the structure to zero. No step
    // follows before the lookup below, so the growth must be planted within this call.
    world->find("Hut")->get_component<game::ExplodObject>()->TPSApplyDamage(600.0f);

    SceneObject* growth = world->find("TreeGrowth");
    ASSERT_NE(growth, nullptr);
    EXPECT_NEAR(glm::distance(growth->position(), spot_at), 0.0f, 1e-4f);
    // The copy's Tree is filled in at planting with the structure's own spot, which is the object
    // revealed later.
    EXPECT_EQ(growth->get_component<game::TreeGrow>()->Tree.get(), spot);
    auto* sprout = growth->find_child("Sprout")->get_component<engine::ParticleSystem>();
    EXPECT_TRUE(sprout->is_playing()) << "started by PlayEffect although it does not play on its own";
    // Just past the growth delay of about ten seconds. The growth object removes itself in the
    // swap, so growth and sprout must not be used after this line; the check below searches by
    // name instead.
    world.advance(10.1);
    EXPECT_TRUE(spot->active_in_scene());
    EXPECT_EQ(world->find("TreeGrowth"), nullptr);
    EXPECT_TRUE(world.error_lines().empty());
}

// Checks the template in the game's assets, not kScene. StompDamage reaches its sounds by child
// index, so reordering the template's children or dropping a sound would break it without any load
// error.
TEST_F(WorldFile, TheStompTemplateHasItsTriggerAndFiveSoundsUnderItsFourthChild) {
    std::string error;
    SceneObject* stomp = files().find_template("StompEffect", error);
    ASSERT_NE(stomp, nullptr);
    ASSERT_NE(stomp->get_component<game::StompDamage>(), nullptr);
    auto* volume = stomp->get_component<engine::Collider>();
    ASSERT_NE(volume, nullptr);
    EXPECT_TRUE(volume->is_trigger());
    // Index and count come from the component's own constants, so the test keeps to the layout the
    // code actually reads.
    SceneObject* sounds = stomp->child(game::StompDamage::kSoundGroupIndex);
    ASSERT_NE(sounds, nullptr);
    // Extra children are allowed; only the first kSoundCount are used. The assertion also keeps
    // child(k) below within range.
    ASSERT_GE(sounds->child_count(), game::StompDamage::kSoundCount);
    for (size_t k = 0; k < game::StompDamage::kSoundCount; ++k) {
        auto* source = sounds->child(k)->get_component<engine::AudioSource>();
        ASSERT_NE(source, nullptr) << k;
        // Silent until the setting is applied on the copy's first frame, so nothing plays too loud.
        EXPECT_FLOAT_EQ(source->volume, 0.0f) << k;
    }
}

TEST_F(WorldFile, AMissingRequiredReferenceIsRefusedByName) {
    struct Case {
        const char* component;
        const char* field;
    };
    // The first three leave the required field out altogether. The last supplies the list but with
    // a null element, and expects the error to name the element as Trees[0], not just the list.
    const Case cases[] = {
        {R"({"type": "RedZone", "fields": {"msg": "x"}})", "BaseIndicator"},
        {R"({"type": "HealthPicker"})", "particle"},
        {R"({"type": "PlayEffect"})", "thisEffect"},
        {R"({"type": "ExplodObject", "fields": {"Trees": [null]}})", "Trees[0]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        // Wraps the component in a scene with one object called Thing, so each refusal has a
        // single possible cause.
        const std::string text =
            std::string(R"({"objects": [{"name": "Thing", "components": [)") + c.component + "]}]}";
        std::string error;
        EXPECT_FALSE(files().load_scene_text(text, "World.json", error));
        // The message must lead to the fault on its own: file and object here, then the field in
        // the next check.
        EXPECT_NE(error.find("World.json: Thing"), std::string::npos) << error;
        EXPECT_NE(error.find("required field '" + std::string(c.field) + "'"), std::string::npos) << error;
        // A refused load must leave no object behind. The next case reuses the same name, so a
        // leftover would also confuse its result.
        EXPECT_EQ(world->find("Thing"), nullptr) << "nothing half-loaded";
    }
}

} // namespace
