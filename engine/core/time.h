// Frame time, game time and the global time scale.
#pragma once

#include <cstdint>

namespace engine {

struct Time {
    static constexpr float kFixedDelta = 0.02f;
    // The longest frame the game keeps real time through (4 fps); a longer one is a hitch, and the
    // window steps it by this much instead.
    static constexpr float kMaxFrameDelta = 0.25f;

    // Scaled frame time (real frame time x time scale).
    float delta = 0.0f;
    float unscaled_delta = 0.0f;
    float time_scale = 1.0f;
    // Sum of scaled frame times; this frame's included.
    double game_time = 0.0;
    double real_time = 0.0;
    // Game time of the fixed steps run so far.
    double fixed_time = 0.0;
    uint64_t frame = 0;
};

} // namespace engine
