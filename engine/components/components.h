// State components that the game sets and the backends draw or play: audio source, animator, particle
// system, renderer, mesh holder, camera, light. Headless runs keep the state so tests can read it.
#pragma once

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/scene_object.h"

#include <array>
#include <span>
#include <string>
#include <vector>

namespace engine {

// A sound emitter. Clips are named ("click", "stomp", "explosion", "pickup", "music"); the audio
// backend resolves the name to synthesised or loaded samples.
class AudioSource : public Component {
    BB_COMPONENT(AudioSource)
public:
    void visit(FieldVisitor& v) override;
    void on_enabled() override;
    void on_disabled() override;
    void on_removed() override;

    // Plays from the start (restarts when already playing).
    void play();
    void stop();
    // One-shot on top of what is playing.
    void play_one_shot(const std::string& clip_name, float volume_scale = 1.0f);
    bool is_playing() const { return playing_; }
    // How many times play() or play_one_shot() started a sound (tests read it).
    int play_count() const { return play_count_; }
    // Sounds started since the backend last took them; the backend drains this list.
    struct Start {
        std::string clip;
        float volume = 1.0f;
        bool loop = false;
        bool one_shot = false;
    };
    std::vector<Start> take_starts();
    // The same list read in place and then emptied, keeping its storage (the audio frame uses these).
    std::span<const Start> pending_starts() const;
    void clear_starts();

    std::string clip;
    float volume = 1.0f;
    bool loop = false;
    bool play_on_enable = false;
    // 0 = heard everywhere (2D), 1 = fades with distance from the listener.
    float spatial_blend = 0.0f;

private:
    friend class AudioSourceList;
    bool playing_ = false;
    int play_count_ = 0;
    void add_start(Start start);
    // A frame's starts: a few in place (a new copy plays without allocating), more in the list.
    static constexpr size_t kInlineStarts = 4;
    std::array<Start, kInlineStarts> inline_starts_;
    size_t inline_count_ = 0;
    std::vector<Start> starts_; // used instead of inline_starts_ once they are full
    int list_slot_ = -1;
};

// The audio sources the audio frame has to look at: every enabled one in the scene, and those
// switched off since that frame last ran (their pending starts are dropped and their voices
// stopped). Adding and removing are O(1), so the audio frame costs O(sources), not O(scene).
class AudioSourceList final : public EngineSystem {
public:
    explicit AudioSourceList(Engine&) {}
    void add(AudioSource& s);
    void remove(AudioSource& s);
    const std::vector<AudioSource*>& sources() const { return sources_; }

private:
    std::vector<AudioSource*> sources_;
};

// Animation state: the character framework and the cutscenes fire triggers and set parameters;
// the creature's pose code reads them.
class Animator : public Component {
    BB_COMPONENT(Animator)
public:
    void visit(FieldVisitor& v) override;

    void set_trigger(const std::string& name);
    // True once per trigger fired since the last consume (pose code consumes).
    bool consume_trigger(const std::string& name);
    void set_bool(const std::string& name, bool v);
    bool get_bool(const std::string& name) const;
    void set_float(const std::string& name, float v);
    float get_float(const std::string& name) const;
    // The triggers fired, in order, the latest kFiredKept of them (tests read it).
    const std::vector<std::string>& triggers_fired() const { return fired_; }
    static constexpr size_t kFiredKept = 64;
    void play(const std::string& state) { current_state = state; }

    std::string controller;
    std::string current_state;
    float speed = 1.0f;

private:
    std::vector<std::string> fired_;
    std::vector<std::pair<std::string, int>> pending_; // fired and not yet consumed, per name
    std::vector<std::pair<std::string, bool>> bools_;
    std::vector<std::pair<std::string, float>> floats_;
};

// A particle emitter; the renderer simulates and draws the particles as billboards.
class ParticleSystem : public Component {
    BB_COMPONENT(ParticleSystem)
public:
    void visit(FieldVisitor& v) override;
    void on_enabled() override;
    void on_disabled() override;

    // Starts emitting (and every particle system below this object with it).
    void play(bool with_children = true);
    void stop(bool with_children = true);
    bool is_playing() const { return playing_; }
    int play_count() const { return play_count_; }
    // Bumped on every play(): the renderer restarts its simulation when it changes.
    uint32_t generation() const { return generation_; }

    Color start_color{1.0f, 0.6f, 0.2f, 1.0f};
    Color end_color{1.0f, 0.2f, 0.0f, 0.0f};
    float start_size = 0.5f;
    float end_size = 0.1f;
    float lifetime = 1.5f;
    float rate = 20.0f; // particles per second
    int burst = 0;      // particles emitted at once on play
    float speed = 2.0f;
    float spread = 0.5f; // 0 = straight up, 1 = any direction
    float gravity = 0.0f;
    float duration = 0.0f; // seconds of emission; 0 = until stopped
    bool play_on_enable = true;
    bool world_space = true;

private:
    bool playing_ = false;
    int play_count_ = 0;
    uint32_t generation_ = 0;
};

// Draws the object's mesh with a colour. `dissolve` (0..1) is the noise cut-off of the dissolve
// material: 0 shows everything, 1 nothing.
class Renderer : public Component {
    BB_COMPONENT(Renderer)
public:
    void visit(FieldVisitor& v) override;

    Color color{0.8f, 0.8f, 0.8f, 1.0f};
    // "standard", "unlit", "dissolve", "glow"
    std::string material = "standard";
    float dissolve = 0.0f;
    Color dissolve_edge{1.0f, 0.5f, 0.1f, 1.0f};
    bool cast_shadows = true;
    // Set while playing, never stored: a hit flash mixes the colour towards flash.rgb by flash.a, and
    // fade (0..1) drops that share of the object's pixels in an ordered pattern, so something between the
    // camera and the player thins out without sorting or blending. Shadows stay.
    Color flash{1.0f, 1.0f, 1.0f, 0.0f};
    float fade = 0.0f;
};

// Which mesh the object's renderer draws: a generated one ("box", "cylinder", "cone", "sphere",
// "capsule", "plane") or a file under assets/meshes/.
class MeshHolder : public Component {
    BB_COMPONENT(MeshHolder)
public:
    void visit(FieldVisitor& v) override;
    std::string mesh = "box";
};

// A perspective camera; the one marked main (the first enabled, when none is) draws the scene.
class Camera : public Component {
    BB_COMPONENT(Camera)
public:
    void visit(FieldVisitor& v) override;
    void on_enabled() override;
    void on_disabled() override;

    // The main camera of `engine`'s scene: the enabled camera marked main, else the first enabled one,
    // else none.
    static Camera* main(Engine& engine);

    float field_of_view = 60.0f; // vertical, degrees
    float near_clip = 0.3f;
    float far_clip = 1000.0f;
    bool is_main = true;
    Color clear_color{0.55f, 0.68f, 0.82f, 1.0f};
};

// Listener position for 3D sounds: the object that carries it (usually the main camera).
class AudioListener : public Component {
    BB_COMPONENT(AudioListener)
public:
    // The listener of `engine`'s scene: the first enabled one, else none.
    static AudioListener* current(Engine& engine);
    void on_enabled() override;
    void on_disabled() override;
};

} // namespace engine
