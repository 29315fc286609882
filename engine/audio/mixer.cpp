// Voice mixing with linear resampling and short gain ramps.
#include "engine/audio/mixer.h"

#include <algorithm>
#include <cmath>

namespace engine::audio {

// Turns the playing voices into one limited stereo stream. Starting a sound adds a voice, and the
// setters and stops only move targets or flags; the audible change happens inside the next mix
// calls, which glide gains, advance positions and drop finished voices. Each block first moves the
// bus and ducking levels, then sums the voices at those levels, then applies the master gain, the
// limiter and a last clamp. The voice list, glide levels and limiter state carry over between
// blocks, so calls must not overlap.
Mixer::Mixer(int sample_rate, size_t max_voices)
    : rate_(std::clamp(sample_rate, 1000, 384000)), max_voices_(std::max<size_t>(1, max_voices)) {}

// Panning only turns the far side down and never boosts the near one: gain 0.8 at pan 0.5 gives
// 0.4 left and 0.8 right. A gain that is not finite becomes silence, a pan that is not finite
// becomes the centre.
void Mixer::pan_gains(float gain, float pan, float& l, float& r) {
    gain = std::isfinite(gain) ? std::max(0.0f, gain) : 0.0f;
    pan = std::isfinite(pan) ? std::clamp(pan, -1.0f, 1.0f) : 0.0f;
    l = gain * std::min(1.0f, 1.0f - pan);
    r = gain * std::min(1.0f, 1.0f + pan);
}

uint32_t Mixer::play(std::shared_ptr<const AudioClip> clip, float gain, float pan, bool loop, float pitch) {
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
            // Only loops are playing here. A new one-shot is refused, while a new loop takes the
            // front slot, which is the oldest since voices are appended and erased in order.
            if (!loop) {
                return 0;
            }
            victim = voices_.begin();
        }
        voices_.erase(victim);
    }
    Voice v;
    v.id = next_id_++;
    // The counter can wrap, and 0 is the id that reports failure, so it is skipped.
    if (next_id_ == 0) {
        next_id_ = 1;
    }
    pitch = std::isfinite(pitch) ? std::clamp(pitch, 0.25f, 4.0f) : 1.0f;
    // Clip frames to advance per output frame: a 22050 Hz clip on a 44100 Hz output at pitch 2
    // steps 0.5 * 2 = 1. The clip pointer is moved away on the next line, so its rate is read
    // first.
    v.step = static_cast<double>(clip->sample_rate) / rate_ * pitch;
    v.clip = std::move(clip);
    v.loop = loop;
    v.started = ++started_;
    pan_gains(gain, pan, v.target_l, v.target_r);
    // A new voice starts at its target instead of ramping up, which keeps the attack of short
    // sounds.
    v.gain_l = v.target_l;
    v.gain_r = v.target_r;
    v.stage = stage_gain(v);
    voices_.push_back(std::move(v));
    return voices_.back().id;
}

void Mixer::set_gain(uint32_t id, float gain, float pan) {
    for (Voice& v : voices_) {
        // A stopping voice keeps its zero target; a late gain change would otherwise bring it back
        // up and it would never finish.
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

void Mixer::set_bus_gain(Bus bus, float gain) {
    bus_target_[static_cast<int>(bus)] = std::isfinite(gain) ? std::clamp(gain, 0.0f, 1.0f) : 1.0f;
}

float Mixer::stage_gain(const Voice& v) const {
    const AudioClip& c = *v.clip;
    float g = (std::isfinite(c.gain) ? std::max(0.0f, c.gain) : 1.0f) * bus_now_[static_cast<int>(c.bus)];
    // The ducking clip is itself music, so it is left out here or it would quieten itself.
    if (c.bus == Bus::Music && !c.ducks_music) {
        g *= duck_;
    }
    return g;
}

bool Mixer::mix_voice(Voice& v, float* out, size_t frames, float stage_end) {
    // The ramp begins where the previous block ended, so bus and ducking changes do not step at
    // block borders.
    const float stage_start = v.stage < 0.0f ? stage_end : v.stage;
    const float stage_step = frames > 0 ? (stage_end - stage_start) / static_cast<float>(frames) : 0.0f;
    v.stage = stage_end;
    const AudioClip& c = *v.clip;
    const size_t length = c.frames();
    const bool stereo = c.channels == 2;
    const float* s = c.samples.data();
    for (size_t i = 0; i < frames; ++i) {
        if (v.position >= static_cast<double>(length)) {
            if (!v.loop) {
                return false;
            }
            // The overshoot is kept so the loop stays in time: position 100.5 in a clip of 100
            // frames continues at 0.5, not at 0.
            v.position = std::fmod(v.position, static_cast<double>(length));
        }
        auto i0 = static_cast<size_t>(v.position);
        // The last frame blends towards the first one in a loop, which hides the seam, and towards
        // itself in a one-shot, so nothing is read past the end.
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
        const float stage = stage_start + stage_step * static_cast<float>(i);
        out[2 * i] += l * v.gain_l * stage;
        out[2 * i + 1] += r * v.gain_r * stage;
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
    // Bus volumes glide over about 50 ms; the music ducks in 0.35 s and comes back in 0.8 s.
    const float block = static_cast<float>(frames) / static_cast<float>(rate_);
    for (int b = 0; b < 2; ++b) {
        // The step scales with block length: 441 frames at 44100 Hz last 0.01 s, so a bus moves at
        // most 0.2 per block and a full change takes five blocks.
        const float step = block / 0.05f;
        bus_now_[b] += std::clamp(bus_target_[b] - bus_now_[b], -step, step);
    }
    // A stopping voice no longer counts, so the music starts to return while the ducking clip
    // fades.
    const bool ducking = std::any_of(voices_.begin(), voices_.end(),
                                     [](const Voice& v) { return v.clip->ducks_music && !v.stopping; });
    const float duck_step = (1.0f - kDuckGain) * block / (ducking ? 0.35f : 0.8f);
    duck_ += std::clamp((ducking ? kDuckGain : 1.0f) - duck_, -duck_step, duck_step);
    for (size_t k = 0; k < voices_.size();) {
        // Erasing moves the next voice into slot k, so k advances only when the voice stays.
        if (mix_voice(voices_[k], out, frames, stage_gain(voices_[k]))) {
            ++k;
        } else {
            voices_.erase(voices_.begin() + static_cast<std::ptrdiff_t>(k));
        }
    }
    for (size_t i = 0; i < 2 * frames; ++i) {
        out[i] *= master_;
    }
    limit(out, frames);
    for (size_t i = 0; i < 2 * frames; ++i) {
        out[i] = std::clamp(out[i], -1.0f, 1.0f);
    }
}

void Mixer::limit(float* out, size_t frames) {
    // A peak limiter without look-ahead, so quiet mixes pass untouched and with no delay: the gain
    // drops at once to what a loud frame needs and recovers over about 0.3 s, so a pile of loud sounds
    // gets quieter together instead of clipping.
    const float release = 1.0f / (0.3f * static_cast<float>(rate_));
    for (size_t i = 0; i < frames; ++i) {
        const float peak = std::max(std::fabs(out[2 * i]), std::fabs(out[2 * i + 1]));
        // A peak of 1.78 needs 0.89 / 1.78 = 0.5. Both channels share that gain, so the stereo
        // balance holds.
        const float need = peak > kLimiterCeiling && std::isfinite(peak) ? kLimiterCeiling / peak : 1.0f;
        limiter_ = std::min(need, limiter_ + release);
        out[2 * i] *= limiter_;
        out[2 * i + 1] *= limiter_;
    }
}

} // namespace engine::audio
