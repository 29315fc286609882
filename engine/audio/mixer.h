// The mixer: voices playing clips at a gain and a pan, summed into interleaved stereo floats.
// Not thread-safe by itself; a device with a callback thread locks around it.
#pragma once

#include "engine/audio/clip.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace engine::audio {

class Mixer {
public:
    // Gain changes glide over this many frames, and a stopped voice fades over it, so neither
    // clicks.
    static constexpr int kRampFrames = 64;

    explicit Mixer(int sample_rate = 44100, size_t max_voices = 48);

    int sample_rate() const { return rate_; }

    // Starts a voice and returns its id (never 0); 0 when the clip is empty. When every voice is
    // busy the oldest non-looping voice gives way, and a new one-shot never displaces music.
    // `pan` runs from -1 (left) to 1 (right); a centred voice plays at full gain on both sides.
    // The clip's own gain and bus apply on top of `gain`; `pitch` scales the playback rate.
    uint32_t play(std::shared_ptr<const AudioClip> clip, float gain, float pan, bool loop,
                  float pitch = 1.0f);
    void set_gain(uint32_t voice, float gain, float pan);
    void stop(uint32_t voice);
    void stop_all();
    // True until the voice ends, is stopped, or gives way.
    bool is_playing(uint32_t voice) const;
    size_t voice_count() const { return voices_.size(); }

    void set_master_gain(float gain);
    float master_gain() const { return master_; }
    // The player's music and effects volumes, 0..1; changes glide over about 50 ms.
    void set_bus_gain(Bus bus, float gain);
    float bus_gain(Bus bus) const { return bus_target_[static_cast<int>(bus)]; }
    // Music under a ducking clip plays at this fraction.
    static constexpr float kDuckGain = 0.3f;
    // The current ducking of the music, 1 when none.
    float duck_level() const { return duck_; }
    // The master bus ends in a limiter that keeps every sample within this level (about -1 dBFS).
    static constexpr float kLimiterCeiling = 0.89f;
    // Gain the limiter applies now (1: not limiting).
    float limiter_gain() const { return limiter_; }
    // Paused: the output is silent and every voice keeps its place.
    void set_paused(bool paused) { paused_ = paused; }
    bool paused() const { return paused_; }

    // Writes `frames` stereo frames (left, right, left, ...) into `out`, replacing what was there.
    void mix(float* out, size_t frames);

private:
    struct Voice {
        uint32_t id = 0;
        std::shared_ptr<const AudioClip> clip;
        double position = 0.0; // in clip frames
        double step = 1.0;     // clip frames per output frame
        float target_l = 1.0f;
        float target_r = 1.0f;
        float gain_l = 1.0f;
        float gain_r = 1.0f;
        bool loop = false;
        bool stopping = false;
        uint64_t started = 0;
        // The bus and ducking gain at the start of the block being mixed.
        float stage = -1.0f;
    };

    static void pan_gains(float gain, float pan, float& l, float& r);
    // Mixes one voice in, its stage gain moving linearly to `stage_end` across the block; false when
    // it has finished.
    bool mix_voice(Voice& v, float* out, size_t frames, float stage_end);
    float stage_gain(const Voice& v) const;
    void limit(float* out, size_t frames);

    int rate_;
    size_t max_voices_;
    std::vector<Voice> voices_;
    uint32_t next_id_ = 1;
    uint64_t started_ = 0;
    float master_ = 1.0f;
    bool paused_ = false;
    float bus_now_[2] = {1.0f, 1.0f};
    float bus_target_[2] = {1.0f, 1.0f};
    float duck_ = 1.0f;
    float limiter_ = 1.0f;
};

} // namespace engine::audio
