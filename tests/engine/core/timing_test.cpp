// Game time, waits of timed sequences and delayed calls by name.
#include "recorder.h"
#include "test_world.h"

#include <gtest/gtest.h>

#include <stdexcept>

using core_tests::journal;
using core_tests::Recorder;
using engine::Ref;
using engine::Routine;
using engine::SceneObject;
using testing_support::TestWorld;

namespace {

// Runs coroutine sequences, delayed calls and physics steps in a TestWorld and checks on which
// frame, or after how much game time, each takes effect. Sequencer's routines leave their progress
// in steps and end_frame, which the tests read between calls that move time on. A routine runs to
// its first wait as soon as it is started; after that it moves only when frames are stepped. Each
// test builds its own world, so game time and captured errors start afresh, while the Recorder
// journal carries over.
class Sequencer : public engine::Component {
    BB_COMPONENT(Sequencer)
public:
    uint64_t end_frame = 0;
    int steps = 0;

    Routine wait_then_mark(double seconds) {
        co_await engine::wait(seconds);
        end_frame = engine().time().frame;
        ++steps;
    }
    Routine count_forever(double every) {
        for (;;) {
            ++steps;
            co_await engine::wait(every);
        }
    }
    Routine next_frames(int n) {
        for (int i = 0; i < n; ++i) {
            co_await engine::next_frame();
            ++steps;
        }
    }
    Routine throws_after_a_frame() {
        co_await engine::next_frame();
        throw std::runtime_error("boom");
    }
};

TEST(Timing, WaitOfSevenTenthsAtSixtyFpsEndsOnFrameFortyTwo) {
    TestWorld world(60.0f);
    auto* s = world.object("S")->add_component<Sequencer>();
    // A few frames first, so the wait starts at a frame other than zero and the end is checked
    // relative to start.
    world.step(5);
    const uint64_t start = world->time().frame;
    s->start_routine(s->wait_then_mark(0.7));
    // 41 frames are 41/60 = 0.683 s, short of 0.7; the 42nd makes 42/60 = 0.7. Rounding in the
    // summed frame times must not push the end to frame 43.
    world.step(41);
    EXPECT_EQ(s->steps, 0);
    world.step(1);
    EXPECT_EQ(s->steps, 1);
    EXPECT_EQ(s->end_frame, start + 42);
}

TEST(Timing, WaitNeverEndsInTheFrameItStarted) {
    TestWorld world;
    auto* s = world.object("S")->add_component<Sequencer>();
    // Even a wait of zero suspends the routine, so steps stays 0 until a frame has been stepped.
    s->start_routine(s->wait_then_mark(0.0));
    EXPECT_EQ(s->steps, 0);
    world.step();
    EXPECT_EQ(s->steps, 1);
    s->start_routine(s->next_frames(3));
    EXPECT_EQ(s->steps, 1);
    // Two of the three frames pass, so steps goes from 1 to 3 and the routine is still waiting
    // when the world is destroyed.
    world.step(2);
    EXPECT_EQ(s->steps, 3);
}

TEST(Timing, TimeScaleOfOneThousandthAllButStopsWaits) {
    TestWorld world;
    auto* s = world.object("S")->add_component<Sequencer>();
    s->start_routine(s->wait_then_mark(1.0));
    world->set_time_scale(0.001f);
    world.step(600); // ten real seconds: 0.01 s of game time
    EXPECT_EQ(s->steps, 0);
    EXPECT_NEAR(world->time().game_time, 0.01, 1e-4);
    world->set_time_scale(1.0f);
    // Game time already stands at about 0.01 s, so one more second carries it past the end of the
    // 1.0 s wait.
    world.advance(1.0);
    EXPECT_EQ(s->steps, 1);
}

TEST(Timing, RealtimeWaitsCountWhileTheGameIsFrozen) {
    TestWorld world;
    auto* s = world.object("S")->add_component<Sequencer>();
    world->set_time_scale(0.001f);
    // The component comes in as a parameter because a coroutine keeps its parameters in its own
    // frame; a capture would stay in the lambda object and has to outlive each suspension.
    auto r = [](Sequencer* self) -> Routine {
        co_await engine::wait_realtime(1.0);
        ++self->steps;
    };
    s->start_routine(r(s));
    // 61 frames at 60 fps are about 1.017 real seconds, enough for the wait, while game time moves
    // by only about 0.001 s.
    world.step(61);
    EXPECT_EQ(s->steps, 1);
}

TEST(Timing, SequencesStopForGoodWhenTheirObjectGoesInactive) {
    TestWorld world;
    SceneObject* obj = world.object("S");
    auto* s = obj->add_component<Sequencer>();
    auto handle = s->start_routine(s->count_forever(0.1));
    EXPECT_EQ(s->steps, 1) << "a sequence runs to its first wait at once";
    // One step at the start, then one each at 0.1, 0.2 and 0.3 s, which makes 4 by 0.35 s.
    world.advance(0.35);
    EXPECT_EQ(s->steps, 4);
    obj->set_active(false);
    EXPECT_FALSE(handle.running());
    // Activating the object again does not revive the sequence: a full second later steps is still
    // 4.
    obj->set_active(true);
    world.advance(1.0);
    EXPECT_EQ(s->steps, 4);
}

TEST(Timing, HandleStopsOneSequence) {
    TestWorld world;
    auto* s = world.object("S")->add_component<Sequencer>();
    auto a = s->start_routine(s->count_forever(0.1));
    auto b = s->start_routine(s->count_forever(0.1));
    world.advance(0.25);
    // Both sequences add to the same counter: each has stepped at 0, 0.1 and 0.2 s, so this is 6.
    // After a stops, b alone steps at 0.3, 0.4 and 0.5 s, which gives the 3 more expected at 0.55
    // s.
    const int before = s->steps;
    a.stop();
    EXPECT_FALSE(a.running());
    EXPECT_TRUE(b.running());
    world.advance(0.3);
    EXPECT_EQ(s->steps, before + 3);
}

TEST(Timing, ExceptionEndsOnlyThatSequenceAndIsLoggedWithTheComponent) {
    TestWorld world;
    auto* s = world.object("Thrower")->add_component<Sequencer>();
    auto bad = s->start_routine(s->throws_after_a_frame());
    auto good = s->start_routine(s->count_forever(0.05));
    // The first frame resumes the throwing routine; the others show that its neighbour on the same
    // component goes on and that the error is logged once, not again on later frames.
    world.step(3);
    EXPECT_FALSE(bad.running());
    EXPECT_TRUE(good.running());
    ASSERT_EQ(world.error_lines().size(), 1u);
    EXPECT_EQ(world.error_lines()[0], "routine: Thrower (Sequencer): boom");
}

TEST(Timing, DelayedCallsByNameFireOnceAndCancel) {
    journal().clear();
    TestWorld world;
    auto* r = world.object("A")->add_component<Recorder>();
    // Two calls wait under one name. The first fires at 0.5 s, and is_invoking stays true because
    // of the second until cancel_invoke drops it.
    r->invoke("Hit", 0.5f);
    r->invoke("Hit", 1.0f);
    EXPECT_TRUE(r->is_invoking("Hit"));
    world.advance(0.5);
    EXPECT_EQ(r->hits, 1);
    EXPECT_TRUE(r->is_invoking("Hit"));
    r->cancel_invoke("Hit");
    EXPECT_FALSE(r->is_invoking("Hit"));
    world.advance(1.0);
    EXPECT_EQ(r->hits, 1);
    // Cancelling all of a component's calls with an empty name.
    r->invoke("Hit", 0.1f);
    r->cancel_invoke();
    world.advance(0.5);
    EXPECT_EQ(r->hits, 1);
}

TEST(Timing, DelayedCallKeepsRunningWhileInactiveAndDiesWithItsObject) {
    TestWorld world;
    SceneObject* obj = world.object("A");
    auto* r = obj->add_component<Recorder>();
    r->invoke("Hit", 0.2f);
    // Unlike a sequence, a delayed call survives its object going inactive: the one due at 0.2 s
    // fires within the next 0.3 s.
    obj->set_active(false);
    world.advance(0.3);
    EXPECT_EQ(r->hits, 1);
    r->invoke("Hit", 0.2f);
    // The second call is still pending when the object goes. It has to vanish silently, and r is
    // not read after this because the component goes with its object.
    world->remove(obj);
    world.advance(0.5);
    EXPECT_TRUE(world.error_lines().empty());
}

// Removed components hand their schedules to later ones: a later component starts with none of the
// old one's delayed calls or sequences, and the old ones never reach it.
TEST(Timing, ALaterComponentInheritsNoDelayedCallsOrSequences) {
    TestWorld world;
    // Several rounds, so that later components can take over schedules already used by both kinds
    // of component.
    for (int round = 0; round < 3; ++round) {
        SceneObject* old_obj = world.object("Old");
        auto* old_rec = old_obj->add_component<Recorder>();
        auto* old_seq = old_obj->add_component<Sequencer>();
        old_rec->invoke("Hit", 0.3f);
        auto old_handle = old_seq->start_routine(old_seq->count_forever(0.1));
        world->remove(old_obj);
        world.step();
        EXPECT_FALSE(old_handle.running());

        SceneObject* next_obj = world.object("Next");
        auto* rec = next_obj->add_component<Recorder>();
        auto* seq = next_obj->add_component<Sequencer>();
        EXPECT_FALSE(rec->is_invoking("Hit"));
        EXPECT_FALSE(rec->is_invoking(""));
        rec->invoke("Hit", 0.5f);
        auto handle = seq->start_routine(seq->wait_then_mark(0.2));
        // At 0.4 s the old call's 0.3 s has passed but the new one's 0.5 s has not, so a hit here
        // could only come from the old call. Likewise steps is 1 from the finished 0.2 s wait;
        // more would mean the old endless counter was still running.
        world.advance(0.4);
        EXPECT_EQ(rec->hits, 0) << "the old component's call fired on the new one";
        EXPECT_FALSE(handle.running());
        EXPECT_EQ(seq->steps, 1);
        world.advance(0.2);
        EXPECT_EQ(rec->hits, 1);
        EXPECT_FALSE(rec->is_invoking("Hit"));
        world->remove(next_obj);
        world.step();
    }
    EXPECT_TRUE(world.error_lines().empty());
}

TEST(Timing, UnknownDelayedCallIsOneLoggedError) {
    TestWorld world;
    auto* r = world.object("A")->add_component<Recorder>();
    r->invoke("NoSuchMethod", 0.1f);
    // The failed call is dropped rather than kept pending, so the error does not repeat on each
    // later frame.
    world.advance(0.5);
    ASSERT_EQ(world.error_lines().size(), 1u);
    EXPECT_NE(world.error_lines()[0].find("NoSuchMethod"), std::string::npos);
    EXPECT_FALSE(r->is_invoking("NoSuchMethod"));
}

class Stepper : public engine::Component {
    BB_COMPONENT(Stepper)
public:
    int steps = 0;
    void on_physics_step() override { ++steps; }
};

TEST(Timing, FixedStepsFollowScaledTime) {
    TestWorld world(100.0f);
    auto* s = world.object("P")->add_component<Stepper>();
    world.step(1); // first frame runs before physics steps start counting
    const int base = s->steps;
    // One second of game time gives 50 fixed steps, or 0.02 s each. The 100 frames at half speed
    // that follow are 0.5 s of game time and add 25, hence 75.
    world.advance(1.0);
    EXPECT_EQ(s->steps - base, 50);
    world->set_time_scale(0.5f);
    world.step(100);
    EXPECT_EQ(s->steps - base, 75);
}

// Down to 4 fps the physics keeps up with game time: every frame of up to the longest one the game
// steps by runs all its fixed steps.
TEST(Timing, FixedStepsKeepUpWithGameTimeDownToTheLongestFrame) {
    for (float dt : {0.1f, 1.0f / 6.0f, 0.2f, engine::Time::kMaxFrameDelta}) {
        TestWorld world;
        world->step(dt);
        for (int i = 0; i < 40; ++i) {
            world->step(dt);
        }
        // Fixed time may trail game time by a part of one step. If a frame ran fewer steps than
        // its length calls for, the gap would grow over the 41 frames and go past this tolerance.
        EXPECT_NEAR(world->time().fixed_time, world->time().game_time, engine::Time::kFixedDelta) << dt;
    }
}

} // namespace
