// The desktop's sound output on SDL2, and clip files that replace the synthesised clips.
#pragma once

#include "engine/audio/audio_device.h"

#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <vector>

namespace engine::audio {

class SdlAudioDevice : public AudioDevice {
public:
    SdlAudioDevice();
    ~SdlAudioDevice() override;

    // Opens the default output at about `sample_rate` (the device may choose another), stereo
    // floats. False with `error` set when there is no sound output.
    bool open(int sample_rate, std::string& error);

    int sample_rate() const override { return mixer_.sample_rate(); }
    void with_mixer(FunctionRef<void(Mixer&)> fn) override;
    bool audible() const override { return device_ != 0; }

private:
    static void callback(void* self, uint8_t* stream, int bytes);

    Mixer mixer_;
    uint32_t device_ = 0;
    bool subsystem_ = false;
};

// The SDL output when one opens, else the silent recorder; `note` says which and why.
std::unique_ptr<AudioDevice> open_audio_output(int sample_rate, std::string& note);

// The sound output being opened on a worker thread: a sound driver may take a tenth of a second to
// answer (or to give up), time the renderer and the first frames can use.
struct AudioOutputOnItsWay {
    // For AudioSystem::set_device_when_ready.
    std::future<std::unique_ptr<AudioDevice>> device;
    // Waits for the worker when destroyed: keep it until SDL's other subsystems stop, so that no two
    // threads ever start or stop SDL subsystems at once.
    std::future<void> worker;
};
// open_audio_output on a worker, started now; its note is logged as a warning, `log_prefix` before it.
// Start it once SDL's video is up (the window is open), so the two never start side by side.
AudioOutputOnItsWay open_audio_output_async(int sample_rate, std::string log_prefix);

// Replaces game clips with <dir>/<name>.wav files where they exist (any WAV format SDL reads,
// converted to mono or stereo floats). Returns the names loaded; unreadable files are logged and
// skipped, keeping the synthesised clip.
std::vector<std::string> load_clip_files(ClipLibrary& clips, const std::string& dir, int sample_rate);

} // namespace engine::audio
