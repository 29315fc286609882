// Voice mixing with linear resampling and short gain ramps.
#include "engine/audio/mixer.h"

#include <algorithm>
#include <cmath>

namespace engine::audio {

Mixer::Mixer(int sample_rate, size_t max_voices)
    : rate_(std::clamp(sample_rate, 1000, 384000)), max_voices_(std::max<size_t>(1, max_voices)) {}

void Mixer::pan_gains(float gain, float pan, float& l, float& r) {
    gain = std::isfinite(gain) ? std::max(0.0f, gain) : 0.0f;
    pan = std::isfinite(pan) ? std::clamp(pan, -1.0f, 1.0f) : 0.0f;
    l = gain * std::min(1.0f, 1.0f - pan);
    r = gain * std::min(1.0f, 1.0f + pan);
}

uint32_t Mixer::play(std::shared_ptr<const AudioClip> clip, float gain, float pan, bool loop) {
    if (!clip || clip->frames() == 0 || clip->sample_rate <= 0) {
        return 0;
    }
    if (voices_.size() >= max_voices_) {
        // Give way: the oldest voice that is not a loop (music and ambience keep playing).
        auto victim = voices_.end();
        for (auto it = voices_.begin(); it != voices_.end(); ++it) {
            if (!it->loop && (victim == voices_.end() || it->started < victim->started)) {
                victim = it;
            }
        }
        if (victim == voices_.end()) {
            if (!loop) {
                return 0;
            }
            victim = voices_.begin();
        }
        voices_.erase(victim);
    }
    Voice v;
    v.id = next_id_++;
    if (next_id_ == 0) {
        next_id_ = 1;
    }
    v.step = static_cast<double>(clip->sample_rate) / rate_;
    v.clip = std::move(clip);
    v.loop = loop;
    v.started = ++started_;
    pan_gains(gain, pan, v.target_l, v.target_r);
    v.gain_l = v.target_l;
    v.gain_r = v.target_r;
    voices_.push_back(std::move(v));
    return voices_.back().id;
}

void Mixer::set_gain(uint32_t id, float gain, float pan) {
    for (Voice& v : voices_) {
        if (v.id == id && !v.stopping) {
            pan_gains(gain, pan, v.target_l, v.target_r);
        }
    }
}

void Mixer::stop(uint32_t id) {
    for (Voice& v : voices_) {
        if (v.id == id) {
            v.stopping = true;
            v.target_l = v.target_r = 0.0f;
        }
    }
}

void Mixer::stop_all() {
    for (Voice& v : voices_) {
        v.stopping = true;
        v.target_l = v.target_r = 0.0f;
    }
}

bool Mixer::is_playing(uint32_t id) const {
    return std::any_of(voices_.begin(), voices_.end(),
                       [id](const Voice& v) { return v.id == id && !v.stopping; });
}

void Mixer::set_master_gain(float gain) {
    master_ = std::isfinite(gain) ? std::clamp(gain, 0.0f, 4.0f) : 1.0f;
}

bool Mixer::mix_voice(Voice& v, float* out, size_t frames) {
    const AudioClip& c = *v.clip;
    const size_t length = c.frames();
    const bool stereo = c.channels == 2;
    const float* s = c.samples.data();
    for (size_t i = 0; i < frames; ++i) {
        if (v.position >= static_cast<double>(length)) {
            if (!v.loop) {
                return false;
            }
            v.position = std::fmod(v.position, static_cast<double>(length));
        }
        auto i0 = static_cast<size_t>(v.position);
        size_t i1 = i0 + 1 < length ? i0 + 1 : (v.loop ? 0 : i0);
        auto f = static_cast<float>(v.position - static_cast<double>(i0));
        float l = 0.0f;
        float r = 0.0f;
        if (stereo) {
            l = s[2 * i0] + (s[2 * i1] - s[2 * i0]) * f;
            r = s[2 * i0 + 1] + (s[2 * i1 + 1] - s[2 * i0 + 1]) * f;
        } else {
            l = r = s[i0] + (s[i1] - s[i0]) * f;
        }
        // Glide towards the target gain: a full change takes kRampFrames.
        const float ramp = 1.0f / kRampFrames;
        v.gain_l += std::clamp(v.target_l - v.gain_l, -ramp, ramp);
        v.gain_r += std::clamp(v.target_r - v.gain_r, -ramp, ramp);
        out[2 * i] += l * v.gain_l;
        out[2 * i + 1] += r * v.gain_r;
        v.position += v.step;
        if (v.stopping && v.gain_l <= 0.0f && v.gain_r <= 0.0f) {
            return false;
        }
    }
    return true;
}

void Mixer::mix(float* out, size_t frames) {
    std::fill(out, out + 2 * frames, 0.0f);
    if (paused_) {
        return;
    }
    for (size_t k = 0; k < voices_.size();) {
        if (mix_voice(voices_[k], out, frames)) {
            ++k;
        } else {
            voices_.erase(voices_.begin() + static_cast<std::ptrdiff_t>(k));
        }
    }
    for (size_t i = 0; i < 2 * frames; ++i) {
        out[i] = std::clamp(out[i] * master_, -1.0f, 1.0f);
    }
}

} // namespace engine::audio
