// The silent recording device.
#include "engine/audio/audio_device.h"

#include <algorithm>
#include <cmath>

namespace engine::audio {

void RecordingAudioDevice::advance(float real_dt) {
    if (!(real_dt > 0.0f)) {
        last_peak_ = 0.0f;
        return;
    }
    // Whole frames only; the remainder is carried so long runs stay in step with real time.
    owed_frames_ += static_cast<double>(real_dt) * mixer_.sample_rate();
    auto frames = static_cast<size_t>(std::min(owed_frames_, 4.0 * mixer_.sample_rate()));
    // A hitch longer than the cap is dropped rather than replayed later.
    owed_frames_ = std::clamp(owed_frames_ - static_cast<double>(frames), 0.0, 1.0);
    scratch_.resize(frames * 2);
    mixer_.mix(scratch_.data(), frames);
    last_peak_ = 0.0f;
    for (float s : scratch_) {
        last_peak_ = std::max(last_peak_, std::fabs(s));
    }
}

int RecordingAudioDevice::count(const std::string& clip) const {
    return static_cast<int>(
        std::count_if(played_.begin(), played_.end(), [&](const PlayedSound& p) { return p.clip == clip; }));
}

} // namespace engine::audio
