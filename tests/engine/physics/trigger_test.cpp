// Trigger volumes: when overlaps begin and end, who hears about it, in which order, and what is silent.
#include "physics_fixture.h"

#include <cmath>
#include <functional>

using engine::Quat;
using engine::SceneObject;
using engine::Vec3;
using physics_tests::journal;
using physics_tests::PhysicsTest;
using physics_tests::TriggerLog;
using Lines = std::vector<std::string>;

namespace physics_tests {

// Switches off whatever enters it, from inside the enter call.
class SwitchOffOnEnter : public engine::Component {
    BB_COMPONENT(SwitchOffOnEnter)
public:
    void on_trigger_enter(engine::Collider& other) override { other.object()->set_active(false); }
};

} // namespace physics_tests

namespace {

const Quat kNoTurn(1.0f, 0.0f, 0.0f, 0.0f);

TEST_F(PhysicsTest, MovingInAndOutReportsToBothSides) {
    // Zone spans -2..2 on each axis. The ball of radius 0.5 starts with its edge at 9.5, well
    // clear, so the first step has to stay quiet.
    box("Zone", Vec3(0.0f), Vec3(4.0f), true);
    SceneObject* ball = sphere("Ball", Vec3(10.0f, 0.0f, 0.0f), 0.5f, false);
    physics_steps();
    EXPECT_TRUE(journal().empty());

    ball->set_position(Vec3(1.0f, 0.0f, 0.0f));
    physics_steps();
    // Both sides carry a TriggerLog and each hears once. Zone comes first because it was created
    // first; being the trigger does not decide it, as later tests with an older solid show.
    EXPECT_EQ(journal(), (Lines{"Zone+Ball", "Ball+Zone"}));

    journal().clear();
    ball->set_position(Vec3(1.2f, 0.5f, 0.0f));
    physics_steps(3);
    EXPECT_TRUE(journal().empty()) << "moving about inside is no new entry";

    ball->set_position(Vec3(10.0f, 0.0f, 0.0f));
    physics_steps();
    EXPECT_EQ(journal(), (Lines{"Zone-Ball", "Ball-Zone"}));
}

// Every way an object can come to overlap a zone without moving through its edge.
struct Arrival {
    const char* name;
    // Builds "Ball" so that one more call of `arrive` puts it into the zone at the origin.
    std::function<void(PhysicsTest&, SceneObject*& ball)> prepare;
    // The pointer is passed by reference because a row may create the ball in either call; for a
    // row that prepares nothing it is still null when arrive begins.
    std::function<void(PhysicsTest&, SceneObject*& ball)> arrive;
};

class WaysIntoOverlap : public PhysicsTest, public ::testing::WithParamInterface<Arrival> {};

TEST_P(WaysIntoOverlap, EntersAtTheNextStep) {
    box("Zone", Vec3(0.0f), Vec3(4.0f), true);
    SceneObject* ball = nullptr;
    GetParam().prepare(*this, ball);
    physics_steps(2);
    ASSERT_TRUE(journal().empty()) << GetParam().name;

    GetParam().arrive(*this, ball);
    EXPECT_TRUE(journal().empty()) << "events wait for the physics step";
    physics_steps();
    EXPECT_EQ(journal(), (Lines{"Zone+Ball", "Ball+Zone"})) << GetParam().name;
}

void nothing(PhysicsTest&, SceneObject*&) {}

// Zone covers -2..2 on x. Every row but the last ends with a ball of radius 0.5 at x 1, covering
// 0.5..1.5 and so wholly inside; the last keeps its place and changes its radius.
INSTANTIATE_TEST_SUITE_P(
    Physics, WaysIntoOverlap,
    ::testing::Values(
        Arrival{"created", nothing,
                [](PhysicsTest& t, SceneObject*& b) { b = t.sphere("Ball", Vec3(1.0f, 0, 0), 0.5f, false); }},
        Arrival{"activated",
                [](PhysicsTest& t, SceneObject*& b) {
                    b = t.sphere("Ball", Vec3(1.0f, 0, 0), 0.5f, false);
                    // Switched off before the first step, so Zone has not yet met the ball that
                    // already stands inside it.
                    b->set_active(false);
                },
                [](PhysicsTest&, SceneObject*& b) { b->set_active(true); }},
        Arrival{"collider enabled",
                [](PhysicsTest& t, SceneObject*& b) {
                    b = t.sphere("Ball", Vec3(1.0f, 0, 0), 0.5f, false);
                    b->get_component<engine::SphereCollider>()->set_enabled(false);
                },
                [](PhysicsTest&, SceneObject*& b) {
                    b->get_component<engine::SphereCollider>()->set_enabled(true);
                }},
        Arrival{
            "copied from a template",
            [](PhysicsTest& t, SceneObject*& b) {
                // The pointer stays on the template, not the copy. The journal must remain empty
                // while only the template exists, so the template itself may not count as an
                // overlap.
                b = t.world->create_template("Ball");
                b->add_component<engine::SphereCollider>()->set_radius(0.5f);
                b->add_component<TriggerLog>();
            },
            [](PhysicsTest& t, SceneObject*& b) { t.world->instantiate_at(b, Vec3(1.0f, 0, 0), kNoTurn); }},
        Arrival{"carried by its parent",
                [](PhysicsTest& t, SceneObject*& b) {
                    SceneObject* parent = t.world.object("Carrier");
                    parent->set_position(Vec3(20.0f, 0, 0));
                    // Ball is 1 away from Carrier when it is attached, and set_parent has to keep
                    // that world position: moving Carrier to 0 then brings the ball to 1 without
                    // touching the ball itself.
                    b = t.sphere("Ball", Vec3(21.0f, 0, 0), 0.5f, false);
                    b->set_parent(parent);
                },
                [](PhysicsTest&, SceneObject*& b) { b->parent()->set_position(Vec3(0.0f)); }},
        Arrival{"grown into it",
                [](PhysicsTest& t, SceneObject*& b) { b = t.sphere("Ball", Vec3(3.0f, 0, 0), 0.5f, false); },
                [](PhysicsTest&, SceneObject*& b) {
                    // Centred at 3, the ball first covers 2.5..3.5 and misses Zone by 0.5; with
                    // radius 2 it reaches down to 1.
                    b->get_component<engine::SphereCollider>()->set_radius(2.0f);
                }}),
    [](const ::testing::TestParamInfo<Arrival>& info) {
        std::string n = info.param.name;
        // GoogleTest accepts only letters, digits and underscores in these names, so "collider
        // enabled" becomes collider_enabled.
        for (char& c : n) {
            c = c == ' ' ? '_' : c;
        }
        return n;
    });

// Every way an overlap can end without either side leaving it while active.
struct Departure {
    const char* name;
    // Ends the overlap by other means than moving apart; some rows remove an object, so its
    // pointer may not be used after the call.
    std::function<void(PhysicsTest&, SceneObject* zone, SceneObject* ball)> depart;
};

class WaysOutSilently : public PhysicsTest, public ::testing::WithParamInterface<Departure> {};

TEST_P(WaysOutSilently, EndTheOverlapWithoutALeave) {
    SceneObject* zone = box("Zone", Vec3(0.0f), Vec3(4.0f), true);
    SceneObject* holder = world.object("Holder");
    SceneObject* ball = sphere("Ball", Vec3(1.0f, 0, 0), 0.5f, false);
    ball->set_parent(holder);
    physics_steps();
    ASSERT_EQ(journal(), (Lines{"Zone+Ball", "Ball+Zone"}));
    journal().clear();

    GetParam().depart(*this, zone, ball);
    physics_steps(3);
    EXPECT_TRUE(journal().empty()) << GetParam().name;
    // The pair must be gone from the bookkeeping as well, not just kept quiet.
    EXPECT_EQ(physics().stats().touching_pairs, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Physics, WaysOutSilently,
    ::testing::Values(
        Departure{"ball_deactivated",
                  [](PhysicsTest&, SceneObject*, SceneObject* b) { b->set_active(false); }},
        Departure{"parent_deactivated",
                  [](PhysicsTest&, SceneObject*, SceneObject* b) { b->parent()->set_active(false); }},
        Departure{"ball_removed", [](PhysicsTest& t, SceneObject*, SceneObject* b) { t.world->remove(b); }},
        Departure{"collider_disabled",
                  [](PhysicsTest&, SceneObject*, SceneObject* b) {
                      b->get_component<engine::SphereCollider>()->set_enabled(false);
                  }},
        Departure{"zone_deactivated",
                  [](PhysicsTest&, SceneObject* z, SceneObject*) { z->set_active(false); }},
        Departure{"zone_removed", [](PhysicsTest& t, SceneObject* z, SceneObject*) { t.world->remove(z); }}),
    [](const ::testing::TestParamInfo<Departure>& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, SwitchedBackOnInsideEntersAgain) {
    box("Zone", Vec3(0.0f), Vec3(4.0f), true);
    SceneObject* ball = sphere("Ball", Vec3(1.0f, 0, 0), 0.5f, false);
    physics_steps();
    ball->set_active(false);
    // This step lets physics drop the pair while the ball is off. The clear that follows discards
    // the first enters, so the lines checked below come from switching it on again.
    physics_steps();
    journal().clear();
    ball->set_active(true);
    physics_steps();
    EXPECT_EQ(journal(), (Lines{"Zone+Ball", "Ball+Zone"}));
}

TEST_F(PhysicsTest, StompCopiedOverThreeStructuresHitsAllThreeInItsFirstStep) {
    box("S1", Vec3(-3.0f, 1.0f, 0.0f), Vec3(2.0f), false);
    box("S2", Vec3(0.0f, 1.0f, 0.0f), Vec3(2.0f), false);
    box("S3", Vec3(3.0f, 1.0f, 0.0f), Vec3(2.0f), false);
    box("Far", Vec3(30.0f, 1.0f, 0.0f), Vec3(2.0f), false);
    SceneObject* stomp = world->create_template("Stomp");
    // Radius 4.5 around the origin reaches S1 (x -4..-2) and S3 (x 2..4), each 2 away at its
    // nearest point, and S2 between them, while Far begins at 29.
    stomp->add_component<engine::SphereCollider>()->set_radius(4.5f);
    stomp->get_component<engine::SphereCollider>()->set_trigger(true);
    stomp->add_component<TriggerLog>();
    physics_steps();
    ASSERT_TRUE(journal().empty());

    SceneObject* copy = world->instantiate_at(stomp, Vec3(0.0f), kNoTurn);
    const std::string s = copy->name();
    physics_steps();
    // Pairs follow the order in which the structures were created, and within a pair the older
    // structure hears first although the stomp is the trigger.
    EXPECT_EQ(journal(), (Lines{"S1+" + s, s + "+S1", "S2+" + s, s + "+S2", "S3+" + s, s + "+S3"}));
}

TEST_F(PhysicsTest, LeavesComeBeforeEntersInOneStep) {
    box("A", Vec3(0.0f), Vec3(2.0f), true);
    box("B", Vec3(4.0f, 0, 0), Vec3(2.0f), true);
    SceneObject* c = sphere("C", Vec3(0.0f), 0.3f, false);
    physics_steps();
    journal().clear();
    // One jump takes C from inside A (-1..1) to inside B (3..5), so a single step has both a leave
    // and an enter to report.
    c->set_position(Vec3(4.0f, 0, 0));
    physics_steps();
    EXPECT_EQ(journal(), (Lines{"A-C", "C-A", "B+C", "C+B"}));
}

struct Arrangement {
    const char* name;
    std::function<void(PhysicsTest&)> build;
    Lines expected;
};

class OnlyRealOverlapsCount : public PhysicsTest, public ::testing::WithParamInterface<Arrangement> {};

TEST_P(OnlyRealOverlapsCount, AfterTheFirstStep) {
    GetParam().build(*this);
    physics_steps(2);
    EXPECT_EQ(journal(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Physics, OnlyRealOverlapsCount,
    ::testing::Values(Arrangement{"two_solids_overlapping",
                                  [](PhysicsTest& t) {
                                      t.box("A", Vec3(0.0f), Vec3(2.0f), false);
                                      t.box("B", Vec3(1.0f, 0, 0), Vec3(2.0f), false);
                                  },
                                  {}},
                      Arrangement{"faces_touching",
                                  [](PhysicsTest& t) {
                                      t.box("Zone", Vec3(0.0f), Vec3(2.0f), true);
                                      // Zone ends at x 1 and Wall begins there; sharing a face is
                                      // not an overlap.
                                      t.box("Wall", Vec3(2.0f, 0, 0), Vec3(2.0f), false);
                                  },
                                  {}},
                      Arrangement{"inside_the_bounds_but_outside_the_sphere",
                                  [](PhysicsTest& t) {
                                      t.sphere("Zone", Vec3(0.0f), 2.0f, true);
                                      // Pebble's nearest corner is at (1.6, 1.6), about 2.26 from
                                      // the centre: inside the box around the sphere of radius 2
                                      // but outside the sphere.
                                      t.box("Pebble", Vec3(1.7f, 1.7f, 0.0f), Vec3(0.2f), false);
                                  },
                                  {}},
                      Arrangement{"trigger_and_solid_on_one_object",
                                  [](PhysicsTest& t) {
                                      SceneObject* o = t.box("Self", Vec3(0.0f), Vec3(2.0f), true);
                                      // The sphere is solid and shares the place of the trigger
                                      // box, but colliders of the same object do not form a pair.
                                      o->add_component<engine::SphereCollider>();
                                  },
                                  {}},
                      Arrangement{"two_triggers",
                                  [](PhysicsTest& t) {
                                      t.sphere("A", Vec3(0.0f), 1.0f, true);
                                      // The centres are 1.5 apart and the radii add up to 2. Two
                                      // triggers do report each other, unlike two solids.
                                      t.sphere("B", Vec3(1.5f, 0, 0), 1.0f, true);
                                  },
                                  {"A+B", "B+A"}},
                      Arrangement{"solid_in_a_trigger_below_a_parent_that_is_scaled",
                                  [](PhysicsTest& t) {
                                      // Zone ends at x 1, while the child below a parent at 2.5
                                      // with scale 4 covers 0.5..4.5.
                                      t.sphere("Zone", Vec3(0.0f), 1.0f, true);
                                      SceneObject* parent = t.world->create_object("Big");
                                      parent->set_local_scale(Vec3(4.0f));
                                      parent->set_position(Vec3(2.5f, 0, 0));
                                      // Unscaled it would span x 2..3, clear of the zone; four times larger
                                      // it reaches in.
                                      SceneObject* child = t.box("Child", Vec3(0.0f), Vec3(1.0f), false);
                                      child->set_parent(parent);
                                      // Local values are set after attaching, so they replace
                                      // whatever set_parent left in them to keep the child's world
                                      // placement.
                                      child->set_local_position(Vec3(0.0f));
                                      child->set_local_scale(Vec3(1.0f));
                                  },
                                  {"Zone+Child", "Child+Zone"}}),
    [](const ::testing::TestParamInfo<Arrangement>& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, HandlerSwitchingOffTheOtherSideStopsItsEvent) {
    SceneObject* zone = box("Zone", Vec3(0.0f), Vec3(4.0f), true);
    zone->add_component<physics_tests::SwitchOffOnEnter>();
    SceneObject* ball = sphere("Ball", Vec3(10.0f, 0, 0), 0.5f, false);
    physics_steps();
    ball->set_position(Vec3(0.0f));
    physics_steps(3);
    // Ball+Zone is missing because the handler switched the ball off before its turn, and the
    // further steps bring no leave for it either.
    EXPECT_EQ(journal(), (Lines{"Zone+Ball"}));
    EXPECT_FALSE(ball->active_self());
}

TEST_F(PhysicsTest, ANonFinitePositionIsRefusedWithoutHarmingOthers) {
    box("Zone", Vec3(0.0f), Vec3(4.0f), true);
    SceneObject* lost = sphere("Lost", Vec3(20.0f, 0.0f, 0.0f), 0.5f, false);
    physics_steps();
    // Lost has been registered at a good position by the step above, so the NaN arrives as a move
    // of a collider already known.
    lost->set_position(Vec3(std::nanf(""), 0.0f, 0.0f));
    sphere("Ball", Vec3(1.0f, 0.0f, 0.0f), 0.5f, false);
    physics_steps(2);
    EXPECT_TRUE(world.logged_containing("Lost (SphereCollider) is at a non-finite position"));
    EXPECT_EQ(journal(), (Lines{"Zone+Ball", "Ball+Zone"}));
    engine::RaycastHit hit;
    EXPECT_TRUE(physics().raycast(Vec3(-5.0f, 0.0f, 0.0f), Vec3(1.0f, 0.0f, 0.0f), 50.0f, hit,
                                  engine::kAllLayers, engine::QueryTriggers::Include));
}

TEST_F(PhysicsTest, PairsOfStillObjectsAreTestedOnce) {
    box("Ground", Vec3(0.0f, -0.5f, 0.0f), Vec3(200.0f, 1.0f, 200.0f), false, false);
    for (int i = 0; i < 100; ++i) {
        // Volumes of size 2 stand 5 apart, so they do not meet one another. Their lower faces are
        // at y -0.6, below the ground's top at 0, which leaves 100 pairs of volume and ground.
        box("T" + std::to_string(i), Vec3(float(i % 10) * 5.0f, 0.4f, float(i / 10) * 5.0f), Vec3(2.0f), true,
            false);
    }
    physics_steps();
    EXPECT_EQ(physics().stats().pair_tests, 100u) << "each volume against the ground it sinks into";
    EXPECT_EQ(physics().stats().touching_pairs, 100u);
    physics_steps(5);
    // The count does not add up over steps: once nothing moves it drops to 0, though the 100
    // overlaps are still in place.
    EXPECT_EQ(physics().stats().pair_tests, 0u);

    SceneObject* walker = sphere("Walker", Vec3(0.0f, 0.5f, 0.0f), 0.5f, false, false);
    physics_steps();
    // The walker covers x -0.5..0.5 and can meet only T0 and the ground, hence at most 2. Half a
    // unit further on it has the same two neighbours, so the count must repeat.
    const size_t first = physics().stats().pair_tests;
    walker->set_position(Vec3(0.5f, 0.5f, 0.0f));
    physics_steps();
    EXPECT_EQ(physics().stats().pair_tests, first) << "only the mover's own candidates";
    EXPECT_LE(first, 2u);
}

} // namespace

namespace physics_tests {
namespace {

// Moves reach physics through the moved object, also for colliders below it and for an object with
// two colliders, one of which goes away.
TEST_F(PhysicsTest, MovingAParentCarriesEveryColliderBelowIt) {
    box("Zone", Vec3(0.0f), Vec3(4.0f), true);
    SceneObject* rig = world.object("Rig");
    rig->set_position(Vec3(20.0f, 0.0f, 0.0f));
    SceneObject* arm = world.object("Arm", rig);
    SceneObject* hand = sphere("Hand", Vec3(20.0f, 0.0f, 0.0f), 0.5f, false);
    hand->set_parent(arm);
    // The second collider lies inside the first and shares the object's one TriggerLog, so each
    // collider's pair with Zone writes its own two lines.
    auto* extra = hand->add_component<engine::BoxCollider>();
    extra->set_size(Vec3(0.2f));
    physics_steps();
    journal().clear();

    // Twice before a step: the second move finds the hierarchy already marked.
    rig->set_position(Vec3(15.0f, 0.0f, 0.0f));
    rig->set_position(Vec3(1.0f, 0.0f, 0.0f));
    physics_steps();
    EXPECT_EQ(journal(), (Lines{"Zone+Hand", "Hand+Zone", "Zone+Hand", "Hand+Zone"})) << "both colliders";

    journal().clear();
    // Disabled while inside Zone, the box ends its overlap silently; only the sphere is left to
    // report a leave.
    extra->set_enabled(false);
    rig->set_position(Vec3(30.0f, 0.0f, 0.0f));
    physics_steps();
    EXPECT_EQ(journal(), (Lines{"Zone-Hand", "Hand-Zone"})) << "the one left still follows";
}

// A collider that moves every step keeps what it found around it from one step to the next; triggers
// that appear beside it, are moved up to it or leave must still be seen at once.
TEST_F(PhysicsTest, AColliderMovingEveryStepSeesTriggersThatAppearArriveAndGo) {
    SceneObject* ball = sphere("Ball", Vec3(0.0f), 0.5f, false);
    SceneObject* far = box("Far", Vec3(30.0f, 0.0f, 0.0f), Vec3(1.0f), true);
    float x = 0.0f;
    auto walk = [&](int steps) {
        for (int i = 0; i < steps; ++i) {
            x += 0.02f;
            ball->set_position(Vec3(x, 0.0f, 0.0f));
            physics_steps();
        }
    };
    walk(4);
    ASSERT_TRUE(journal().empty());

    // After four steps x is 0.08, so Late covers -0.02..0.98 and the ball, at 0.10 after the next
    // step, is in it. Ball was created first and therefore hears first.
    SceneObject* late = box("Late", Vec3(x + 0.4f, 0.0f, 0.0f), Vec3(1.0f), true);
    walk(1);
    EXPECT_EQ(journal(), (Lines{"Ball+Late", "Late+Ball"})) << "a trigger made beside it";
    journal().clear();

    // With x at 0.10 Far covers -1.25..-0.25, and the ball's edge after the next step is at 0.12 -
    // 0.5 = -0.38, so they overlap by 0.13.
    far->set_position(Vec3(x - 0.85f, 0.0f, 0.0f));
    walk(1);
    EXPECT_EQ(journal(), (Lines{"Ball+Far", "Far+Ball"})) << "a trigger moved up to it";
    journal().clear();

    far->set_position(Vec3(x, 0.0f, 3.0f));
    walk(1);
    EXPECT_EQ(journal(), (Lines{"Ball-Far", "Far-Ball"})) << "a trigger moved away";
    journal().clear();

    world->remove(late);
    // This step deals with the removal before Again is made; the journal is not cleared
    // afterwards, so a leave from Late would show in the check below.
    walk(1);
    box("Again", Vec3(x + 0.3f, 0.0f, 0.0f), Vec3(1.0f), true);
    walk(1);
    EXPECT_EQ(journal(), (Lines{"Ball+Again", "Again+Ball"}))
        << "a removed one silent, a new one in its slot seen";
}

} // namespace
} // namespace physics_tests
