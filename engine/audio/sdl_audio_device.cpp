// SDL2 audio: the callback pulls from the mixer under SDL's device lock.
#include "engine/audio/sdl_audio_device.h"

#include "engine/core/assets.h"
#include "engine/core/log.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

namespace engine::audio {

// Connects the mixer to SDL's output and fills the clip library from WAV files. Opening starts
// SDL's audio, then the output, whose callback thread pulls blocks from the mixer; other threads
// reach that mixer through the device lock. The two open functions fall back to a silent recorder
// when no output opens, and the asynchronous one runs the same steps on a worker that takes turns
// with its caller through promises. Clip loading is separate from the device: it converts each
// file to float samples at the requested rate and replaces the clip of the same name.
SdlAudioDevice::SdlAudioDevice() = default;

SdlAudioDevice::~SdlAudioDevice() {
    // The device closes first: that ends the callback, which uses this object's mixer, before the
    // subsystem under it goes.
    if (device_) {
        SDL_CloseAudioDevice(device_);
    }
    if (subsystem_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

bool SdlAudioDevice::open(int sample_rate, std::string& error) {
    return start_subsystem(error) && open_output(sample_rate, error);
}

bool SdlAudioDevice::start_subsystem(std::string& error) {
    if (subsystem_) {
        return true;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = std::string("audio: cannot start SDL audio: ") + SDL_GetError();
        return false;
    }
    subsystem_ = true;
    return true;
}

bool SdlAudioDevice::open_output(int sample_rate, std::string& error) {
    if (device_) {
        return true;
    }
    if (!subsystem_) {
        error = "audio: SDL audio is not started";
        return false;
    }
    SDL_AudioSpec want{};
    want.freq = sample_rate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = &SdlAudioDevice::callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // Only the frequency may differ from the request. SDL converts format and channels if the
    // hardware needs it, so the callback can rely on stereo floats.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (!device_) {
        error = std::string("audio: no sound output: ") + SDL_GetError();
        return false;
    }
    // SDL opens devices paused, so the mixer can be replaced without the lock before the callback
    // first runs. It takes the rate actually granted, and whatever was set on the earlier mixer is
    // lost.
    mixer_ = Mixer(have.freq);
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void SdlAudioDevice::callback(void* self, uint8_t* stream, int bytes) {
    auto* dev = static_cast<SdlAudioDevice*>(self);
    // SDL holds the device lock around the callback, so with_mixer never runs alongside.
    dev->mixer_.mix(reinterpret_cast<float*>(stream), static_cast<size_t>(bytes) / (2 * sizeof(float)));
}

// Without a device there is no callback to exclude, and the function still runs on the idle mixer.
// With one, the callback waits as long as the function runs, so keep the work short.
void SdlAudioDevice::with_mixer(FunctionRef<void(Mixer&)> fn) {
    if (device_) {
        SDL_LockAudioDevice(device_);
    }
    fn(mixer_);
    if (device_) {
        SDL_UnlockAudioDevice(device_);
    }
}

namespace {

// What the game plays on: the opened output, or else the silent recorder; `note` says which and why. A
// failed device stays with the caller, which decides when SDL's audio stops.
std::unique_ptr<AudioDevice> output_or_silent(std::unique_ptr<SdlAudioDevice>& dev, bool opened,
                                              const std::string& error, int sample_rate, std::string& note) {
    if (opened) {
        note = "audio: playing on the default output at " + std::to_string(dev->sample_rate()) + " Hz";
        // Moving leaves the caller's pointer null, so a later reset there does nothing; on failure
        // the pointer still holds the device.
        return std::move(dev);
    }
    note = error + "; playing silently";
    // Nobody reads what the game's silent output played; listing it would cost strings per sound.
    auto silent = std::make_unique<RecordingAudioDevice>(sample_rate);
    silent->set_recording(false);
    return silent;
}

} // namespace

std::unique_ptr<AudioDevice> open_audio_output(int sample_rate, std::string& note) {
    auto dev = std::make_unique<SdlAudioDevice>();
    std::string error;
    const bool opened = dev->open(sample_rate, error);
    return output_or_silent(dev, opened, error, sample_rate, note);
}

AudioOutputOnItsWay open_audio_output_async(int sample_rate, std::string log_prefix) {
    auto promise = std::make_shared<std::promise<std::unique_ptr<AudioDevice>>>();
    auto started = std::make_shared<std::promise<void>>();
    AudioOutputOnItsWay out;
    out.device = promise->get_future();
    out.audio_started = started->get_future().share();
    // Taken before the worker starts. The promise stays with the caller, and destroying it unset
    // also ends the wait.
    std::future<void> others = out.others_started.get_future();
    out.worker = std::async(std::launch::async, [promise, started, others = std::move(others), sample_rate,
                                                 prefix = std::move(log_prefix)] {
        auto dev = std::make_unique<SdlAudioDevice>();
        std::string error;
        const bool subsystem = dev->start_subsystem(error);
        // Set on failure too, or a caller waiting to start SDL's video would wait forever.
        started->set_value();
        // When the subsystem failed, the output is not tried, so the first error is the one
        // reported.
        const bool opened = subsystem && dev->open_output(sample_rate, error);
        std::string note;
        std::unique_ptr<AudioDevice> device = output_or_silent(dev, opened, error, sample_rate, note);
        log_warning(prefix + note);
        // The device is handed over before the wait below, so sound does not depend on how long
        // the caller's SDL start takes.
        promise->set_value(std::move(device));
        // A failed attempt stops SDL's audio (through the device) only once the caller's SDL start is done.
        others.wait();
        dev.reset();
        // SDL keeps state (its error text) for each thread that calls it; one it did not start frees
        // that itself.
        SDL_TLSCleanup();
    });
    return out;
}

// Call this after the game clips have joined the library: a file takes its mix settings from the
// clip it replaces, and without one it keeps the defaults.
std::vector<std::string> load_clip_files(ClipLibrary& clips, const std::string& dir, int sample_rate) {
    std::vector<std::string> loaded;
    if (dir.empty()) {
        return loaded;
    }
    for (const std::string& name : synthesised_clip_names()) {
        const std::string path = asset_path(dir, name + ".wav");
        std::string file;
        std::string unused;
        if (!read_asset(path, file, unused)) {
            continue;
        }
        SDL_AudioSpec wav_format{};
        Uint8* buf = nullptr;
        // SDL reads straight from the file string, which must outlive this call; the argument 1
        // makes SDL close the reader. The decoded buffer is SDL's own and is freed separately on
        // each path below.
        Uint32 len = 0;
        if (!SDL_LoadWAV_RW(SDL_RWFromConstMem(file.data(), static_cast<int>(file.size())), 1, &wav_format,
                            &buf, &len)) {
            log_warning("audio: " + path + ": " + SDL_GetError() + "; keeping the built-in clip");
            continue;
        }
        // Mono stays mono, and anything wider is mixed down to stereo, as the mixer handles one or
        // two channels.
        const int channels = wav_format.channels >= 2 ? 2 : 1;
        SDL_AudioCVT cvt;
        if (SDL_BuildAudioCVT(&cvt, wav_format.format, wav_format.channels, wav_format.freq, AUDIO_F32SYS,
                              static_cast<Uint8>(channels), sample_rate) < 0) {
            log_warning("audio: " + path + ": cannot convert: " + SDL_GetError());
            SDL_FreeWAV(buf);
            continue;
        }
        // SDL converts in place, so the buffer must hold the largest stage. Mono 16-bit at 22050
        // Hz grows fourfold as floats at 44100 Hz: twice for the sample size, twice for the rate.
        std::vector<Uint8> work(static_cast<size_t>(len) * static_cast<size_t>(std::max(1, cvt.len_mult)));
        std::memcpy(work.data(), buf, len);
        SDL_FreeWAV(buf);
        cvt.buf = work.data();
        cvt.len = static_cast<int>(len);
        if (cvt.needed && SDL_ConvertAudio(&cvt) != 0) {
            log_warning("audio: " + path + ": cannot convert: " + SDL_GetError());
            continue;
        }
        // The converted length can be less than the buffer size, so the samples are counted from
        // it and not from the work buffer.
        size_t out_bytes = cvt.needed ? static_cast<size_t>(cvt.len_cvt) : static_cast<size_t>(len);
        AudioClip clip;
        // A file takes the place of the built-in clip in the mix: its bus, level and jitter.
        if (auto built_in = clips.find(name)) {
            clip.bus = built_in->bus;
            clip.gain = built_in->gain;
            clip.ducks_music = built_in->ducks_music;
            clip.pitch_jitter = built_in->pitch_jitter;
            clip.gain_jitter_db = built_in->gain_jitter_db;
        }
        clip.name = name;
        clip.sample_rate = sample_rate;
        clip.channels = channels;
        clip.samples.resize(out_bytes / sizeof(float));
        std::memcpy(clip.samples.data(), work.data(), clip.samples.size() * sizeof(float));
        if (clip.frames() == 0) {
            log_warning("audio: " + path + ": no samples; keeping the built-in clip");
            continue;
        }
        // Voices already playing the replaced clip hold their own reference and finish with the
        // old samples.
        clips.add(std::move(clip));
        loaded.push_back(name);
    }
    return loaded;
}

} // namespace engine::audio
