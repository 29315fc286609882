// Requested window sizes, stored ones included, brought within the minimum, the flag's maximum and the
// display.
#include "engine/sdl/window.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowSize, EveryRequestEndsWithinTheMinimumAndTheDisplay) {
    struct Case {
        int w, h, display_w, display_h, want_w, want_h;
    };
    const Case cases[] = {
        {1280, 720, 1920, 1080, 1280, 720},       // fits
        {100000, 100000, 1920, 1080, 1920, 1080}, // a stored size from a damaged store
        {0, 0, 1920, 1080, 640, 360},             // zero
        {-5, -5, 1920, 1080, 640, 360},           // negative
        {639, 359, 1920, 1080, 640, 360},         // just under the minimum
        {100000, 100000, 0, 0, 16384, 16384},     // display unknown: the flag's maximum
        {1280, 720, 600, 320, 600, 320},          // a display smaller than the minimum wins
    };
    for (const Case& c : cases) {
        int w = c.w;
        int h = c.h;
        engine::sdl::clamp_window_size(w, h, c.display_w, c.display_h);
        EXPECT_EQ(w, c.want_w) << c.w << "x" << c.h << " on " << c.display_w << "x" << c.display_h;
        EXPECT_EQ(h, c.want_h) << c.w << "x" << c.h << " on " << c.display_w << "x" << c.display_h;
    }
}

} // namespace
