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
    uint32_t play(std::shared_ptr<const AudioClip> clip, float gain, float pan, bool loop);
    void set_gain(uint32_t voice, float gain, float pan);
    void stop(uint32_t voice);
    void stop_all();
    // True until the voice ends, is stopped, or gives way.
    bool is_playing(uint32_t voice) const;
    size_t voice_count() const { return voices_.size(); }

    void set_master_gain(float gain);
    float master_gain() const { return master_; }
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
    };

    static void pan_gains(float gain, float pan, float& l, float& r);
    // Mixes one voice in; false when it has finished.
    bool mix_voice(Voice& v, float* out, size_t frames);

    int rate_;
    size_t max_voices_;
    std::vector<Voice> voices_;
    uint32_t next_id_ = 1;
    uint64_t started_ = 0;
    float master_ = 1.0f;
    bool paused_ = false;
};

} // namespace engine::audio
