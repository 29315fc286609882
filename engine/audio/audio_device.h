// Where the mixed sound goes: the SDL output on a desktop, or a silent device that records what
// played (headless runs and tests).
#pragma once

#include "engine/audio/mixer.h"
#include "engine/core/function_ref.h"

#include <functional>
#include <string>
#include <vector>

namespace engine::audio {

// One sound the game started.
struct PlayedSound {
    std::string clip;
    // The audio source, "Object (AudioSource)".
    std::string source;
    float volume = 1.0f;
    bool loop = false;
    bool one_shot = false;
    double game_time = 0.0;
};

class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    virtual int sample_rate() const = 0;
    // Runs `fn` on the mixer while the output cannot pull from it.
    virtual void with_mixer(FunctionRef<void(Mixer&)> fn) = 0;
    // Once per engine frame with the real frame time; a device without an output clock of its own
    // moves its mixer on here.
    virtual void advance(float real_dt) { (void)real_dt; }
    // A sound was started; only called when records_started(), so other devices cost no strings.
    virtual void on_started(const PlayedSound& sound) { (void)sound; }
    virtual bool records_started() const { return false; }
    // False for the silent device.
    virtual bool audible() const = 0;
};

// The silent device: mixes on the engine's clock into a scratch buffer so voices start, end and
// fade as they would, keeps the loudest sample of the last frame, and remembers every sound.
class RecordingAudioDevice : public AudioDevice {
public:
    explicit RecordingAudioDevice(int sample_rate = 44100) : mixer_(sample_rate) {}

    int sample_rate() const override { return mixer_.sample_rate(); }
    void with_mixer(FunctionRef<void(Mixer&)> fn) override { fn(mixer_); }
    void advance(float real_dt) override;
    void on_started(const PlayedSound& sound) override { played_.push_back(sound); }
    bool records_started() const override { return recording_; }
    // Off, nothing is remembered: the game run headless has no reader for the list, and keeping it
    // would cost strings for every sound.
    void set_recording(bool on) { recording_ = on; }
    bool audible() const override { return false; }

    const std::vector<PlayedSound>& played() const { return played_; }
    // How many times a clip was started.
    int count(const std::string& clip) const;
    void clear() { played_.clear(); }
    // Loudest absolute sample mixed during the last advance().
    float last_peak() const { return last_peak_; }
    Mixer& mixer() { return mixer_; }

private:
    Mixer mixer_;
    std::vector<PlayedSound> played_;
    std::vector<float> scratch_;
    double owed_frames_ = 0.0;
    float last_peak_ = 0.0f;
    bool recording_ = true;
};

} // namespace engine::audio
