// Frame pacing without vsync: holds the loop to a frame rate by sleeping what is left of each frame.
#pragma once

#include "engine/core/engine.h"

#include <chrono>

namespace engine {

// Reached through engine.system<FramePacer>(). The app turns it on when the display gives no vsync
// and tells it the display's refresh rate; a player's setting may pick another cap.
class FramePacer : public EngineSystem {
public:
    using Clock = std::chrono::steady_clock;

    explicit FramePacer(Engine&) {}

    // Used when nothing else was chosen, and where the display reports no rate of its own.
    static constexpr double kDefaultRate = 60.0;

    // Only an active pacer sleeps (the app: when vsync is off).
    void set_active(bool on) { active_ = on; }
    bool active() const { return active_; }
    // The display's refresh rate in Hz; 0 or less: unknown, 60 is used.
    void set_display_rate(double hz) { display_rate_ = hz > 0.0 ? hz : kDefaultRate; }
    // A chosen cap in frames per second (30, 60, 120); 0: no cap at all. Until one is chosen the cap
    // follows the display.
    void set_cap(double fps);
    // Back to following the display.
    void follow_display() { cap_set_ = false; }
    // Frames per second held to now; 0 when uncapped or inactive.
    double target_rate() const;

    // Time left of this frame at `now` (zero when the frame is already late).
    Clock::duration remaining(Clock::time_point now) const;
    // Once per frame after it was shown: sleeps the rest of it and starts the next one.
    void wait();
    // Starts the next frame at `now` without sleeping (tests, and wait() after its sleep).
    void frame_done(Clock::time_point now);

private:
    bool active_ = false;
    bool cap_set_ = false;
    double cap_ = 0.0;
    double display_rate_ = kDefaultRate;
    Clock::time_point deadline_{};
};

} // namespace engine
