// Frame pacing: the cap it holds to, the time it leaves a frame, and no racing after a late frame.
#include "engine/core/frame_pacer.h"

#include "test_world.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using engine::FramePacer;
using namespace std::chrono_literals;

TEST(FramePacer, TheCapFollowsTheDisplayUntilOneIsChosen) {
    testing_support::TestWorld world;
    FramePacer& p = world->system<FramePacer>();
    EXPECT_EQ(p.target_rate(), 0.0) << "inactive: vsync paces the loop";
    p.set_active(true);
    struct Case {
        const char* what;
        double display;
        double cap; // < 0: none chosen
        double want;
    };
    const Case cases[] = {
        {"the display's rate", 144.0, -1.0, 144.0},
        {"a display that does not say", 0.0, -1.0, 60.0},
        {"a chosen cap", 144.0, 30.0, 30.0},
        {"uncapped", 144.0, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        p.set_display_rate(c.display);
        if (c.cap >= 0.0) {
            p.set_cap(c.cap);
        } else {
            p.follow_display();
        }
        EXPECT_DOUBLE_EQ(p.target_rate(), c.want) << c.what;
    }
}

TEST(FramePacer, LeavesTheRestOfTheFrameAndStartsAfreshAfterAHitch) {
    testing_support::TestWorld world;
    FramePacer& p = world->system<FramePacer>();
    p.set_active(true);
    p.set_cap(50.0); // 20 ms frames
    const auto t0 = FramePacer::Clock::time_point{} + 1000s;
    EXPECT_EQ(p.remaining(t0), FramePacer::Clock::duration::zero()) << "no frame started yet";
    p.frame_done(t0);
    EXPECT_EQ(p.remaining(t0 + 5ms), std::chrono::duration_cast<FramePacer::Clock::duration>(15ms));
    EXPECT_EQ(p.remaining(t0 + 25ms), FramePacer::Clock::duration::zero())
        << "a late frame waits for nothing";
    // On time: the next deadline follows the last one, so the rate holds on average.
    p.frame_done(t0 + 20ms);
    EXPECT_EQ(p.remaining(t0 + 30ms), std::chrono::duration_cast<FramePacer::Clock::duration>(10ms));
    // A hitch of far more than a frame: no burst of unpaced frames to catch up.
    p.frame_done(t0 + 500ms);
    EXPECT_EQ(p.remaining(t0 + 500ms), std::chrono::duration_cast<FramePacer::Clock::duration>(20ms));
}

TEST(FramePacer, WaitSleepsAboutOneFrameAtTheCap) {
    testing_support::TestWorld world;
    FramePacer& p = world->system<FramePacer>();
    p.set_active(true);
    p.set_cap(100.0);
    p.wait();
    const auto start = FramePacer::Clock::now();
    for (int i = 0; i < 5; ++i) {
        p.wait();
    }
    EXPECT_GE(FramePacer::Clock::now() - start, 45ms) << "five frames at 100 fps take about 50 ms";
}

} // namespace
