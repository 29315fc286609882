// Sound clips: samples in memory, the game's clips (baked into the asset folder by the build, or
// synthesised), and the library that resolves an audio source's clip name.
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
// The game clip of that name made afresh; false for a name that is none of the above.
bool synthesise_game_clip(const std::string& name, int sample_rate, AudioClip& clip);

// The build bakes the game clips into the asset folder so a start-up reads them instead of computing
// them: "<folder>/<name>.<rate>.clip".
std::string baked_clip_path(const std::string& folder, const std::string& name, int sample_rate);
// A baked clip file: a little-endian header with what the mix needs to know of the clip (name, rate,
// channels, bus, levels, jitter), then its samples as 32-bit floats, exactly as made.
std::string encode_baked_clip(const AudioClip& clip);
// The clip in a baked file's bytes; false with `error` saying what is wrong (not a clip file, another
// version, a size that does not add up, a level or sample that is not a finite number).
bool decode_baked_clip(const std::string& bytes, AudioClip& clip, std::string& error);

using ClipSet = std::vector<std::shared_ptr<const AudioClip>>;

class ClipLibrary {
public:
    // Adds or replaces a clip under its name.
    void add(AudioClip clip);
    // The clip of that name, or nullptr. A game clip not yet made is read from its baked file, or else
    // synthesised (waiting for the worker if prefetch() started it).
    std::shared_ptr<const AudioClip> find(const std::string& name) const;
    bool has(const std::string& name) const;
    // Every game clip not already present (loaded files take precedence) joins the library, made when
    // first asked for: read from the baked folder when it holds the clip at this rate, else synthesised
    // once per process and sample rate, shared by every library.
    void add_synthesised(int sample_rate);
    // Where baked game clips are read from (see baked_clip_path); empty, the default: none are.
    void set_baked_folder(std::string folder);
    // Starts synthesising, on a worker, the game clips that have no baked file, so a later find() need
    // not wait for them. Baked clips are left to find(): reading one costs less than a thread.
    void prefetch();
    size_t size() const;

private:
    // The pending game clip from its baked file, or nullptr (no folder, no file, or a bad one: logged).
    std::shared_ptr<const AudioClip> load_baked(const std::string& name) const;
    // Moves the synthesised clips still pending in (synthesising them, or waiting for the worker).
    void settle() const;

    mutable std::unordered_map<std::string, std::shared_ptr<const AudioClip>> clips_;
    mutable std::shared_future<std::shared_ptr<const ClipSet>> pending_;
    mutable std::vector<std::string> pending_names_;
    int pending_rate_ = 0;
    bool prefetched_ = false;
    std::string baked_folder_;
};

} // namespace engine::audio
