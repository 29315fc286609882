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

// Checks what instantiate makes of a template: the hierarchy is duplicated, component fields
// travel through visit, and references to objects inside the template are moved to their
// counterparts in the copy, while outside ones stay. Recorder components log their callbacks to a
// shared journal, so it is cleared before its contents are compared. Removal is finished by the
// next world.step, after which a Ref to the object reads empty; the tests on reused storage depend
// on that order. The last tests use the same visit functions to find unset required references and
// to dump objects as text.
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
    // The order matters: each object is created before it is enabled, and the root finishes both
    // before its child begins.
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
    // The template carries the same tag, but the search must return only the live copy.
    EXPECT_EQ(world->find_with_tag("effect"), std::vector<SceneObject*>{copy});
    // The marker was never moved itself; it gets its 5 from the copied root it hangs under.
    EXPECT_FLOAT_EQ(copy_marker->position().x, 5.0f);
    // The template itself is untouched.
    EXPECT_EQ(root_rec->target.get(), marker);
}

// Every kind of field a visit function can describe, for copies.
enum class Mood { Calm, Angry, Sleepy };
// Names stand in the order of the enumerators, so Sleepy, value 2, is the third entry.
const char* const kMoodNames[] = {"Calm", "Angry", "Sleepy"};

// Holds one member for each kind of field, with defaults that differ from the values the test
// sets, so a field that was not copied shows. A new kind of field needs a member, a line in visit,
// and a value and check in the test below.
class AllFields : public engine::Component {
    BB_COMPONENT(AllFields)
public:
    bool b = false;
    int i = 0;
    float f = 0.0f;
    std::string s;
    engine::Vec2 v2{0.0f};
    engine::Vec3 v3{0.0f};
    engine::Vec4 v4{0.0f};
    engine::Color c;
    std::vector<int> ints;
    std::vector<float> floats;
    std::vector<std::string> strings;
    std::vector<engine::Vec3> points;
    Mood mood = Mood::Calm;
    std::vector<Mood> moods;
    Ref<SceneObject> one;
    std::vector<Ref<SceneObject>> many;
    void visit(engine::FieldVisitor& v) override {
        v.field("b", b);
        v.field("i", i);
        v.field("f", f);
        v.field("s", s);
        v.field("v2", v2);
        v.field("v3", v3);
        v.field("v4", v4);
        v.field("c", c);
        v.field("ints", ints);
        v.field("floats", floats);
        v.field("strings", strings);
        v.field("points", points);
        // The 3 is the length of kMoodNames; adding a mood means extending the enum, the table and
        // both counts together.
        v.field_enum("mood", mood, kMoodNames, 3);
        v.field_enum_list("moods", moods, kMoodNames, 3);
        v.field("one", one);
        v.field("many", many);
    }
};

TEST(Copy, EveryKindOfFieldIsCopiedAndInsideReferencesRepointed) {
    TestWorld world;
    SceneObject* outside = world.object("Outside");
    SceneObject* tmpl = world->create_template("Model");
    SceneObject* inner = world->create_object("Inner", tmpl);
    auto* a = tmpl->add_component<AllFields>();
    a->b = true;
    a->i = -7;
    a->f = 2.5f;
    // Long strings keep their characters on the heap, so the copy needs storage of its own rather
    // than a shared pointer.
    a->s = "a string too long to live inside the string object";
    a->v2 = {1, 2};
    a->v3 = {3, 4, 5};
    a->v4 = {6, 7, 8, 9};
    a->c = {0.1f, 0.2f, 0.3f, 0.4f};
    a->ints = {1, 2, 3};
    a->floats = {0.5f};
    a->strings = {"x", "another string too long for the small buffer"};
    a->points = {{1, 1, 1}, {2, 2, 2}};
    a->mood = Mood::Sleepy;
    a->moods = {Mood::Angry, Mood::Calm, Mood::Sleepy};
    a->one = inner;
    // One outside and one inside reference in the same list: the choice to re-point is made for
    // each element, not for the list.
    a->many = {Ref<SceneObject>(outside), Ref<SceneObject>(inner)};

    SceneObject* copy = world->instantiate(tmpl);
    ASSERT_NE(copy, nullptr);
    auto* b = copy->get_component<AllFields>();
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->b);
    EXPECT_EQ(b->i, -7);
    EXPECT_FLOAT_EQ(b->f, 2.5f);
    EXPECT_EQ(b->s, a->s);
    EXPECT_EQ(b->v2, a->v2);
    EXPECT_EQ(b->v3, a->v3);
    EXPECT_EQ(b->v4, a->v4);
    EXPECT_FLOAT_EQ(b->c.b, 0.3f);
    EXPECT_EQ(b->ints, a->ints);
    EXPECT_EQ(b->floats, a->floats);
    EXPECT_EQ(b->strings, a->strings);
    EXPECT_EQ(b->points, a->points);
    EXPECT_EQ(b->mood, Mood::Sleepy);
    EXPECT_EQ(b->moods, a->moods);
    SceneObject* copy_inner = copy->find_child("Inner");
    ASSERT_NE(copy_inner, nullptr);
    EXPECT_EQ(b->one.get(), copy_inner);
    ASSERT_EQ(b->many.size(), 2u);
    EXPECT_EQ(b->many[0].get(), outside);
    EXPECT_EQ(b->many[1].get(), copy_inner);
    // Copying reads the template in place: it is left as it was.
    EXPECT_EQ(a->s, "a string too long to live inside the string object");
    EXPECT_EQ(a->one.get(), inner);
    EXPECT_EQ(a->moods.size(), 3u);
}

// Removed copies give their storage to the copies after them: nothing of the old one may show
// through, and nothing still held may be taken.
TEST(Copy, CopiesAfterRemovalsStartFromTheTemplateAlone) {
    TestWorld world;
    SceneObject* tmpl = world->create_template("A template name long enough to need storage");
    tmpl->set_tag("effect");
    SceneObject* child = world->create_object("Child", tmpl);
    child->add_component<Recorder>()->label = "child";
    tmpl->add_component<Recorder>()->label = "root";

    SceneObject* first = world->instantiate(tmpl);
    ASSERT_NE(first, nullptr);
    // The copy changes after it is made: more children, components, another name.
    first->set_name("renamed with a name long enough to need storage of its own");
    // These additions belong to the first copy alone. If its child lists were reused without being
    // emptied, the child counts checked below would be 2 and 1 instead of 1 and 0.
    world.object("Extra", first);
    world.object("Extra2", first->find_child("Child"));
    first->add_component<AllFields>()->s = "left behind by the first copy, long";
    // Taken before the removal, so that the loop can check old handles stay empty while new copies
    // are made.
    const Ref<SceneObject> first_ref(first);
    const Ref<Recorder> first_rec(first->get_component<Recorder>());
    world->remove(first);
    world.step();
    ASSERT_FALSE(first_ref);
    ASSERT_FALSE(first_rec);

    // Each round removes its copy before the next begins, so later rounds can run on storage used
    // by earlier ones.
    for (int round = 0; round < 3; ++round) {
        SceneObject* copy = world->instantiate(tmpl);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->name(), tmpl->name());
        EXPECT_EQ(copy->tag(), "effect");
        EXPECT_EQ(copy->child_count(), 1u);
        // An assertion that stops the test, because a leftover component would make the lookups
        // below misleading.
        ASSERT_EQ(copy->component_count(), 1u);
        EXPECT_EQ(copy->get_component<AllFields>(), nullptr);
        EXPECT_EQ(copy->get_component<Recorder>()->label, "root");
        SceneObject* c = copy->find_child("Child");
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->child_count(), 0u);
        EXPECT_EQ(c->get_component<Recorder>()->label, "child");
        // Old handles never reach the new copy, even where it reuses the old one's memory.
        EXPECT_FALSE(first_ref);
        EXPECT_FALSE(first_rec);
        // A single hit also shows that the removed copies have left the tag lookup.
        EXPECT_EQ(world->find_with_tag("effect"), std::vector<SceneObject*>{copy});
        world->remove(copy);
        world.step();
    }
}

TEST(Copy, ARemovedObjectStillHeldKeepsItsChildrenAndComponents) {
    TestWorld world;
    SceneObject* tmpl = world->create_template("Model");
    world->create_object("Child", tmpl);
    tmpl->add_component<Recorder>();
    SceneObject* copy = world->instantiate(tmpl);
    ASSERT_NE(copy, nullptr);
    // Held the way a system might hold one past its removal.
    const std::shared_ptr<engine::Object> held = copy->shared_from_this();
    // The shared pointer above keeps the object's memory valid past the step; without it, reading
    // through copy afterwards would be a use after free.
    world->remove(copy);
    world.step();
    // Being removed and being freed are separate: the object is no longer alive, yet its name,
    // children and components can still be read.
    EXPECT_FALSE(copy->alive());
    EXPECT_EQ(copy->name(), "Model");
    EXPECT_EQ(copy->child_count(), 1u);
    EXPECT_EQ(copy->component_count(), 1u);
    SceneObject* next = world->instantiate(tmpl);
    ASSERT_NE(next, nullptr);
    // The held object still occupies its memory, so the new copy must lie elsewhere.
    EXPECT_NE(next, copy);
    EXPECT_EQ(copy->child_count(), 1u) << "a held object's lists are not handed to the next copy";
}

TEST(Copy, ACopyMadeWhileAnotherIsRemovedInTheSameFrameIsWhole) {
    TestWorld world;
    SceneObject* tmpl = world->create_template("Model");
    world->create_object("Child", tmpl);
    tmpl->add_component<Recorder>()->label = "m";
    SceneObject* old = world->instantiate(tmpl);
    // No step has run yet, so the removal of the old copy is still being carried out when the
    // fresh one is made from the same template.
    world->remove(old);
    SceneObject* fresh = world->instantiate(tmpl);
    const Ref<SceneObject> fresh_ref(fresh);
    world.step();
    // Stops the test if the step took the fresh copy along with the old one, since the raw pointer
    // used below would then dangle.
    ASSERT_TRUE(fresh_ref);
    EXPECT_EQ(fresh->child_count(), 1u);
    EXPECT_EQ(fresh->get_component<Recorder>()->label, "m");
    EXPECT_TRUE(fresh->active_in_scene());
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
    // One line for the null pointer and one for the emptied Ref, so a failed call reports once and
    // not again further down.
    EXPECT_EQ(world.error_lines().size(), 2u);
}

TEST(Copy, RequiredReferencesAreReported) {
    class Needy : public engine::Component {
    public:
        // Borrows Recorder's type, as this local class registers none of its own. That is enough
        // here because the component is never added to an object.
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
    // Two empty references to start with; filling only the first shows that the elements are
    // checked one by one.
    needy->list.resize(2);
    SceneObject* obj = world.object("x");
    needy->list[0] = obj;
    // Results come in the order visit names the fields, and a list element is reported with its
    // index, so "list[1]" is the second entry.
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
    // The two leading spaces are the point of this check: a child is indented below its parent.
    EXPECT_NE(text.find("  Child"), std::string::npos);
    EXPECT_NE(text.find("- Recorder"), std::string::npos);
    EXPECT_NE(text.find("label: \"x\""), std::string::npos);
    // A reference is written as the name of the object it points to. Printing that object in full
    // would never end here, since the child points back at its own root.
    EXPECT_NE(text.find("target: Root"), std::string::npos);
}

} // namespace
