// Timeline: named calls at their authored times and targets, and the camera moving through its keys.
#include "game/cutscene/timeline.h"
#include "test_world.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using engine::Vec3;
using game::Timeline;
using testing_support::TestWorld;

namespace {

// Checks a Timeline from the outside, by running a TestWorld frame by frame and looking at the
// results. The event tests give it parallel lists of times, method names and targets; the
// EventSink methods it calls append to g_calls, which is then compared with the authored data. The
// camera tests read the pose of the camera object after a set amount of play time instead. With
// play on start, playing begins in the first frame, so tests that need exact times step once
// before they measure. The event tests share g_calls, which has to be empty when one begins.
struct Call {
    std::string who;
    std::string method;
    double time = 0.0;
};
std::vector<Call> g_calls;

// Stands in for a director's animation-event entry points.
class EventSink : public engine::Component {
    BB_COMPONENT(EventSink)
public:
    // Events are bound by string, so the names registered here have to match the ones the tests
    // put into event_methods.
    static void methods(engine::MethodTable& m) {
        m.add("EnableAir", &EventSink::EnableAir);
        m.add("EnableLeafEffect", &EventSink::EnableLeafEffect);
        m.add("EnableButterflyEffect", &EventSink::EnableButterflyEffect);
        m.add("GameplayObjects", &EventSink::GameplayObjects);
    }
    // Each handler passes on its own name, so an event bound to the wrong method shows up as a
    // wrong name in g_calls.
    void EnableAir() { record("EnableAir"); }
    void EnableLeafEffect() { record("EnableLeafEffect"); }
    void EnableButterflyEffect() { record("EnableButterflyEffect"); }
    void GameplayObjects() { record("GameplayObjects"); }

private:
    // The object's name is stored too, which lets a test tell two sinks with the same methods
    // apart. The time is absolute game time; a test subtracts its own start from it.
    void record(const char* method) {
        g_calls.push_back({object()->name(), method, engine().time().game_time});
    }
};

class TimelineTest : public ::testing::Test {
protected:
    // g_calls is a global and outlives the fixture, so calls left from an earlier test in the same
    // process would spoil the size checks.
    void SetUp() override { g_calls.clear(); }

    // 50 frames a second make a frame 0.02 s long, which is the precision the event times can be
    // checked to.
    TestWorld world{50.0f};
};

TEST_F(TimelineTest, EventsFireOnceAtTheirTimesOnTheirTargetsInAuthoredOrder) {
    engine::SceneObject* director = world.object("Director");
    director->add_component<EventSink>();
    engine::SceneObject* other = world.object("EndHandOff");
    other->add_component<EventSink>();
    auto* tl = world.object("Track")->add_component<Timeline>();
    tl->target = director;
    // Written out of order; the two at 2.5 s must keep their authored order.
    tl->event_times = {2.5f, 1.0f, 2.5f, 4.0f};
    tl->event_methods = {"EnableLeafEffect", "EnableAir", "EnableButterflyEffect", "GameplayObjects"};
    // A null entry falls back to the timeline's own target: the first three events are expected on
    // Director, the last on EndHandOff.
    tl->event_targets = {nullptr, nullptr, nullptr, other};

    world.step(); // first frame: play starts at this game time
    const double start = world->time().game_time;
    world.advance(6.0);

    // Six seconds run well past the last event at 4 s, so an event firing twice would show as a
    // fifth call. The check is fatal because the loop below indexes g_calls by the expected order.
    ASSERT_EQ(g_calls.size(), 4u);
    const std::vector<std::pair<std::string, std::string>> order = {{"Director", "EnableAir"},
                                                                    {"Director", "EnableLeafEffect"},
                                                                    {"Director", "EnableButterflyEffect"},
                                                                    {"EndHandOff", "GameplayObjects"}};
    const double due[] = {1.0, 2.5, 2.5, 4.0};
    for (size_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ(g_calls[i].who, order[i].first) << i;
        EXPECT_EQ(g_calls[i].method, order[i].second) << i;
        // In the first frame at or past the authored time, never a frame early.
        EXPECT_GE(g_calls[i].time - start, due[i] - 1e-6) << i;
        // An event due at 2.5 s may be recorded from 2.5 up to but not including 2.52 s after the
        // start. The 1e-6 on the lower bound absorbs rounding in the summed frame times.
        EXPECT_LT(g_calls[i].time - start, due[i] + world.frame_dt()) << i;
    }
    EXPECT_FALSE(tl->is_playing());
}

TEST_F(TimelineTest, WaitsForPlayByNameWhenNotPlayingOnStart) {
    world.object("Sink")->add_component<EventSink>();
    auto* tl = world.object("Track")->add_component<Timeline>();
    tl->play_on_start = false;
    tl->target = world->find("Sink");
    tl->event_times = {0.0f, 0.5f};
    tl->event_methods = {"EnableAir", "EnableLeafEffect"};
    // Two seconds pass both authored times, so the empty list shows that time before Play does not
    // count.
    world.advance(2.0);
    EXPECT_TRUE(g_calls.empty());

    ASSERT_TRUE(tl->call_method("Play"));
    ASSERT_EQ(g_calls.size(), 1u); // the event at 0 fires inside the call
    // Stops short of the event at 0.5 s. The full second after Stop would reach it if the timeline
    // were still running.
    world.advance(0.25);
    tl->call_method("Stop");
    world.advance(1.0);
    EXPECT_EQ(g_calls.size(), 1u);
}

TEST_F(TimelineTest, TargetRemovedBeforeItsEventIsSkippedWithAWarning) {
    engine::SceneObject* sink = world.object("Sink");
    sink->add_component<EventSink>();
    auto* tl = world.object("Track")->add_component<Timeline>();
    tl->target = sink;
    tl->event_times = {1.0f};
    tl->event_methods = {"EnableAir"};
    // Starts play while the target still exists, so the loss happens between the start and the
    // event at 1 s.
    world.step();
    world->remove(sink);
    world.advance(2.0);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_TRUE(world.logged_containing("target of event 'EnableAir' is gone"));
}

TEST_F(TimelineTest, MismatchedEventListsNameTheFieldsAndKeepTheMatchedPart) {
    world.object("Sink")->add_component<EventSink>();
    auto* tl = world.object("Track")->add_component<Timeline>();
    tl->target = world->find("Sink");
    // Two times but one method: only 0.1 has a partner. One error and one call are expected, and
    // the time 0.2 is dropped.
    tl->event_times = {0.1f, 0.2f};
    tl->event_methods = {"EnableAir"};
    world.advance(1.0);
    ASSERT_EQ(world.error_lines().size(), 1u);
    EXPECT_NE(world.error_lines()[0].find("eventTimes"), std::string::npos);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].method, "EnableAir");
}

struct CameraCase {
    Timeline::Interpolation interpolation;
    double at;
    float expected_x;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CameraCase.
void PrintTo(const CameraCase& c, std::ostream* os) {
    *os << (c.interpolation == Timeline::Interpolation::Linear ? "linear" : "smooth") << " at " << c.at;
}

class TimelineCamera : public ::testing::TestWithParam<CameraCase> {};

TEST_P(TimelineCamera, MovesThroughKeysFacingTheLookTargets) {
    const CameraCase c = GetParam();
    TestWorld world(50.0f);
    engine::SceneObject* cam = world.object("CutsceneCamera");
    auto* tl = world.object("Track")->add_component<Timeline>();
    tl->camera = cam;
    tl->interpolation = c.interpolation;
    tl->camera_times = {0.0f, 2.0f, 4.0f};
    tl->camera_positions = {Vec3(0.0f, 1.0f, 0.0f), Vec3(10.0f, 1.0f, 0.0f), Vec3(10.0f, 1.0f, 10.0f)};
    tl->camera_look_targets = {Vec3(0.0f, 1.0f, 5.0f), Vec3(10.0f, 1.0f, 5.0f), Vec3(10.0f, 1.0f, 15.0f)};

    // Play time counts from this frame, so the advance below lands `at` seconds into the keys. The
    // case at 0 already expects the first key's pose, y 1 included.
    world.step();
    world.advance(c.at);
    EXPECT_NEAR(cam->position().x, c.expected_x, 1e-3f);
    EXPECT_NEAR(cam->position().y, 1.0f, 1e-4f);
    // Every look target sits 5 units ahead in z, so the camera keeps facing +z.
    EXPECT_NEAR(cam->forward().z, 1.0f, 1e-4f);
}

// x goes from 0 to 10 in the first 2 s. At 0.5 s a quarter of that has passed: linear gives 2.5,
// smooth gives 3u² - 2u³ = 0.15625 of the way, so 1.5625. At 3 s the second pair of keys is in
// play, and both have x 10.
INSTANTIATE_TEST_SUITE_P(Timeline, TimelineCamera,
                         ::testing::Values(CameraCase{Timeline::Interpolation::Linear, 0.0, 0.0f},
                                           CameraCase{Timeline::Interpolation::Linear, 0.5, 2.5f},
                                           CameraCase{Timeline::Interpolation::Linear, 1.0, 5.0f},
                                           CameraCase{Timeline::Interpolation::Smooth, 0.5, 1.5625f},
                                           CameraCase{Timeline::Interpolation::Smooth, 1.0, 5.0f},
                                           CameraCase{Timeline::Interpolation::Smooth, 1.5, 8.4375f},
                                           CameraCase{Timeline::Interpolation::Linear, 2.0, 10.0f},
                                           CameraCase{Timeline::Interpolation::Smooth, 3.0, 10.0f}),
                         [](const ::testing::TestParamInfo<CameraCase>& info) {
                             const CameraCase& c = info.param;
                             const char* kind =
                                 c.interpolation == Timeline::Interpolation::Linear ? "Linear" : "Smooth";
                             // Test names may not contain a dot, so 0.5 s becomes "At5Tenths". Two
                             // cases with the same kind and tenths would clash.
                             return std::string(kind) + "At" + std::to_string(static_cast<int>(c.at * 10.0)) +
                                    "Tenths";
                         });

TEST(TimelineCameraEnd, LeavesTheCameraAloneAfterTheLastKey) {
    TestWorld world(50.0f);
    engine::SceneObject* cam = world.object("CutsceneCamera");
    auto* tl = world.object("Track")->add_component<Timeline>();
    tl->camera = cam;
    tl->camera_times = {0.0f, 1.0f};
    tl->camera_positions = {Vec3(0.0f), Vec3(0.0f, 0.0f, 8.0f)};
    world.step();
    world.advance(1.5);
    EXPECT_NEAR(cam->position().z, 8.0f, 1e-4f);
    EXPECT_FALSE(tl->is_playing());
    cam->set_position(Vec3(3.0f, 0.0f, 0.0f)); // the gameplay camera takes over
    // Ten more frames with an exact comparison: a finished timeline that still wrote its last key
    // would pull z back to 8.
    world.step(10);
    EXPECT_EQ(cam->position(), Vec3(3.0f, 0.0f, 0.0f));
}

} // namespace
