// The scripted player: accepts consent, starts the game, destroys and heals the three bases and
// finishes the level (optionally dying once and reviving through a rewarded ad). It plays only
// through the input a person has (pointer taps, keys, the stick), so a recording of it replays.
#pragma once

#include "engine/core/engine.h"
#include "platform/character/melee_attack.h"

#include <cstdint>
#include <string>

namespace app {

class Autoplay {
public:
    enum class Outcome { Running, Complete, Failed };

    explicit Autoplay(bool die_once) : die_once_(die_once) {}

    // Writes this frame's input; called from the engine's input source.
    void drive(engine::Engine& engine, engine::Input& input);

    Outcome outcome() const { return outcome_; }
    const std::string& failure() const { return failure_; }
    int revives() const { return revives_; }
    int deaths() const { return deaths_; }
    // One progress line per milestone, printed headless.
    bool verbose = true;

private:
    enum class Phase { Consent, ConsentGiven, Menu, PlayPressed, Intro, Play, Healing, Reviving, Complete };

    void milestone(const std::string& line);
    bool tap_button(engine::Engine& engine, engine::Input& input, const std::string& method,
                    const std::string& text = {});
    bool tap_object(engine::Engine& engine, engine::Input& input, engine::SceneObject* obj);
    void release(engine::Input& input);
    void play(engine::Engine& engine, engine::Input& input);
    void steer(engine::Input& input, engine::SceneObject& player, const engine::Vec3& to,
               bool sidestep = true);
    // Whether the creature's melee swing is still running (a press now would be ignored).
    bool player_swinging(engine::SceneObject& player);
    void fail(const std::string& why);
    // The object found by name at its first look-up in this scene, searched again only once it is
    // gone (or, when `active_only`, switched off): the scripted player asks for the same few every
    // frame, and a search walks the whole scene.
    engine::SceneObject* cached(engine::Engine& engine, engine::Ref<engine::SceneObject>& slot,
                                const char* name, bool active_only);

    bool die_once_ = false;
    Phase phase_ = Phase::Consent;
    Outcome outcome_ = Outcome::Running;
    std::string failure_;
    std::string scene_;
    // Game time the current phase began.
    double phase_start_ = 0.0;
    bool pointer_down_ = false;
    // Real time this frame, and when the next tap may come.
    double now_ = 0.0;
    double next_tap_ = 0.0;
    // Game time this frame.
    double game_now_ = 0.0;
    double retry_at_ = 0.0;
    bool consent_reported_ = false;
    bool play_reported_ = false;
    bool resume_reported_ = false;
    int current_base_ = 0; // 0..2
    int healed_ = 0;
    int revives_ = 0;
    int deaths_ = 0;
    bool died_ = false;
    std::string last_label_[3];
    bool destroyed_reported_[3] = {false, false, false};
    // Game seconds standing still while steering; when the creature went out of sight (< 0: it is not).
    double stuck_for_ = 0.0;
    double hidden_since_ = -1.0;
    engine::Vec3 last_pos_{0.0f};
    // Game time a sidestep ends.
    double sidestep_until_ = 0.0;
    // The piece it swings at from where a wall stopped it; whether Attack went down this frame.
    engine::Ref<engine::SceneObject> engaged_;
    bool attack_pressed_ = false;
    engine::Ref<engine::SceneObject> melee_owner_;
    engine::Ref<platform::MeleeAttack> melee_;
    engine::Ref<engine::SceneObject> zones_[3];
    engine::Ref<engine::SceneObject> stomp_button_;
    engine::Ref<engine::SceneObject> zavel_button_;
    std::vector<engine::SceneObject*> targets_;
};

} // namespace app
