// Frame pacing: a deadline per frame, slept to when the frame finishes early.
#include "engine/core/frame_pacer.h"

#include <cmath>
#include <thread>

namespace engine {

void FramePacer::set_cap(double fps) {
    cap_set_ = true;
    cap_ = std::isfinite(fps) && fps > 0.0 ? fps : 0.0;
}

double FramePacer::target_rate() const {
    if (!active_) {
        return 0.0;
    }
    return cap_set_ ? cap_ : display_rate_;
}

FramePacer::Clock::duration FramePacer::remaining(Clock::time_point now) const {
    if (target_rate() <= 0.0 || deadline_ == Clock::time_point{} || now >= deadline_) {
        return Clock::duration::zero();
    }
    return deadline_ - now;
}

void FramePacer::frame_done(Clock::time_point now) {
    const double rate = target_rate();
    if (rate <= 0.0) {
        deadline_ = {};
        return;
    }
    const auto period =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / rate));
    // Deadlines follow each other so the rate holds on average; a frame later than a whole period
    // starts afresh instead of racing to catch up.
    if (deadline_ == Clock::time_point{} || now > deadline_ + period) {
        deadline_ = now + period;
    } else {
        deadline_ += period;
    }
}

void FramePacer::wait() {
    const auto left = remaining(Clock::now());
    if (left > Clock::duration::zero()) {
        std::this_thread::sleep_for(left);
    }
    frame_done(Clock::now());
}

} // namespace engine
