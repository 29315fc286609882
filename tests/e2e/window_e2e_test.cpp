// The executable in a window, as a player on a desktop has it: the scripted player goes from the
// consent prompt into the level at every window size, and a replay keeps to the size it was recorded
// at. Needs a display (scripts/test gives it a virtual one); skips, saying why, without.
#include "window_run.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using window_run::run;

class WindowSize : public ::testing::TestWithParam<const char*> {};

TEST_P(WindowSize, TheScriptedPlayerGoesFromConsentIntoTheLevel) {
    if (!window_run::has_display()) {
        GTEST_SKIP() << "no display; scripts/test runs this under xvfb-run";
    }
    const std::string size = GetParam();
    const std::string data = window_run::fast_data_dir("size_" + size);
    const std::string shot = data + "/last.png";
    // 60 s at 15 frames a second: consent, the menu, the interstitial, the intro and the first moments
    // of play, where the level's controls are up and laid out for this size. The way in takes about 300
    // frames, and on a heavily loaded machine it has taken a hundred more: the rest is room for that.
    hardening::RunResult r = run({"--autoplay", "--seed", "5", "-s", size, "--frame-time", "1/15", "--frames",
                                  "900", "--screenshot", shot, "--data-dir", data},
                                 600);
    EXPECT_EQ(window_run::count_lines(r.out, "autoplay: consent accepted"), 1) << r.out << r.err;
    EXPECT_EQ(window_run::count_lines(r.out, "autoplay: intro over, playing"), 1)
        << size << " did not get into the level\n"
        << r.out << r.err;
    // A display smaller than the window would shrink it, and the run would prove nothing about this size.
    EXPECT_EQ(window_run::size_text(window_run::png_size(shot)), size) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Sizes, WindowSize,
                         ::testing::Values("640x360", "1280x720", "1920x1080", "2400x1080"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

// Recorded presses are screen pixels: a replay opens at the recorded size and refuses another one.
TEST(WindowedReplay, OpensAtTheRecordedSizeAndRefusesAnother) {
    if (!window_run::has_display()) {
        GTEST_SKIP() << "no display; scripts/test runs this under xvfb-run";
    }
    const std::string data = hardening::fresh_dir("window_replay");
    const std::string log = data + "/run.input";
    hardening::RunResult rec =
        run({"--headless", "--frames", "120", "--record", log, "--data-dir", data}, 300);
    ASSERT_EQ(rec.exit_code, 0) << rec.err;
    hardening::RunResult same =
        run({"--replay", log, "--data-dir", hardening::fresh_dir("window_replay_same")}, 300);
    EXPECT_EQ(same.exit_code, 0) << same.err;
    EXPECT_EQ(same.err.find("recorded on a"), std::string::npos) << same.err;
    hardening::RunResult other = run(
        {"--replay", log, "-s", "640x360", "--data-dir", hardening::fresh_dir("window_replay_other")}, 300);
    EXPECT_EQ(other.exit_code, 2) << other.err;
    EXPECT_NE(other.err.find(
                  "was recorded on a 1280x720 screen and this one is 640x360; replay it with -s 1280x720"),
              std::string::npos)
        << other.err;
}

} // namespace
