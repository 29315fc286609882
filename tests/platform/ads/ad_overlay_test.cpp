// The full-screen ad overlay: real-time countdown, close control, policies, pointer capture and drawing.
#include "platform/ads/ad_overlay.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace platform::ads {
namespace {

// Drives an ad overlay directly, with simulated frame times and pointer presses, and checks its
// state, its draw list and the order of its callbacks. The fixture's open helper wires the three
// hooks to one event list, so a test can compare the whole sequence of completion, click and close
// in a single expectation. Time passes only through update calls, which keeps the countdown
// independent of the real clock. The parameterized suite reuses the same fixture to check how each
// show policy ends an ad.
class AdOverlayTest : public ::testing::Test {
protected:
    bool open(OverlayKind kind, float seconds, ShowPolicy policy = ShowPolicy::Manual) {
        OverlayHooks hooks;
        hooks.on_completed = [this] { events.push_back("completed"); };
        hooks.on_clicked = [this] { events.push_back("clicked"); };
        hooks.on_closed = [this](bool completed) {
            events.push_back(completed ? "closed done" : "closed early");
        };
        return overlay.open(kind, "A", "unit", seconds, policy, std::move(hooks));
    }

    const engine::Vec2 screen{1024.0f, 768.0f};
    AdOverlay overlay;
    std::vector<std::string> events;
};

TEST_F(AdOverlayTest, InterstitialCloseControlWaitsForTheCountdown) {
    ASSERT_TRUE(open(OverlayKind::Interstitial, 2.0f));
    EXPECT_FALSE(overlay.state().close_enabled);
    overlay.update(1.5f);
    EXPECT_FLOAT_EQ(overlay.state().seconds_left, 0.5f);
    // With half a second left the close is refused and adds no event, which is why the list at the
    // end holds a single close.
    EXPECT_FALSE(overlay.close());
    overlay.update(0.5f);
    EXPECT_TRUE(overlay.state().close_enabled);
    EXPECT_TRUE(overlay.state().visible);
    EXPECT_TRUE(overlay.close());
    EXPECT_FALSE(overlay.state().visible);
    // Completion is reported when the countdown runs out, before the close, and the close then
    // carries the completed flag.
    EXPECT_EQ(events, (std::vector<std::string>{"completed", "closed done"}));
}

TEST_F(AdOverlayTest, RewardedClosesAnyTimeButCompletesOnlyAtTheEnd) {
    ASSERT_TRUE(open(OverlayKind::Rewarded, 2.0f));
    EXPECT_TRUE(overlay.state().close_enabled);
    // This leaves 0.1 s of the countdown, so the close succeeds but its hook receives false and no
    // completion is recorded.
    overlay.update(1.9f);
    EXPECT_TRUE(overlay.close());
    EXPECT_EQ(events, std::vector<std::string>{"closed early"});
}

// One row feeds a number of equal frames to a one-second rewarded ad, then gives the expected
// visibility and the full event list.
struct PolicyCase {
    ShowPolicy policy;
    float frame;
    int frames;
    bool visible_after;
    std::vector<std::string> events;
};
// GoogleTest finds this overload by argument-dependent lookup and uses it to describe a failing
// row, so it must stay in the namespace of the type.
void PrintTo(const PolicyCase& c, std::ostream* os) {
    *os << kShowPolicyNames[static_cast<int>(c.policy)] << ", " << c.frames << " frames of " << c.frame
        << " s";
}

class OverlayPolicyTest : public AdOverlayTest, public ::testing::WithParamInterface<PolicyCase> {};

TEST_P(OverlayPolicyTest, PolicyDecidesHowTheAdEnds) {
    const PolicyCase& c = GetParam();
    ASSERT_TRUE(open(OverlayKind::Rewarded, 1.0f, c.policy));
    for (int i = 0; i < c.frames; ++i) {
        overlay.update(c.frame);
    }
    EXPECT_EQ(overlay.state().visible, c.visible_after);
    EXPECT_EQ(events, c.events);
}

// The frame times are exact binary fractions, so their sums have no rounding error: three frames
// of 0.25 s stop at 0.75 s with the ad still up, and the fourth reaches exactly 1 s. Skip needs
// just one update, even of 0 s. The 40 Manual frames add up to 10 s and show that completion is
// reported once, not on every frame after the end.
INSTANTIATE_TEST_SUITE_P(
    Policies, OverlayPolicyTest,
    ::testing::Values(PolicyCase{ShowPolicy::Complete, 0.25f, 3, true, {}},
                      PolicyCase{ShowPolicy::Complete, 0.25f, 4, false, {"completed", "closed done"}},
                      PolicyCase{ShowPolicy::Skip, 0.0f, 1, false, {"closed early"}},
                      PolicyCase{ShowPolicy::Manual, 0.25f, 40, true, {"completed"}},
                      // Failing is the network's business; the overlay treats it as Manual.
                      PolicyCase{ShowPolicy::Fail, 0.5f, 4, true, {"completed"}}),
    [](const ::testing::TestParamInfo<PolicyCase>& info) {
        // Test names may hold only letters, digits and underscores and must be unique, so the
        // frame count tells the two Complete rows apart, as in CompleteAfter3Frames.
        return std::string(kShowPolicyNames[static_cast<int>(info.param.policy)]) + "After" +
               std::to_string(info.param.frames) + "Frames";
    });

TEST_F(AdOverlayTest, CountdownIgnoresBadFrameTimesAndASecondAdWaits) {
    ASSERT_TRUE(open(OverlayKind::Interstitial, 1.0f));
    // A negative step must not lengthen the countdown, and a NaN must not spread into it; both
    // leave the full second.
    overlay.update(-5.0f);
    overlay.update(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(overlay.state().seconds_left, 1.0f);
    EXPECT_FALSE(open(OverlayKind::Rewarded, 3.0f));
    // The refused open must leave the running ad's state as it was.
    EXPECT_EQ(overlay.state().kind, OverlayKind::Interstitial);
}

TEST_F(AdOverlayTest, TakesEveryPressWhileUpAndNoneAfter) {
    EXPECT_FALSE(overlay.pointer_down({10.0f, 10.0f}, screen));
    ASSERT_TRUE(open(OverlayKind::Interstitial, 1.0f));
    EXPECT_TRUE(overlay.takes_pointer_input());
    const ScreenRect close = AdOverlay::close_rect(screen);
    // The midpoint of the rectangle stays on the control even if its size or position changes.
    const engine::Vec2 on_close = 0.5f * (close.min + close.max);
    EXPECT_TRUE(overlay.pointer_down(on_close, screen));
    EXPECT_TRUE(overlay.state().visible) << "the close control is not enabled yet";
    // A press away from the control counts as a click on the ad. The earlier press on the disabled
    // control was swallowed without an event, so "clicked" appears once.
    EXPECT_TRUE(overlay.pointer_down({500.0f, 400.0f}, screen));
    overlay.update(1.0f);
    // The press that closes the ad is still consumed; the same press repeated afterwards is left
    // to whatever lies beneath.
    EXPECT_TRUE(overlay.pointer_down(on_close, screen));
    EXPECT_FALSE(overlay.takes_pointer_input());
    EXPECT_FALSE(overlay.pointer_down(on_close, screen));
    EXPECT_EQ(events, (std::vector<std::string>{"clicked", "completed", "closed done"}));
}

TEST_F(AdOverlayTest, DrawsAFullScreenCoverAndTheCloseControlOnlyWhileUp) {
    engine::UiDrawList list;
    overlay.draw(list, screen);
    EXPECT_TRUE(list.items.empty());
    ASSERT_TRUE(open(OverlayKind::Rewarded, 3.0f));
    overlay.draw(list, screen);
    ASSERT_FALSE(list.items.empty());
    // The cover has to be the first item and span the screen from corner to corner; the close
    // control and the text come after it in the list.
    EXPECT_EQ(list.items.front().min, engine::Vec2(0.0f, 0.0f));
    EXPECT_EQ(list.items.front().max, screen);
    const ScreenRect close = AdOverlay::close_rect(screen);
    bool close_drawn = false;
    bool countdown_drawn = false;
    for (const engine::UiDrawItem& item : list.items) {
        close_drawn |=
            item.kind == engine::UiDrawItem::Kind::Quad && item.min == close.min && item.max == close.max;
        // No update has run since the open, so the text shows the full 3 seconds.
        countdown_drawn |= item.text == "Reward in 3 s";
    }
    EXPECT_TRUE(close_drawn);
    EXPECT_TRUE(countdown_drawn);
    EXPECT_GE(close.min.x, 0.0f);
    EXPECT_LE(close.max.x, screen.x);
}

} // namespace
} // namespace platform::ads
