// Loading every kind of value and writing it back: the written file loads into the same objects.
#include "fixtures.h"
#include "test_world.h"

#include "engine/core/field_ops.h"

#include <gtest/gtest.h>

using engine::SceneFiles;
using engine::SceneObject;
using scene_io_tests::Beeper;
using scene_io_tests::journal;
using scene_io_tests::Mode;
using scene_io_tests::Probe;
using testing_support::TestWorld;

namespace {

// The values differ from the class defaults wherever a field is set on the root probe, so a field
// that is silently skipped shows up. Root refers to "panel" before that object appears in the
// text, which makes those forward references. The panel holds Probe, Beeper, Probe in that order,
// so that counting by type and counting by position give different answers.
const char* const kEveryKind = R"({
  "objects": [
    {
      "name": "Root", "id": "root", "tag": "baseone", "layer": 3, "survives": true,
      "position": [1, 2.5, -3], "rotation": [0, 90, 0], "scale": [2, 2, 2],
      "components": [
        {"type": "Probe", "fields": {
          "Flag": true, "Count": -12, "Speed": 0.1, "Label": "root probe",
          "Size": [3, 4], "Offset": [0.5, 0, -0.25], "Rect": [1, 2, 3, 4], "Tint": [1, 0.5, 0],
          "Ids": [1, 2, 3], "Weights": [0.25, 1e-3], "Words": ["a", "b c", "\"quoted\""],
          "Points": [[0, 0, 0], [1, 2, 3]], "Mode": "Fast",
          "Target": {"ref": "panel"}, "Peer": {"ref": "panel", "component": "Probe", "index": 1},
          "Any": {"ref": "panel", "component": "Beeper"},
          "Targets": [{"ref": "panel"}, null, {"ref": "root"}]
        }},
        {"type": "Beeper", "enabled": false}
      ],
      "children": [
        {"name": "Canvas", "children": [
          {"name": "PausePanel", "id": "panel", "active": false, "rotation": [30, 45, 10],
           "components": [
             {"type": "Probe", "fields": {"Label": "first"}},
             {"type": "Beeper", "fields": {"Clip": "stomp"}},
             {"type": "Probe", "fields": {"Label": "second", "Peer": {"ref": "panel", "component": "Probe"}}}
           ]}
        ]}
      ]
    },
    {"name": "Second"}
  ]
})";

TEST(SceneRoundTrip, EveryKindOfValueLoadsAsWritten) {
    TestWorld world;
    auto& files = world->system<SceneFiles>();
    std::string error;
    // Without the ASSERT, the lookups below would run on a world in which nothing was loaded.
    ASSERT_TRUE(files.load_scene_text(kEveryKind, "Every.json", error)) << error;

    SceneObject* root = world->find("Root");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->tag(), "baseone");
    EXPECT_EQ(root->layer(), 3);
    EXPECT_TRUE(root->survives_scene_change());
    EXPECT_EQ(root->local_position(), engine::Vec3(1.0f, 2.5f, -3.0f));
    // The angle is compared with a tolerance, while position and scale must match exactly.
    EXPECT_NEAR(root->local_euler().y, 90.0f, 1e-3f);
    EXPECT_EQ(root->local_scale(), engine::Vec3(2.0f));

    SceneObject* panel = root->find_child("Canvas/PausePanel");
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->active_self());
    auto* p = root->get_component<Probe>();
    EXPECT_TRUE(p->Flag);
    EXPECT_EQ(p->Count, -12);
    EXPECT_FLOAT_EQ(p->Speed, 0.1f);
    EXPECT_EQ(p->Label, "root probe");
    EXPECT_EQ(p->Size, engine::Vec2(3.0f, 4.0f));
    EXPECT_EQ(p->Offset, engine::Vec3(0.5f, 0.0f, -0.25f));
    EXPECT_EQ(p->Rect, engine::Vec4(1.0f, 2.0f, 3.0f, 4.0f));
    EXPECT_EQ(p->Tint, (engine::Color{1.0f, 0.5f, 0.0f, 1.0f})) << "three numbers leave alpha at 1";
    EXPECT_EQ(p->Ids, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(p->Weights, (std::vector<float>{0.25f, 1e-3f}));
    EXPECT_EQ(p->Words, (std::vector<std::string>{"a", "b c", "\"quoted\""}));
    EXPECT_EQ(p->Points, (std::vector<engine::Vec3>{{0, 0, 0}, {1, 2, 3}}));
    EXPECT_EQ(p->mode, Mode::Fast);
    EXPECT_EQ(p->Target.get(), panel);
    ASSERT_EQ(panel->component_count(), 3u);
    // The file asks for Probe with index 1. The panel's components are Probe (0), Beeper (1) and
    // Probe (2), so the second Probe is component 2.
    EXPECT_EQ(p->Peer.get(), panel->component(2)) << "index counts components of the named type";
    EXPECT_EQ(p->Any.get(), panel->get_component<Beeper>());
    ASSERT_EQ(p->Targets.size(), 3u);
    EXPECT_EQ(p->Targets[0].get(), panel);
    // A null in the list keeps its place as an empty reference, so root stays at position 2.
    EXPECT_FALSE(p->Targets[1]);
    EXPECT_EQ(p->Targets[2].get(), root);
    EXPECT_FALSE(root->get_component<Beeper>()->enabled());
    EXPECT_EQ(panel->get_component<Beeper>()->Clip, "stomp");

    // Fields the file leaves out keep the class defaults.
    auto* first = panel->get_component<Probe>();
    // This probe's text sets only the Label, so the other values must be those of the class: 7,
    // (1, 2) and Slow.
    EXPECT_EQ(first->Count, 7);
    EXPECT_EQ(first->Size, engine::Vec2(1.0f, 2.0f));
    EXPECT_EQ(first->mode, Mode::Slow);
    // The reference gives no index and so means the first Probe on the panel. The static_cast
    // relies on component 2 being a Probe, as checked through Peer above.
    EXPECT_EQ(static_cast<Probe*>(panel->component(2))->Peer.get(), first);
}

// Three comparisons build on each other: the dump of the reloaded scene equals the first dump, the
// author's id is still known, and a second write gives the same text as the first.
TEST(SceneRoundTrip, WrittenSceneLoadsIntoTheSameObjectsAndValues) {
    std::string written;
    std::string dump_before;
    {
        // The first world ends with this block, so only the two strings reach the second one and
        // no object can be shared by accident.
        TestWorld world;
        auto& files = world->system<SceneFiles>();
        std::string error;
        ASSERT_TRUE(files.load_scene_text(kEveryKind, "Every.json", error)) << error;
        ASSERT_TRUE(files.write_running_scene(written, error)) << error;
        dump_before = engine::dump_scene(world.engine());
    }
    TestWorld again;
    auto& files = again->system<SceneFiles>();
    std::string error;
    ASSERT_TRUE(files.load_scene_text(written, "Written.json", error)) << error << "\n" << written;
    // The dump prints fields left at their defaults too, so a value the writer wrongly left out
    // would show here as a difference.
    EXPECT_EQ(engine::dump_scene(again.engine()), dump_before) << written;

    // The authors' ids survive, and writing again gives the same text.
    SceneObject* panel = again->find("Root/Canvas/PausePanel");
    ASSERT_NE(panel, nullptr);
    // file_id returns a pointer, so it is checked for null before the next line reads through it.
    ASSERT_NE(files.file_id(*panel), nullptr);
    EXPECT_EQ(*files.file_id(*panel), "panel");
    std::string rewritten;
    ASSERT_TRUE(files.write_running_scene(rewritten, error)) << error;
    // Equal text means that saving a scene again without changes leaves its file unchanged.
    EXPECT_EQ(rewritten, written);
    // Transforms compare within float noise (the dump rounds them).
    EXPECT_NEAR(panel->local_euler().x, 30.0f, 1e-3f);
    EXPECT_NEAR(panel->local_euler().y, 45.0f, 1e-3f);
    EXPECT_NEAR(panel->local_euler().z, 10.0f, 1e-3f);
}

TEST(SceneRoundTrip, WriterGivesIdsToReferencedObjectsAndLeavesDefaultsOut) {
    TestWorld world;
    // Both objects get the same name on purpose: the name alone cannot serve as the id, so the
    // writer has to tell them apart itself.
    SceneObject* a = world.object("Same");
    SceneObject* b = world.object("Same");
    auto* probe = a->add_component<Probe>();
    probe->Target = b;
    probe->Speed = 0.1f;
    auto& files = world->system<SceneFiles>();
    std::string out;
    std::string error;
    ASSERT_TRUE(files.write_running_scene(out, error)) << error;
    // 0.1f is really about 0.100000001, but the writer must give the short form, which reads back
    // as the same float.
    EXPECT_NE(out.find(R"("Speed": 0.1)"), std::string::npos) << out;
    // Count still has its default of 7, so the field's name must not appear anywhere in the text.
    EXPECT_EQ(out.find("Count"), std::string::npos) << "a default value is not written\n" << out;

    TestWorld again;
    ASSERT_TRUE(again->system<SceneFiles>().load_scene_text(out, "Out.json", error)) << error << out;
    ASSERT_EQ(again->roots().size(), 2u);
    auto* loaded = again->roots()[0]->get_component<Probe>();
    // Target was set to the second object. Had both objects been given one id, the reference could
    // have come back pointing at the first.
    EXPECT_EQ(loaded->Target.get(), again->roots()[1].get()) << "two objects named alike keep apart\n" << out;
    EXPECT_FLOAT_EQ(loaded->Speed, 0.1f);
}

// The journal shows two things: the order of the calls, and that fields were already filled in,
// since an earlier call would have recorded the default label "probe".
TEST(SceneRoundTrip, CreatedCallsRunAfterTheWholeFileInFileOrderDepthFirst) {
    journal().clear();
    TestWorld world;
    std::string error;
    const char* text = R"({"objects": [
        {"name": "A", "components": [{"type": "Probe", "fields": {"Label": "a", "Target": {"ref": "c"}}}],
         "children": [{"name": "B", "components": [{"type": "Probe", "fields": {"Label": "b"}}]}]},
        {"name": "C", "id": "c", "components": [{"type": "Probe", "fields": {"Label": "c"}}]}]})";
    ASSERT_TRUE(world->system<SceneFiles>().load_scene_text(text, "Order.json", error)) << error;
    // A's child B comes before A's sibling C, which is what depth first means here.
    EXPECT_EQ(journal(), (std::vector<std::string>{"a:created", "b:created", "c:created"}));
    // A refers to C, which comes later in the file, so references are resolved only once the
    // objects they name are known.
    EXPECT_EQ(world->find("A")->get_component<Probe>()->Target.get(), world->find("C"));
}

} // namespace
