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
    // The two halves of open(), for a caller that must do something between them: starting SDL's audio,
    // then opening the output. False with `error` set.
    bool start_subsystem(std::string& error);
    bool open_output(int sample_rate, std::string& error);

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
// answer (or to give up), time the window, the renderer and the first frames can use. SDL's subsystems
// must never start or stop on two threads at once, so the worker and its caller take turns:
//   1. the worker starts SDL's audio; `audio_started` is then ready and the caller may start SDL's video
//      (only the subsystem: the window and its GL context need not wait);
//   2. `device` is ready with the output, or the silent recorder when none opened; the caller sets
//      `others_started` once its SDL start is done (or destroys it when there is none): only after that
//      does the worker stop SDL's audio again when no output opened;
//   3. `worker` is ready when the worker is done with SDL; the caller's later starts and stops of SDL
//      subsystems (gamepads, video at exit) wait for it.
// The driver's own threads start with SDL's audio, so starting it first lets its slow stop after a
// failed attempt run beside the window's set-up instead of after it.
struct AudioOutputOnItsWay {
    // For AudioSystem::set_device_when_ready.
    std::future<std::unique_ptr<AudioDevice>> device;
    std::shared_future<void> audio_started;
    // Waits for the worker when destroyed: keep it until SDL's other subsystems stop.
    std::future<void> worker;
    // Declared last, so it is gone (releasing the worker) before `worker` waits for it.
    std::promise<void> others_started;
};
// open_audio_output on a worker, started now, before any other SDL subsystem; its note is logged as a
// warning, `log_prefix` before it.
AudioOutputOnItsWay open_audio_output_async(int sample_rate, std::string log_prefix);

// Replaces game clips with <dir>/<name>.wav files where they exist (any WAV format SDL reads,
// converted to mono or stereo floats). Returns the names loaded; unreadable files are logged and
// skipped, keeping the synthesised clip.
std::vector<std::string> load_clip_files(ClipLibrary& clips, const std::string& dir, int sample_rate);

} // namespace engine::audio
