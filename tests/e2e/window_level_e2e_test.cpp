// Whole levels in a window: the scripted player finishes the level at a low and a high frame rate and
// in big windows, drawing every frame, through the real input path and the real scenes. Needs a display
// (scripts/test gives it a virtual one); skips, saying why, without.
#include "window_run.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct Pace {
    const char* name;
    const char* size;
    const char* frame_time;
};

void PrintTo(const Pace& p, std::ostream* os) {
    *os << p.size << " at " << p.frame_time << " s";
}

class WindowedAutoplay : public ::testing::TestWithParam<Pace> {};

TEST_P(WindowedAutoplay, CompletesTheLevel) {
    if (!window_run::has_display()) {
        GTEST_SKIP() << "no display; scripts/test runs this under xvfb-run";
    }
    const Pace& p = GetParam();
    const std::string data = window_run::fast_data_dir(p.name);
    const std::string shot = data + "/last.png";
    hardening::RunResult r = window_run::run({"--autoplay", "--seed", "5", "-s", p.size, "--frame-time",
                                              p.frame_time, "--screenshot", shot, "--data-dir", data},
                                             2400);
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(window_run::count_lines(r.out, "autoplay: level complete"), 1) << r.out << r.err;
    EXPECT_NE(r.out.find("autoplay: level completed, 0 death(s)"), std::string::npos) << r.out;
    EXPECT_EQ(window_run::size_text(window_run::png_size(shot)), p.size) << r.err;
}

// The scripted player must not depend on the frame rate or the window: the fastest pace plays in the
// smallest window, the big windows at 15 fps, and the smallest and the biggest at 4 fps, the slowest pace
// the game keeps real time at.
INSTANTIATE_TEST_SUITE_P(
    Paces, WindowedAutoplay,
    ::testing::Values(Pace{"small_at_144_fps", "640x360", "1/144"}, Pace{"hd_at_15_fps", "1280x720", "1/15"},
                      Pace{"full_hd_at_15_fps", "1920x1080", "1/15"},
                      Pace{"small_at_4_fps", "640x360", "1/4"}, Pace{"full_hd_at_4_fps", "1920x1080", "1/4"}),
    [](const ::testing::TestParamInfo<Pace>& info) { return std::string(info.param.name); });

} // namespace
