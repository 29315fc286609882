// Sound clips: samples in memory, the game's clips synthesised at start-up, and the library that
// resolves an audio source's clip name.
#pragma once

#include <future>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine::audio {

// The mix a clip plays in: the player's music and effects volumes scale these.
enum class Bus { Effects, Music };

struct AudioClip {
    std::string name;
    Bus bus = Bus::Effects;
    // Mix level of the clip (the samples themselves peak near full scale); below 1 leaves headroom for
    // sounds that pile up.
    float gain = 1.0f;
    // While it plays, the other music ducks under it (a cutscene's music over the level's).
    bool ducks_music = false;
    // Each play varies by up to this many semitones of pitch and decibels of gain, either way.
    float pitch_jitter = 0.0f;
    float gain_jitter_db = 0.0f;
    int sample_rate = 44100;
    // 1 (mono) or 2 (interleaved stereo).
    int channels = 1;
    std::vector<float> samples;

    size_t frames() const { return channels > 0 ? samples.size() / static_cast<size_t>(channels) : 0; }
    double seconds() const { return sample_rate > 0 ? static_cast<double>(frames()) / sample_rate : 0.0; }
};

// The game's clips, made from oscillators and noise so the game sounds like one without any files:
// a UI click, the stomp's thud, an explosion, a pickup chime, and a music loop whose end joins its
// start without a seam.
AudioClip synthesise_click(int sample_rate);
AudioClip synthesise_stomp(int sample_rate);
AudioClip synthesise_explosion(int sample_rate);
AudioClip synthesise_pickup(int sample_rate);
AudioClip synthesise_music(int sample_rate);
// Music loops of the level and of its intro, heal and final cutscenes (the cutscene loops duck the
// level's); hits on structures by size, the creature hurt, a base falling, the level complete.
AudioClip synthesise_level_music(int sample_rate);
AudioClip synthesise_intro_music(int sample_rate);
AudioClip synthesise_heal_music(int sample_rate);
AudioClip synthesise_final_music(int sample_rate);
AudioClip synthesise_hit(int sample_rate, bool large);
AudioClip synthesise_hurt(int sample_rate);
AudioClip synthesise_base_fall(int sample_rate);
AudioClip synthesise_level_complete(int sample_rate);
// The names above: "click", "stomp", "explosion", "pickup", "music", "music_level", "music_intro",
// "music_heal", "music_final", "hit_small", "hit_large", "hurt", "base_fall", "level_complete".
const std::vector<std::string>& synthesised_clip_names();

using ClipSet = std::vector<std::shared_ptr<const AudioClip>>;

class ClipLibrary {
public:
    // Adds or replaces a clip under its name.
    void add(AudioClip clip);
    // The clip of that name, or nullptr. A game clip still being synthesised is waited for.
    std::shared_ptr<const AudioClip> find(const std::string& name) const;
    bool has(const std::string& name) const;
    // Every game clip not already present (loaded files take precedence) joins the library. They are
    // synthesised once per process and sample rate, on a worker thread started by the first call, so
    // start-up does not wait for them; only a find() that comes before they are done does.
    void add_synthesised(int sample_rate);
    size_t size() const;

private:
    // Moves the synthesised clips in once they are done (waiting if need be).
    void settle() const;

    mutable std::unordered_map<std::string, std::shared_ptr<const AudioClip>> clips_;
    mutable std::shared_future<std::shared_ptr<const ClipSet>> pending_;
    mutable std::vector<std::string> pending_names_;
};

} // namespace engine::audio
