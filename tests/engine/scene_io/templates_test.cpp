// Templates: loaded on first use from templates/, cached, referenced from scenes, copied at run time.
#include "fixtures.h"
#include "test_world.h"

#include <gtest/gtest.h>

using engine::SceneFiles;
using engine::SceneObject;
using scene_io_tests::Probe;
using scene_io_tests::Spawner;
using scene_io_tests::TempAssets;
using testing_support::TestWorld;

namespace {

// The effect's root points at its own child and at itself; the scene points at the effect.
const char* const kEffect = R"({"objects": [
  {"name": "StompEffect", "id": "self", "tag": "effect",
   "components": [{"type": "Probe", "fields": {"Label": "effect", "Target": {"ref": "shock"},
                                              "Targets": [{"ref": "self"}]}},
                  {"type": "AudioSource", "fields": {"clip": "stomp"}}],
   "children": [{"name": "Shock", "id": "shock", "position": [0, 0.5, 0],
                 "components": [{"type": "Probe", "fields": {"Label": "shock", "Peer": {"ref": "self",
                                 "component": "Probe"}}}]}]}
]})";

// Player and Other name the same template so that their pointers can be compared. Sound adds
// "component", which makes the reference resolve to the AudioSource on the template's root instead
// of to the object itself.
const char* const kScene = R"({"objects": [
  {"name": "Player", "components": [{"type": "Spawner", "fields": {
      "Effect": {"template": "StompEffect"},
      "Sound": {"template": "StompEffect", "component": "AudioSource"}}}]},
  {"name": "Other", "components": [{"type": "Spawner", "fields": {"Effect": {"template": "StompEffect"}}}]}
]})";

// Each test gets its own asset directory and world, so a template cached in one test is unknown in
// the next. assets_ is declared before world_ and is therefore destroyed after it.
class Templates : public testing::Test {
protected:
    // The root has to be set before a lookup can find a file. Templates are read on first use, so
    // a test may still write more of them after this has run.
    void SetUp() override {
        assets_.write("templates/StompEffect.json", kEffect);
        files().set_asset_root(assets_.root());
    }
    SceneFiles& files() { return world_->system<SceneFiles>(); }

    TempAssets assets_;
    TestWorld world_;
};

TEST_F(Templates, SceneReferenceLoadsTheTemplateOnceAndCopiesRepointInsideReferences) {
    // The journal is reached through a free function, not through the fixture, so entries from an
    // earlier test would otherwise be counted here.
    scene_io_tests::journal().clear();
    std::string error;
    ASSERT_TRUE(files().load_scene_text(kScene, "Gameplay.json", error)) << error;
    auto* spawner = world_->find("Player")->get_component<Spawner>();
    SceneObject* tmpl = spawner->Effect.get();
    ASSERT_NE(tmpl, nullptr);
    EXPECT_FALSE(tmpl->in_scene()) << "a template never joins the scene";
    // The template's root carries the tag "effect", so a template that had joined the scene would
    // show up in this search.
    EXPECT_EQ(world_->find_with_tag("effect").size(), 0u);
    EXPECT_EQ(world_->find("Other")->get_component<Spawner>()->Effect.get(), tmpl) << "one cached copy";
    EXPECT_EQ(files().find_template("StompEffect", error), tmpl);
    // The component reference leads into the same cached object that Effect points at, not into a
    // second load of the file.
    EXPECT_EQ(spawner->Sound.get(), tmpl->get_component<engine::AudioSource>());
    // This has to be checked before the copy is made, because instantiating adds the entries
    // expected further down.
    EXPECT_TRUE(scene_io_tests::journal().empty()) << "templates get no callbacks";

    // Copying has to redirect every reference that pointed inside the template. The checks cover a
    // single field from parent to child, a list element pointing at the root itself, and a
    // component reference from child back to parent.
    SceneObject* copy = world_->instantiate_at(tmpl, {4.0f, 0.0f, 0.0f}, engine::Quat(1, 0, 0, 0));
    ASSERT_NE(copy, nullptr);
    SceneObject* shock = copy->find_child("Shock");
    ASSERT_NE(shock, nullptr);
    auto* root_probe = copy->get_component<Probe>();
    EXPECT_EQ(root_probe->Target.get(), shock);
    ASSERT_EQ(root_probe->Targets.size(), 1u);
    EXPECT_EQ(root_probe->Targets[0].get(), copy);
    EXPECT_EQ(shock->get_component<Probe>()->Peer.get(), root_probe);
    EXPECT_FLOAT_EQ(shock->position().y, 0.5f);
    EXPECT_EQ(world_->find_with_tag("effect"), std::vector<SceneObject*>{copy});
    // Each Probe reports once, the root before its child, under the Label copied from the
    // template.
    EXPECT_EQ(scene_io_tests::journal(), (std::vector<std::string>{"effect:created", "shock:created"}));
    // The template itself still points into itself.
    EXPECT_EQ(tmpl->get_component<Probe>()->Target.get(), tmpl->find_child("Shock"));
}

// Tree points at Sapling, and Sapling points at Tree and at itself. A template must be findable
// before its own references are resolved, otherwise loading these two would recurse without end.
TEST_F(Templates, TemplatesMayReferToEachOtherAndThemselves) {
    assets_.write("templates/Tree.json", R"({"objects": [{"name": "Tree", "components": [
        {"type": "Spawner", "fields": {"Effect": {"template": "Sapling"}}}]}]})");
    assets_.write("templates/Sapling.json", R"({"objects": [{"name": "Sapling", "components": [
        {"type": "Spawner", "fields": {"Effect": {"template": "Tree"}}},
        {"type": "Probe", "fields": {"Target": {"template": "Sapling"}}}]}]})");
    std::string error;
    SceneObject* tree = files().find_template("Tree", error);
    // The list may be empty, and indexing an empty vector is undefined, so it is tested before its
    // first line is printed.
    ASSERT_NE(tree, nullptr) << (world_.error_lines().empty() ? "" : world_.error_lines()[0]);
    SceneObject* sapling = tree->get_component<Spawner>()->Effect.get();
    ASSERT_NE(sapling, nullptr);
    // Getting the same address back shows that the circle closes on the first Tree instead of
    // loading another one.
    EXPECT_EQ(sapling->get_component<Spawner>()->Effect.get(), tree);
    EXPECT_EQ(sapling->get_component<Probe>()->Target.get(), sapling);
}

// The failure has to travel back along the chain from Broken to Sapling to the scene. StompEffect,
// which is valid, does not save the load.
TEST_F(Templates, BrokenTemplateFailsTheSceneWithItsOwnMessageAndIsNotCached) {
    assets_.write("templates/Broken.json", R"({"objects": [{"name": "Broken", "children": [
        {"name": "Part", "components": [{"type": "Probe", "fields": {"Spead": 1}}]}]}]})");
    // Sapling loads fine but points at Broken, so it must go too.
    assets_.write("templates/Sapling.json", R"({"objects": [{"name": "Sapling", "components": [
        {"type": "Spawner", "fields": {"Effect": {"template": "Broken"}}}]}]})");
    const char* scene = R"({"objects": [{"name": "Player", "components": [
        {"type": "Spawner", "fields": {"Effect": {"template": "StompEffect"}}},
        {"type": "Probe", "fields": {"Target": {"template": "Sapling"}}}]}]})";
    std::string error;
    EXPECT_FALSE(files().load_scene_text(scene, "Gameplay.json", error));
    // The message names the file that holds the bad field, then the object path, component and
    // field. Neither Sapling.json nor Gameplay.json appears, although both lead there.
    EXPECT_EQ(error, "scene: Broken.json: Broken/Part: Probe: unknown field 'Spead'");
    // The failed load leaves no root behind, not even Player, whose Spawner refers to a valid
    // template.
    EXPECT_TRUE(world_->roots().empty());
    world_.step();

    // Fixed on disk: the next use loads it afresh.
    assets_.write("templates/Broken.json", R"({"objects": [{"name": "Broken"}]})");
    // The scene text and Sapling.json are unchanged, so this passes only if neither failed
    // template was kept.
    EXPECT_TRUE(files().load_scene_text(scene, "Gameplay.json", error)) << error;
    SceneObject* sapling = world_->find("Player")->get_component<Probe>()->Target.get();
    ASSERT_NE(sapling, nullptr);
    // Sapling's reference and a direct lookup must agree on one Broken, which shows that the
    // reloaded template is cached again.
    EXPECT_EQ(sapling->get_component<Spawner>()->Effect.get(), files().find_template("Broken", error));
}

// Each kind of failure must give a null result, fill in the error and log the same text exactly
// once.
TEST_F(Templates, FindTemplateReportsWhatIsWrong) {
    struct Case {
        std::string name;
        std::string file;
        std::string message;
    };
    // An empty file text means that no file is written. For '../StompEffect' the message concerns
    // the name, not a file that cannot be read, so the name is refused before any reading.
    const std::vector<Case> cases = {
        {"Missing", "",
         "scene: no template 'Missing' (cannot read " + assets_.root() + "/templates/Missing.json)"},
        {"../StompEffect", "", "scene: template name '../StompEffect' is not a plain file name"},
        {"Two", R"({"objects": [{"name": "A"}, {"name": "B"}]})",
         "scene: Two.json: a template holds exactly one object, found 2"},
        {"Needs", R"({"objects": [{"name": "Needs", "components": [{"type": "Needy"}]}]})",
         "scene: Needs.json: Needs: Needy: required field 'Player' is not set"},
    };
    for (const Case& c : cases) {
        if (!c.file.empty()) {
            assets_.write("templates/" + c.name + ".json", c.file);
        }
        // Without this the lines of earlier cases would stay in the log, and the comparison with a
        // single message would fail from the second case on.
        world_.clear_log();
        std::string error;
        EXPECT_EQ(files().find_template(c.name, error), nullptr) << c.name;
        EXPECT_EQ(error, c.message);
        EXPECT_EQ(world_.error_lines(), std::vector<std::string>{c.message});
    }
}

TEST_F(Templates, RemovedTemplateIsLoadedAgain) {
    std::string error;
    SceneObject* first = files().find_template("StompEffect", error);
    ASSERT_NE(first, nullptr);
    // Removing a template must also end its place in the cache, or the next lookup would hand out
    // an object that is gone. The step runs a frame between the removal and that lookup.
    world_->remove(first);
    world_.step();
    SceneObject* second = files().find_template("StompEffect", error);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->alive());
    // The name may be absent, so it is tested before it is dereferenced. An absent name becomes an
    // empty string and fails the comparison.
    EXPECT_EQ(files().template_name(*second) ? *files().template_name(*second) : "", "StompEffect");
}

} // namespace
