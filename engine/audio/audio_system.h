// The engine's audio system: each frame it starts what audio sources asked to play, keeps playing
// voices at their source's volume and position, stops those whose source went away, and pauses
// everything while the app is in the background.
#pragma once

#include "engine/audio/audio_device.h"
#include "engine/audio/clip.h"
#include "engine/core/engine.h"

#include <future>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace engine {
class AudioSource;
}

namespace engine::audio {

class AudioSystem : public EngineSystem {
public:
    // Beyond this distance from the listener a fully 3D sound is silent; within the near distance
    // it plays at full volume.
    static constexpr float kNearDistance = 5.0f;
    static constexpr float kFarDistance = 500.0f;

    explicit AudioSystem(Engine& engine);
    ~AudioSystem() override;

    // Replaces the output (the default is a silent RecordingAudioDevice). What played on the old
    // one stops. Missing game clips are synthesised at the new device's rate.
    void set_device(std::unique_ptr<AudioDevice> device);
    // Takes `device` as the output once it is ready (looked at every frame), so the game never waits
    // for a slow sound driver: until then it plays on the current output, and the loops playing when
    // the new one arrives (the menu's music) go on there from their start. A later set_device() drops
    // a device still on its way.
    void set_device_when_ready(std::future<std::unique_ptr<AudioDevice>> device);
    AudioDevice& device() { return *device_; }
    // The output when it is the silent recorder, else nullptr.
    RecordingAudioDevice* recorder();
    ClipLibrary& clips() { return clips_; }
    // A one-shot that belongs to no source (a cue of the game: a hit, a click); with a position it fades
    // with distance from the listener and pans as a fully 3D source would. False when the clip is
    // unknown (logged once) or the mixer had no voice for it.
    bool play_cue(const std::string& clip, float volume, const Vec3* position = nullptr);
    // The player's music and effects volumes (0..1), kept across device changes.
    void set_bus_volume(Bus bus, float volume);
    float bus_volume(Bus bus) const { return bus_volume_[static_cast<int>(bus)]; }

    void on_late_frame() override;
    // A removed object's sources fall silent at once, not a frame later.
    void on_object_removed(SceneObject& obj) override;

    // Voices started for sources and still tracked.
    size_t tracked_voices() const;

private:
    struct SourceVoices {
        uint32_t main = 0;
        std::vector<uint32_t> one_shots;
    };

    void update_source(AudioSource& src, Mixer& mixer);
    // The source's entry, made from a kept node when there is one: sources come and go with copies.
    SourceVoices& voices_of(uint64_t id);
    void drop_voices(std::unordered_map<uint64_t, SourceVoices>::iterator it);
    void adopt_device(std::unique_ptr<AudioDevice> device);
    void spatial(const AudioSource& src, float& gain, float& pan) const;

    Engine& engine_;
    std::unique_ptr<AudioDevice> device_;
    std::future<std::unique_ptr<AudioDevice>> next_device_;
    ClipLibrary clips_;
    static constexpr size_t kReservedSources = 256;
    static constexpr uint64_t kReadyEntries = 64;
    static constexpr size_t kReadyOneShots = 4;
    std::unordered_map<uint64_t, SourceVoices> voices_;
    std::vector<std::unordered_map<uint64_t, SourceVoices>::node_type> spare_voices_;
    std::unordered_set<std::string> unknown_clips_;
    std::shared_ptr<bool> alive_;
    bool focused_ = true;
    float bus_volume_[2] = {1.0f, 1.0f};
    // Pitch and gain jitter of clips that ask for it; a generator of its own, so sound never moves the
    // gameplay's random numbers.
    uint32_t jitter_state_ = 0x9e3779b9u;
    float jitter();
};

} // namespace engine::audio
