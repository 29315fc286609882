// Callbacks at the moments the engine promises, activation, tags, removal and references.
#include "recorder.h"
#include "test_world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

using core_tests::journal;
using core_tests::Recorder;
using engine::Ref;
using engine::SceneObject;
using testing_support::TestWorld;

namespace {

// Each test acts on a world, then compares the journal with the exact lines it expects. Recorder
// components write those lines as "label:event". GoogleTest builds a new fixture object for each
// test, so the world starts empty every time, but the journal is reached through a function and is
// shared by the tests.
class Lifecycle : public ::testing::Test {
protected:
    // Lines left by an earlier test would break the exact comparisons below. The world member is
    // already built when this runs, so the journal starts empty with the world in place.
    void SetUp() override { journal().clear(); }
    TestWorld world;
};

TEST_F(Lifecycle, CallbacksRunInTheOrderOfTheFrame) {
    SceneObject* obj = world.object("A");
    // Switched off first so that the label can be set before the created callback runs. On an
    // active object that callback would run inside add_component and log under the default label
    // "r".
    obj->set_active(false);
    auto* r = obj->add_component<Recorder>();
    r->label = "a";
    obj->set_active(true);
    // Created and enabled run inside the call that causes them; first frame waits for the next frame.
    EXPECT_EQ(journal(), (std::vector<std::string>{"a:created", "a:enabled"}));
    // Frame lines are off by default, so tests that don't ask for them see just the other
    // callbacks.
    r->log_frames = true;
    world.step();
    EXPECT_EQ(journal(), (std::vector<std::string>{"a:created", "a:enabled", "a:first_frame", "a:frame"}));
    journal().clear();
    // Off and on between two frames gives one disabled and one enabled, with no second created.
    obj->set_active(false);
    obj->set_active(true);
    EXPECT_EQ(journal(), (std::vector<std::string>{"a:disabled", "a:enabled"}));
    journal().clear();
    world->remove(obj);
    EXPECT_TRUE(journal().empty()) << "removal waits for the end of the frame";
    // The object still takes part in the frame that ends it: its frame call comes first, then
    // disabled, then removed. No second first_frame appears, although the component was switched
    // off and on since the last frame.
    world.step();
    EXPECT_EQ(journal(), (std::vector<std::string>{"a:frame", "a:disabled", "a:removed"}));
}

TEST_F(Lifecycle, ActivatingAParentRunsChildCallbacksBeforeReturning) {
    SceneObject* root = world.object("Root");
    root->set_active(false);
    SceneObject* child = world.object("Child", root);
    // The child gets its component before the root does, yet root's callbacks are expected first.
    // The order therefore comes from walking parent before child, not from the order of adding.
    auto* rc = child->add_component<Recorder>();
    rc->label = "child";
    auto* rr = root->add_component<Recorder>();
    rr->label = "root";
    EXPECT_TRUE(journal().empty()) << "nothing is created while inactive";
    root->set_active(true);
    EXPECT_EQ(journal(),
              (std::vector<std::string>{"root:created", "root:enabled", "child:created", "child:enabled"}));
    EXPECT_TRUE(child->active_in_scene());
    journal().clear();
    root->set_active(false);
    root->set_active(true);
    // Created runs once only.
    EXPECT_EQ(std::count(journal().begin(), journal().end(), "child:created"), 0);
}

TEST_F(Lifecycle, DisabledComponentIsCreatedButNotEnabledNorStarted) {
    SceneObject* obj = world.object("A");
    obj->set_active(false);
    auto* r = obj->add_component<Recorder>();
    // Disabled while the object is still inactive, so activation finds it already off and runs
    // created without enabled.
    r->set_enabled(false);
    obj->set_active(true);
    world.step(3);
    EXPECT_EQ(journal(), (std::vector<std::string>{"r:created"}));
    // Enabling later makes up for what was held back: enabled, then first_frame in the next frame.
    // Created is not repeated.
    r->set_enabled(true);
    world.step();
    EXPECT_EQ(journal(), (std::vector<std::string>{"r:created", "r:enabled", "r:first_frame"}));
}

TEST_F(Lifecycle, RemovalEmptiesReferencesToTheObjectItsChildrenAndComponents) {
    SceneObject* root = world.object("Root");
    SceneObject* child = world.object("Child", root);
    auto* comp = child->add_component<Recorder>();
    Ref<SceneObject> r_root(root);
    Ref<SceneObject> r_child(child);
    Ref<Recorder> r_comp(comp);
    // Just the root is named here; the child and its component must go with it, which the two
    // other references and the object count of zero confirm.
    world->remove(root);
    EXPECT_TRUE(r_root && r_child && r_comp) << "still there until the end of the frame";
    world.step();
    EXPECT_FALSE(r_root);
    EXPECT_FALSE(r_child);
    EXPECT_FALSE(r_comp);
    EXPECT_EQ(r_comp.get(), nullptr);
    EXPECT_EQ(world->object_count(), 0u);
}

// Removal walks copies of each object's components and children; nothing of a removed tree may
// outlive it in those copies, tree after tree.
TEST_F(Lifecycle, RemovedTreesAreFreedWithTheirComponents) {
    for (int round = 0; round < 3; ++round) {
        SceneObject* root = world.object("Root");
        root->add_component<Recorder>()->label = "root";
        SceneObject* left = world.object("Left", root);
        left->add_component<Recorder>()->label = "left";
        world.object("Leaf", left)->add_component<Recorder>()->label = "leaf";
        world.object("Right", root)->add_component<Recorder>()->label = "right";
        // Weak pointers watch the objects without keeping them alive, so an entry that has not
        // expired means something else still holds it.
        std::vector<std::weak_ptr<engine::Object>> held;
        // Each object adds two entries, itself and then its Recorder, in the order root, left,
        // leaf, right. An index in a failure message can be read from that: 5 is the leaf's
        // Recorder.
        for (SceneObject* o : {root, left, left->child(0), root->child(1)}) {
            held.push_back(o->shared_from_this());
            held.push_back(o->get_component<Recorder>()->shared_from_this());
        }
        journal().clear();
        world->remove(root);
        world.step();
        for (const char* label : {"root", "left", "leaf", "right"}) {
            // Exactly one: a component reached both through its own object and through a parent's
            // walk would be counted twice.
            EXPECT_EQ(std::count(journal().begin(), journal().end(), std::string(label) + ":removed"), 1)
                << label << " in round " << round;
        }
        for (size_t i = 0; i < held.size(); ++i) {
            EXPECT_TRUE(held[i].expired()) << "object or component " << i << " kept alive in round " << round;
        }
    }
}

TEST_F(Lifecycle, DelayedRemovalHappensOnGameTime) {
    SceneObject* obj = world.object("A");
    Ref<SceneObject> ref(obj);
    world->remove(obj, 4.0f);
    // 3.9 s stops short of the 4 s delay and the further 0.2 s reaches 4.1 s, so the test doesn't
    // hang on a frame landing exactly on 4.0.
    world.advance(3.9);
    EXPECT_TRUE(ref);
    world.advance(0.2);
    EXPECT_FALSE(ref);
}

// Removing objects from inside every-frame calls must not disturb the iteration.
class Remover : public engine::Component {
    BB_COMPONENT(Remover)
public:
    // References, not plain pointers, because a victim may already be gone when its turn comes;
    // on_frame skips the emptied ones.
    std::vector<Ref<SceneObject>> victims;
    int frames = 0;
    void on_frame() override {
        ++frames;
        for (auto& v : victims) {
            if (v) {
                engine().remove(v.get());
            }
        }
        // Its own object goes too, from inside its own call. Another Remover may have asked for
        // the same object in this frame, so a repeated request must do no harm.
        engine().remove(object());
    }
};

TEST_F(Lifecycle, RemovingDuringIterationIsSafe) {
    std::vector<Remover*> removers;
    for (int i = 0; i < 20; ++i) {
        removers.push_back(world.object("R" + std::to_string(i))->add_component<Remover>());
    }
    // A second loop, since the victims must exist first. Each object is named by one other: R0
    // names R7, ahead of it in the list, while R13 names R0 ((13 + 7) % 20), behind it. Requests
    // thus hit both objects still to be called and ones already called.
    for (int i = 0; i < 20; ++i) {
        removers[static_cast<size_t>(i)]->victims.push_back(
            removers[static_cast<size_t>((i + 7) % 20)]->object());
    }
    world.step(3);
    EXPECT_EQ(world->object_count(), 0u);
}

TEST_F(Lifecycle, TagIndexFollowsRetaggingActivationAndRemoval) {
    SceneObject* a = world.object("a");
    SceneObject* b = world.object("b");
    SceneObject* c = world.object("c");
    for (auto* o : {a, b, c}) {
        o->set_tag("baseone");
    }
    EXPECT_EQ(world->find_with_tag("baseone"), (std::vector<SceneObject*>{a, b, c}));
    EXPECT_TRUE(world->find_with_tag("BaseOne").empty()) << "tags are case-sensitive";
    // b leaves the index by its new tag and c by being inactive, which leaves a alone.
    b->set_tag("Untagged");
    c->set_active(false);
    EXPECT_EQ(world->find_with_tag("baseone"), (std::vector<SceneObject*>{a}));
    world->remove(a);
    world.step();
    EXPECT_TRUE(world->find_with_tag("baseone").empty());
    // c kept its tag while it was off, so switching it on is enough to bring it back into the
    // index.
    c->set_active(true);
    EXPECT_EQ(world->find_first_with_tag("baseone"), c);
}

TEST_F(Lifecycle, CallsByNameAndMessages) {
    SceneObject* obj = world.object("A");
    auto* r = obj->add_component<Recorder>();
    EXPECT_TRUE(obj->send_message("Say", std::string("hi")));
    EXPECT_EQ(journal().back(), "r:Say hi");
    world.clear_log();
    // A message that no component answers returns false and logs one error line. The log is
    // cleared before each such call so that the count belongs to that call.
    EXPECT_FALSE(obj->send_message("Nope"));
    EXPECT_EQ(world.error_lines().size(), 1u);
    world.clear_log();
    EXPECT_FALSE(r->call_method("Say", 3)) << "an int is not a text";
    EXPECT_EQ(world.error_lines().size(), 1u);
}

TEST_F(Lifecycle, WorldTransformsFollowParents) {
    SceneObject* root = world.object("Root");
    SceneObject* child = world.object("Child", root);
    // The child is placed before its parent moves, so its world position has to take in the later
    // changes. A turn of 90 degrees about y takes (1, 0, 0) to (0, 0, -1), and the root's (0, 2,
    // 0) makes that (0, 2, -1).
    child->set_local_position({1.0f, 0.0f, 0.0f});
    root->set_local_position({0.0f, 2.0f, 0.0f});
    root->set_local_euler({0.0f, 90.0f, 0.0f});
    const engine::Vec3 p = child->position();
    EXPECT_NEAR(p.x, 0.0f, 1e-5f);
    EXPECT_NEAR(p.y, 2.0f, 1e-5f);
    EXPECT_NEAR(p.z, -1.0f, 1e-5f);
    const engine::Vec3 e = root->local_euler();
    EXPECT_NEAR(e.y, 90.0f, 1e-3f);
    // Re-parenting keeps the world position.
    child->set_parent(nullptr);
    // The child's local z was 0, so z stays at -1 here just because re-parenting rewrote the local
    // position.
    EXPECT_NEAR(child->position().z, -1.0f, 1e-5f);
}

TEST_F(Lifecycle, SetAsLastSiblingReordersChildren) {
    SceneObject* root = world.object("Root");
    SceneObject* a = world.object("A", root);
    SceneObject* b = world.object("B", root);
    SceneObject* c = world.object("C", root);
    // The order A, B, C becomes B, C, A: the others close up and keep their order, and A's index
    // goes from 0 to 2.
    a->set_as_last_sibling();
    EXPECT_EQ(root->child(0), b);
    EXPECT_EQ(root->child(1), c);
    EXPECT_EQ(root->child(2), a);
    EXPECT_EQ(a->sibling_index(), 2);
}

TEST_F(Lifecycle, EulerAnglesRoundTripInTheEditorOrder) {
    SceneObject* obj = world.object("A");
    // Angles must come back in the range they were given in: 270 returned as -90, or 350 as -10,
    // is the same rotation but fails here.
    const engine::Vec3 cases[] = {
        {10.0f, 20.0f, 30.0f}, {0.0f, 270.0f, 0.0f}, {45.0f, 0.0f, 350.0f}, {80.0f, 120.0f, 5.0f}};
    for (const auto& c : cases) {
        obj->set_local_euler(c);
        const engine::Vec3 back = obj->local_euler();
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(back[i], c[i], 1e-2f)
                << "axis " << i << " of (" << c.x << "," << c.y << "," << c.z << ")";
        }
    }
}

// Every-frame calls keep the order components joined in, however components drop out and come back:
// at the front, in the middle, at the end, several in one frame.
TEST_F(Lifecycle, EveryFrameCallsKeepTheirOrderAsComponentsComeAndGo) {
    std::vector<Ref<SceneObject>> objs;
    auto add = [&](const std::string& label) {
        SceneObject* o = world.object(label);
        auto* r = o->add_component<Recorder>();
        r->label = label;
        r->log_frames = true;
        objs.push_back(o);
        return o;
    };
    for (const char* l : {"a", "b", "c", "d", "e", "f"}) {
        add(l);
    }
    // Callers use the result unchecked, so the label must belong to a live object. Removed objects
    // stay in the list as empty references: once "a" is gone, the search for "e" passes its entry,
    // and the test of o comes before the name is read.
    auto by_label = [&](const std::string& label) {
        for (const Ref<SceneObject>& o : objs) {
            if (o && o->name() == label) {
                return o.get();
            }
        }
        return static_cast<SceneObject*>(nullptr);
    };
    world.step();
    struct Case {
        const char* change;
        std::function<void()> apply;
        std::vector<std::string> frames;
    };
    // The cases build on one another: each starts from the state the one before left, so their
    // order matters. The "g" expected in the third case joined in the second.
    const Case cases[] = {
        {"the last two switched off",
         [&] {
             by_label("e")->set_active(false);
             by_label("f")->set_active(false);
         },
         {"a", "b", "c", "d"}},
        {"the first removed, one joins",
         [&] {
             world->remove(by_label("a"));
             add("g");
         },
         {"b", "c", "d", "g"}},
        {"one back on goes to the end", [&] { by_label("e")->set_active(true); }, {"b", "c", "d", "g", "e"}},
        {"middle and end off, one joins",
         [&] {
             by_label("c")->set_active(false);
             by_label("e")->set_active(false);
             add("h");
         },
         {"b", "d", "g", "h"}},
        {"a component switched off",
         [&] { by_label("d")->get_component<Recorder>()->set_enabled(false); },
         {"b", "g", "h"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        c.apply();
        // Removal happens at the end of the frame the call is made in; count the frame after it.
        world.step();
        journal().clear();
        world.step();
        std::vector<std::string> want;
        for (const std::string& l : c.frames) {
            want.push_back(l + ":frame");
        }
        std::vector<std::string> got;
        for (const std::string& j : journal()) {
            // The colon keeps out "first_frame" lines, which end in "_frame", as well as the
            // created and enabled lines of objects that have just joined.
            if (j.ends_with(":frame")) {
                got.push_back(j);
            }
        }
        EXPECT_EQ(got, want);
    }
}

} // namespace
