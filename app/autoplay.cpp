// The scripted player's decisions, frame by frame.
#include "app/autoplay.h"

#include "engine/components/components.h"
#include "engine/core/log.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/ui_testing.h"
#include "game/scenes.h"
#include "game/session/game_manager.h"
#include "platform/character/melee_attack.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace app {
namespace {

// The scripted player presses what the player's bindings say, so it works whatever they are.
std::string bound_input(const engine::Input& input, const char* action) {
    if (const auto* slots = input.bindings().slots(action)) {
        for (const std::string& k : *slots) {
            if (!k.empty()) {
                return k;
            }
        }
    }
    return {};
}

// Its own pointer id, apart from the mouse, touches and the test helpers' scripted pointers.
constexpr int kPointer = 900;
// Real seconds between two taps, so a panel that opens has time to show its controls. The script
// counts in seconds, not frames, so it plays the same at 4 fps and at 144.
constexpr double kTapCooldown = 1.0 / 3.0;
// Real seconds after a tap that should have changed the scene before it counts as lost and is tried
// again (the scene changes at the end of the tap's frame; an ad may keep it waiting a little).
constexpr double kRetryAfter = 20.0;
// Slower than this (metres per game second) counts as standing still.
constexpr float kStuckSpeed = 1.2f;
// Game seconds stuck before stepping sideways, and how long the sidestep lasts.
constexpr double kStuckSeconds = 2.0;
constexpr double kSidestepSeconds = 1.4;
// How close the creature walks to what it attacks.
constexpr float kAttackReach = 4.5f;
// A building's walls can hold the creature farther off than that: blocked this long (game seconds)
// this close to the piece it walks at, it swings from where it stands.
constexpr double kBlockedSeconds = 0.5;
constexpr float kBlockedReach = 8.0f;
// The stick while swinging: a slow walk at the target, so the creature keeps turning to face it. Below
// the stick's dead zone it would not turn at all.
constexpr float kFacingStick = 0.3f;
// Game seconds a base may take before the run counts as stuck.
constexpr double kPhaseLimit = 900.0;
// Frames the whole run may take, whatever the game does (a level normally ends in under 40,000).
constexpr uint64_t kRunFrameLimit = 300000;
// Game seconds the creature may stay hidden (intro, heal cutscenes, the final cutscene) in one stretch.
constexpr double kHiddenLimit = 330.0;

void collect_buttons(engine::SceneObject& obj, std::vector<engine::Button*>& out) {
    if (!obj.active_in_scene()) {
        return;
    }
    if (auto* b = obj.get_component<engine::Button>()) {
        out.push_back(b);
    }
    for (size_t i = 0; i < obj.child_count(); ++i) {
        collect_buttons(*obj.child(i), out);
    }
}

bool active(const engine::Ref<engine::SceneObject>& r) {
    return r && r->active_in_scene();
}

bool base_destroyed(const game::GameManager& gm, int b) {
    return b == 0 ? gm.BaseOne : b == 1 ? gm.BaseTwo : gm.BaseThree;
}

const char* base_tag(int b) {
    return b == 0 ? "baseone" : b == 1 ? "basetwo" : "basethree";
}

const char* zone_name(int b) {
    return b == 0 ? "Zone1" : b == 1 ? "Zone2" : "Zone3";
}

} // namespace

void Autoplay::milestone(const std::string& line) {
    if (verbose) {
        std::printf("autoplay: %s\n", line.c_str());
        std::fflush(stdout);
    }
}

engine::SceneObject* Autoplay::cached(engine::Engine& engine, engine::Ref<engine::SceneObject>& slot,
                                      const char* name, bool active_only) {
    if (slot && (!active_only || slot->active_in_scene())) {
        return slot.get();
    }
    engine::SceneObject* found = active_only ? engine.find(name) : engine::ui_testing::find(engine, name);
    slot = found;
    return found;
}

void Autoplay::fail(const std::string& why) {
    outcome_ = Outcome::Failed;
    failure_ = why;
    milestone("gave up: " + why);
}

void Autoplay::release(engine::Input& input) {
    if (pointer_down_) {
        // Lifting the pointer where it was pressed is the click.
        for (const auto& p : input.pointers()) {
            if (p.id == kPointer) {
                input.set_pointer(kPointer, p.position, false);
            }
        }
        pointer_down_ = false;
        return;
    }
    input.remove_pointer(kPointer);
}

bool Autoplay::tap_object(engine::Engine& engine, engine::Input& input, engine::SceneObject* obj) {
    if (!obj || !obj->active_in_scene() || now_ < next_tap_ || pointer_down_) {
        return false;
    }
    // A full-screen ad takes every press: a tap now would land on the ad, not on the button.
    if (engine.clock_held()) {
        return false;
    }
    engine::Vec2 ui{0.0f};
    if (!engine::ui_testing::click_point(engine, *obj, ui)) {
        return false;
    }
    // Nor is it a tap on the button when something else lies over that spot (a fade, a panel).
    auto& system = engine.system<engine::UiSystem>();
    bool reaches = false;
    for (engine::SceneObject* o = system.hit_test(ui); o && !reaches; o = o->parent()) {
        reaches = o == obj;
    }
    if (!reaches) {
        return false;
    }
    input.set_pointer(kPointer, system.to_input_position(ui), true);
    pointer_down_ = true;
    next_tap_ = now_ + kTapCooldown;
    return true;
}

bool Autoplay::player_swinging(engine::SceneObject& player) {
    if (!melee_ || melee_owner_.get() != &player) {
        melee_owner_ = &player;
        melee_ = player.get_component_in_children<platform::MeleeAttack>(true);
    }
    return melee_ && melee_->attacking();
}

bool Autoplay::tap_button(engine::Engine& engine, engine::Input& input, const std::string& method,
                          const std::string& text) {
    std::vector<engine::Button*> buttons;
    for (const auto& root : engine.roots()) {
        collect_buttons(*root, buttons);
    }
    for (auto* b : buttons) {
        const bool method_ok = method.empty() || b->click_handler.method == method;
        const bool text_ok =
            text.empty() || (b->argument == engine::ButtonArgument::Text && b->text_argument == text);
        if (method_ok && text_ok && b->interactable) {
            return tap_object(engine, input, b->object());
        }
    }
    return false;
}

void Autoplay::steer(engine::Input& input, engine::SceneObject& player, const engine::Vec3& to,
                     bool sidestep) {
    engine::Vec3 d = to - player.position();
    d.y = 0.0f;
    const float len = glm::length(d);
    if (len < 0.05f) {
        input.set_stick({0.0f, 0.0f});
        return;
    }
    d /= len;
    engine::Vec3 fwd(0.0f, 0.0f, 1.0f);
    if (auto* cam = engine::Camera::main(*player.engine())) {
        fwd = cam->object()->forward();
    }
    fwd.y = 0.0f;
    if (glm::length(fwd) < 1e-3f) {
        fwd = engine::Vec3(0.0f, 0.0f, 1.0f);
    }
    fwd = glm::normalize(fwd);
    const engine::Vec3 right = glm::normalize(glm::cross(engine::Vec3(0.0f, 1.0f, 0.0f), fwd));
    engine::Vec2 stick(glm::dot(d, right), glm::dot(d, fwd));
    // A wall or a building in the way: step sideways for a while. Timed in game seconds, so the step
    // is as long at 4 fps as at 144 (moving again does not cut it short).
    if (sidestep && stuck_for_ > kStuckSeconds) {
        sidestep_until_ = game_now_ + kSidestepSeconds;
        stuck_for_ = 0.0;
    }
    if (sidestep && game_now_ < sidestep_until_) {
        stick = engine::Vec2(stick.y, -stick.x);
    }
    input.set_stick(glm::normalize(stick));
}

void Autoplay::drive(engine::Engine& engine, engine::Input& input) {
    if (outcome_ != Outcome::Running) {
        return;
    }
    now_ = engine.time().real_time;
    game_now_ = engine.time().game_time;
    if (engine.time().frame > kRunFrameLimit) {
        fail("the run took more than " + std::to_string(kRunFrameLimit) + " frames");
        return;
    }
    release(input);
    input.set_stick({0.0f, 0.0f});
    for (const char* action : {"Attack", "Stomp", "Burst", "PickUp"}) {
        const std::string k = bound_input(input, action);
        if (!k.empty() && input.key(k)) {
            input.set_key(k, false);
        }
    }

    if (engine.scene_name() != scene_) {
        const bool left_prompt = scene_ == game::kSplashScene;
        scene_ = engine.scene_name();
        phase_start_ = engine.time().game_time;
        for (auto& z : zones_) {
            z = nullptr;
        }
        stomp_button_ = nullptr;
        zavel_button_ = nullptr;
        if (scene_ == game::kMainMenuScene) {
            // Said once the prompt has gone, not when it was tapped: a tap can be lost.
            if (left_prompt && !consent_reported_) {
                milestone("consent accepted");
                consent_reported_ = true;
            }
            phase_ = Phase::Menu;
        } else if (scene_ == game::kGameplayScene) {
            phase_ = Phase::Intro;
            milestone("level started");
        }
    }

    switch (phase_) {
    case Phase::Consent:
        // One press each: the scene changes a moment later, and a second press would queue another load.
        if (tap_button(engine, input, "AcceptConsent")) {
            phase_ = Phase::ConsentGiven;
            retry_at_ = now_ + kRetryAfter;
        }
        return;
    case Phase::ConsentGiven:
        // An ad that came up between press and release took the tap: the prompt is still there.
        if (now_ >= retry_at_) {
            milestone("the prompt is still up; tapping accept again");
            phase_ = Phase::Consent;
        }
        return;
    case Phase::Menu:
        if (tap_button(engine, input, "", "play")) {
            if (!play_reported_) {
                milestone("pressed play");
                play_reported_ = true;
            }
            phase_ = Phase::PlayPressed;
            retry_at_ = now_ + kRetryAfter;
        }
        return;
    case Phase::PlayPressed:
        if (now_ >= retry_at_) {
            milestone("still in the menu; tapping play again");
            phase_ = Phase::Menu;
        }
        return;
    default:
        break;
    }
    if (scene_ != game::kGameplayScene) {
        return;
    }
    play(engine, input);
}

void Autoplay::play(engine::Engine& engine, engine::Input& input) {
    auto* gm = game::GameManager::instance.get();
    if (!gm) {
        return;
    }
    engine::SceneObject* player = gm->TpsPlayer.get();

    if (active(gm->CompletePanel)) {
        phase_ = Phase::Complete;
        outcome_ = Outcome::Complete;
        milestone("level complete");
        return;
    }
    // Paused behind the player's back (the window lost focus): resume, as a player coming back does.
    if (active(gm->PausePanel)) {
        if (tap_button(engine, input, "GameResume") && !resume_reported_) {
            milestone("the level was paused; resuming");
            resume_reported_ = true;
        }
        return;
    }
    resume_reported_ = false;
    if (active(gm->FailPanel)) {
        if (!died_) {
            died_ = true;
            ++deaths_;
            milestone("died");
        }
        // A revive is taken whenever one is offered: on the ten-times level the defenders can win a long
        // fight, and the game offers a way back. The button stays up while the ad loads and plays; a tap
        // the ad took is tried again once it is gone, but the request is reported once.
        if (active(gm->ReviveButton)) {
            if (tap_object(engine, input, gm->ReviveButton.get()) && phase_ != Phase::Reviving) {
                milestone("asked for a revive");
                phase_ = Phase::Reviving;
            }
            return;
        }
        if (phase_ != Phase::Reviving && !(die_once_ && revives_ == 0)) {
            fail("the creature died");
        } else if (phase_ != Phase::Reviving && !active(gm->ReviveButton) && now_ >= next_tap_) {
            fail("died and no revive was offered");
        }
        return;
    }
    if (died_) {
        // The fail panel closed: the rewarded ad was watched and the creature re-created.
        if (phase_ != Phase::Reviving) {
            return;
        }
        ++revives_;
        died_ = false;
        milestone("revived");
        phase_ = Phase::Play;
        player = gm->TpsPlayer.get();
    }
    if (!player || !player->active_in_scene() || !active(gm->PlayControl)) {
        // Intro, a heal cutscene or the final cutscene is running.
        if (hidden_since_ < 0.0) {
            hidden_since_ = engine.time().game_time;
        } else if (engine.time().game_time - hidden_since_ > kHiddenLimit) {
            fail("the creature stayed hidden for " + std::to_string(static_cast<int>(kHiddenLimit)) + " s");
        }
        return;
    }
    hidden_since_ = -1.0;
    if (phase_ == Phase::Intro) {
        milestone("intro over, playing");
        phase_ = Phase::Play;
        phase_start_ = engine.time().game_time;
    }
    if (phase_ == Phase::Healing) {
        ++healed_;
        milestone("base " + std::to_string(current_base_ + 1) + " healed");
        ++current_base_;
        phase_ = Phase::Play;
        phase_start_ = engine.time().game_time;
    }
    if (current_base_ > 2) {
        // Waiting for the final cutscene: keep away from any defenders left.
        if (!gm->PlayerSpawnPositions.empty() && gm->PlayerSpawnPositions[0]) {
            steer(input, *player, gm->PlayerSpawnPositions[0]->position());
        }
        return;
    }

    // Progress lines as the labels change.
    for (int b = 0; b < 3; ++b) {
        if (b < static_cast<int>(gm->TeskText.size()) && gm->TeskText[static_cast<size_t>(b)]) {
            const std::string& label = gm->TeskText[static_cast<size_t>(b)]->text;
            if (label != last_label_[b] && !label.empty()) {
                last_label_[b] = label;
                milestone("base " + std::to_string(b + 1) + " at " + label);
            }
        }
        if (base_destroyed(*gm, b) && !destroyed_reported_[b]) {
            destroyed_reported_[b] = true;
            milestone("base " + std::to_string(b + 1) + " destroyed");
        }
    }

    const engine::Vec3 pos = player->position();
    // Speed, not distance per frame: a frame at 144 fps moves a seventh of one at 20.
    const float dt = engine.time().delta;
    if (dt > 0.0f) {
        const bool still = glm::length(pos - last_pos_) < kStuckSpeed * dt;
        stuck_for_ = still ? stuck_for_ + dt : 0.0;
    }
    last_pos_ = pos;

    const int b = current_base_;
    engine::SceneObject* zone = cached(engine, zones_[b], zone_name(b), true);

    // Dying on purpose: stand in the first base's zone and let its defenders win.
    if (die_once_ && revives_ == 0) {
        if (zone) {
            steer(input, *player, zone->position());
        }
        return;
    }

    if (base_destroyed(*gm, b)) {
        if (active(gm->healButton)) {
            if (tap_object(engine, input, gm->healButton.get())) {
                milestone("healing base " + std::to_string(b + 1));
                phase_ = Phase::Healing;
            }
            return;
        }
        if (zone) {
            steer(input, *player, zone->position());
        }
        return;
    }

    // The nearest remaining piece of this base.
    engine::SceneObject* target = nullptr;
    float best = std::numeric_limits<float>::max();
    engine.find_with_tag(base_tag(b), targets_);
    for (engine::SceneObject* o : targets_) {
        const float dist = glm::length(o->position() - pos);
        if (dist < best) {
            best = dist;
            target = o;
        }
    }
    if (!target) {
        if (zone) {
            steer(input, *player, zone->position());
        }
        return;
    }
    // Blocked near the piece it walks at: close enough, whatever the distance to the piece's centre.
    if (best < kBlockedReach && (stuck_for_ >= kBlockedSeconds || (engaged_ && engaged_.get() == target))) {
        engaged_ = target;
    } else if (best > kAttackReach) {
        engaged_ = nullptr;
    }
    const bool swinging = player_swinging(*player);
    if (best > kAttackReach && !engaged_) {
        steer(input, *player, target->position(), true);
    } else {
        // Face it (no sidestep: that would turn the swing away), then swing again as soon as the last
        // swing is over, however long a frame is; powers whenever their buttons are back.
        steer(input, *player, target->position(), false);
        input.set_stick(input.stick() * kFacingStick);
        stuck_for_ = 0.0;
        if (!swinging && !attack_pressed_) {
            input.set_key(bound_input(input, "Attack"), true);
        }
    }
    attack_pressed_ = input.key(bound_input(input, "Attack"));
    auto ready = [&](engine::Ref<engine::SceneObject>& slot, const char* name) {
        engine::SceneObject* o = cached(engine, slot, name, false);
        auto* button = o ? o->get_component<engine::Button>() : nullptr;
        return o && o->active_in_scene() && button && button->interactable;
    };
    if (best < 10.0f && ready(stomp_button_, "StompButton")) {
        input.set_key(bound_input(input, "Stomp"), true);
    }
    if (best < 10.0f && ready(zavel_button_, "ZavelButton")) {
        input.set_key(bound_input(input, "Burst"), true);
    }
    if (engine.time().game_time - phase_start_ > kPhaseLimit) {
        fail("base " + std::to_string(b + 1) + " took too long");
    }
}

} // namespace app
