// Template copies: deep hierarchy, fields through the visit description, references re-pointed.
#include "recorder.h"
#include "test_world.h"

#include "engine/core/field_ops.h"

#include <gtest/gtest.h>

using core_tests::journal;
using core_tests::Recorder;
using engine::Ref;
using engine::SceneObject;
using testing_support::TestWorld;

namespace {

TEST(Copy, DeepCopyRepointsInsideReferencesAndKeepsOutsideOnes) {
    journal().clear();
    TestWorld world;
    SceneObject* outside = world.object("Outside");
    SceneObject* tmpl = world->create_template("Effect");
    tmpl->set_tag("effect");
    SceneObject* marker = world->create_object("Marker", tmpl);
    auto* root_rec = tmpl->add_component<Recorder>();
    auto* marker_rec = marker->add_component<Recorder>();
    root_rec->label = "root";
    root_rec->target = marker;   // inside
    root_rec->peer = marker_rec; // inside, a component
    marker_rec->label = "marker";
    marker_rec->target = outside; // outside
    EXPECT_TRUE(journal().empty()) << "templates never get callbacks";

    SceneObject* copy = world->instantiate_at(tmpl, {5.0f, 0.0f, 0.0f}, engine::Quat(1, 0, 0, 0));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(journal(),
              (std::vector<std::string>{"root:created", "root:enabled", "marker:created", "marker:enabled"}));
    auto* copy_rec = copy->get_component<Recorder>();
    SceneObject* copy_marker = copy->find_child("Marker");
    ASSERT_NE(copy_marker, nullptr);
    EXPECT_NE(copy_marker, marker);
    EXPECT_EQ(copy_rec->target.get(), copy_marker);
    EXPECT_EQ(copy_rec->peer.get(), copy_marker->get_component<Recorder>());
    EXPECT_EQ(copy_marker->get_component<Recorder>()->target.get(), outside);
    EXPECT_EQ(copy->tag(), "effect");
    EXPECT_EQ(world->find_with_tag("effect"), std::vector<SceneObject*>{copy});
    EXPECT_FLOAT_EQ(copy_marker->position().x, 5.0f);
    // The template itself is untouched.
    EXPECT_EQ(root_rec->target.get(), marker);
}

TEST(Copy, EmptyOrRemovedTemplateGivesOneErrorAndNothing) {
    TestWorld world;
    EXPECT_EQ(world->instantiate(nullptr), nullptr);
    SceneObject* tmpl = world->create_template("Gone");
    // Held before the removal: after it the raw pointer dangles.
    Ref<SceneObject> ref(tmpl);
    world->remove(tmpl);
    world.step();
    EXPECT_FALSE(ref);
    EXPECT_EQ(world->instantiate(ref.get()), nullptr);
    EXPECT_EQ(world.error_lines().size(), 2u);
}

TEST(Copy, RequiredReferencesAreReported) {
    class Needy : public engine::Component {
    public:
        const engine::ComponentType& type() const override { return Recorder::static_type(); }
        Ref<SceneObject> must;
        std::vector<Ref<SceneObject>> list;
        void visit(engine::FieldVisitor& v) override {
            v.field("must", must, engine::Need::Required);
            v.field("list", list, engine::Need::Required);
        }
    };
    TestWorld world;
    auto needy = std::make_shared<Needy>();
    needy->list.resize(2);
    SceneObject* obj = world.object("x");
    needy->list[0] = obj;
    EXPECT_EQ(engine::missing_required(*needy), (std::vector<std::string>{"must", "list[1]"}));
    needy->must = obj;
    needy->list[1] = obj;
    EXPECT_TRUE(engine::missing_required(*needy).empty());
}

TEST(Copy, DumpShowsTheTreeAndFields) {
    TestWorld world;
    SceneObject* root = world.object("Root");
    SceneObject* child = world.object("Child", root);
    auto* rec = child->add_component<Recorder>();
    rec->label = "x";
    rec->target = root;
    std::string text;
    engine::dump_object(*root, text);
    EXPECT_NE(text.find("Root"), std::string::npos);
    EXPECT_NE(text.find("  Child"), std::string::npos);
    EXPECT_NE(text.find("- Recorder"), std::string::npos);
    EXPECT_NE(text.find("label: \"x\""), std::string::npos);
    EXPECT_NE(text.find("target: Root"), std::string::npos);
}

} // namespace
