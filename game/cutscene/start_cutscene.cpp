// StartCutscene: hiding the player's objects, the intro and completion sequences, the per-index dissolve
// runs and the animation events.
#include "game/cutscene/start_cutscene.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "game/ads/ads_manager.h"
#include "game/cutscene/intro_skip.h"
#include "game/profile/pref_keys.h"
#include "game/session/game_manager.h"
#include "game/world/sound_cues.h"

#include <algorithm>
#include <charconv>
#include <string_view>

namespace game {

namespace {

// The intro's fixed waits; each is also the number its log line shows.
constexpr float kFirstWait = 0.5f;
constexpr float kHeadWait = 10.0f;
constexpr float kPlayerWait = 1.0f;
constexpr float kFadeWait = 0.2f;
constexpr int kIntroSteps = 6;

// The completion sequence's waits: GameComplete comes 6.3 s after it starts.
constexpr float kGrassWait = 1.2f;
constexpr float kFirefliesWait = 0.1f;
constexpr float kTreeWait = 1.0f;
constexpr float kButterflyWait = 4.0f;

void set_all_active(const std::vector<engine::Ref<engine::SceneObject>>& list, bool on) {
    for (const auto& ref : list) {
        set_active(ref, on);
    }
}

void enable_animator(const engine::Ref<engine::SceneObject>& ref, const char* field, const std::string& who) {
    engine::SceneObject* obj = ref.get();
    if (!obj) {
        return;
    }
    if (auto* animator = obj->get_component<engine::Animator>()) {
        animator->set_enabled(true);
    } else {
        engine::log_warning(who + ": " + field + " '" + obj->name() + "' has no Animator");
    }
}

// The shortest text that reads back as the same float: 0.5 gives "0.5", 1.0 gives "1".
// Logs `text` followed by the wait in its shortest form, built on the stack: the steps run mid-scene.
void log_wait(std::string_view text, float value) {
    char buf[128];
    const size_t n = std::min(text.size(), sizeof buf - 32);
    std::copy_n(text.data(), n, buf);
    const auto result = std::to_chars(buf + n, buf + sizeof buf, value);
    engine::log(std::string_view(buf, static_cast<size_t>(result.ptr - buf)));
}

} // namespace

void StartCutscene::visit(engine::FieldVisitor& v) {
    using engine::Need;
    v.field("disperseScript", disperseScript);
    v.field("mainCamera", mainCamera);
    v.field("count", count);
    v.field("executionInterval", executionInterval);
    v.field("effects", effects);
    v.field("maxPartilceMultiplier", maxPartilceMultiplier);
    v.field("MyBaseTree", MyBaseTree);
    v.field("AirEffect", AirEffect);
    v.field("LeafEffect_1", LeafEffect_1);
    v.field("LeafEffect_2", LeafEffect_2);
    v.field("ButterflyEffect", ButterflyEffect);
    v.field("GrassEffect", GrassEffect);
    v.field("FirefliesEffect", FirefliesEffect);
    // Stored by name; older files hold the values (1 is outInstantly), and a value that is no mode is
    // kept, since FOMConvert leaves the effect's mode alone for it.
    v.field_enum_list("fadingMode", fadingMode, kFomNames, kFomCount);
    v.field("fadingDelay", fadingDelay);
    v.field("fadingDuration", fadingDuration);
    v.field("outInDuration", outInDuration);
    v.field("materialSubstitute", materialSubstitute);
    v.field("audioClip", audioClip);
    v.field("Wave", Wave);
    v.field("Tree", Tree);
    v.field("FadePanel", FadePanel, Need::Required);
    v.field("TpsPlayer", TpsPlayer);
    v.field("TpsCamera", TpsCamera, Need::Required);
    v.field("TpsControl", TpsControl, Need::Required);
    v.field("StartTime", StartTime);
    v.field("MusicAudio", MusicAudio, Need::Required);
    v.field("BaseIndicators", BaseIndicators);
    v.field("isTovWork", isTovWork);
}

void StartCutscene::methods(engine::MethodTable& m) {
    m.add("EnableAir", &StartCutscene::EnableAir);
    m.add("EnableLeafEffect", &StartCutscene::EnableLeafEffect);
    m.add("EnableButterflyEffect", &StartCutscene::EnableButterflyEffect);
}

void StartCutscene::find_player() {
    if (!TpsPlayer) {
        TpsPlayer = engine().find_first_with_tag("Player");
    }
}

void StartCutscene::on_created() {
    find_player();
    set_active(TpsPlayer, false);
    set_active(TpsCamera, false);
    set_active(TpsControl, false);
}

void StartCutscene::on_first_frame() {
    if (!TpsPlayer) {
        // A scene file may list the creature after the cutscene, so it was not active yet at creation.
        find_player();
        set_active(TpsPlayer, false);
        if (!TpsPlayer) {
            engine::log_error(describe() +
                              ": TpsPlayer is not set and no active object is tagged \"Player\"");
        }
    }
    const bool music_off = pref::read_int(engine().prefs(), pref::Music) != 0;
    if (engine::AudioSource* music = MusicAudio.get()) {
        music->volume = music_off ? 0.0f : 1.0f;
    }
    if (!mainCamera) {
        mainCamera = engine::Camera::main(engine());
    }
    set_all_active(BaseIndicators, false);
    action_ = start_routine(Action());
}

engine::Routine StartCutscene::Action() {
    GameManager* session = GameManager::instance.get();
    if (!session) {
        engine::log_error(describe() + ": no GameManager in the scene: playing the intro without it");
    }
    // Chosen once: a change of the flag while the sequence runs does not switch branches.
    const bool complete = session && session->Complete;

    if (!complete) {
        // One step after another with its wait; a skip runs the steps not yet run at once.
        for (int step = 1; step <= kIntroSteps; ++step) {
            intro_next_ = step + 1;
            const float pause = IntroStep(step);
            if (step < kIntroSteps) {
                co_await engine::wait(pause);
            }
        }
        intro_next_ = 0;
        co_return;
    }

    if (MusicAudio) {
        MusicAudio->set_enabled(true);
    }
    set_active(Wave, true);
    set_active(GrassEffect, true);
    co_await engine::wait(kGrassWait);

    set_active(FirefliesEffect, true);
    if (!isTovWork) {
        PlayAction(count);
    }
    co_await engine::wait(kFirefliesWait);

    set_active(Tree, true);
    co_await engine::wait(kTreeWait);

    set_active(ButterflyEffect, true);
    co_await engine::wait(kButterflyWait);

    if (GameManager* gm = GameManager::instance.get()) {
        // From now on the intro can be skipped; kept at once, so a crash after the end keeps it too.
        engine().prefs().set_int(kLevelCompletedOnce, 1);
        engine().prefs().save();
        cues::play(engine(), "level_complete");
        gm->GameComplete();
    } else {
        engine::log_error(describe() + ": no GameManager to complete the level");
    }
}

float StartCutscene::IntroStep(int step) {
    switch (step) {
    case 1:
        log_wait("StartTime ", kFirstWait);
        return kFirstWait;
    case 2:
        if (MusicAudio) {
            MusicAudio->set_enabled(true);
        }
        log_wait("Enable Laser After ", StartTime);
        return StartTime;
    case 3:
        if (isTovWork && disperseScript) {
            disperseScript->object()->set_active(true);
        }
        log_wait("Enable orignal Zavel head ", kHeadWait);
        return kHeadWait;
    case 4:
        set_active(FadePanel, true);
        log_wait("Enable Player ", kPlayerWait);
        return kPlayerWait;
    case 5:
        set_all_active(BaseIndicators, true);
        set_active(TpsPlayer, true);
        set_active(TpsCamera, true);
        set_active(TpsControl, true);
        set_active(MyBaseTree, true);
        log_wait("StartTime ", kFadeWait);
        return kFadeWait;
    default:
        break;
    }
    set_active(FadePanel, false);
    if (GameManager* gm = GameManager::instance.get()) {
        gm->CheckGameComplete();
    }
    // Hiding the hierarchy stops this sequence only at its next wait, so the steps below still run.
    if (isTovWork) {
        engine::SceneObject* root = object();
        while (root->parent()) {
            root = root->parent();
        }
        root->set_active(false);
    } else {
        engine().remove(object());
    }
    if (AdsManager* ads = AdsManager::Instance(engine())) {
        ads->ShowAds();
    }
    return 0.0f;
}

bool StartCutscene::SkipIntro() {
    if (!intro_running()) {
        return false;
    }
    action_.stop();
    engine::log(describe() + ": intro skipped");
    for (int step = intro_next_; step <= kIntroSteps; ++step) {
        intro_next_ = step + 1;
        IntroStep(step);
    }
    intro_next_ = 0;
    return true;
}

bool StartCutscene::has_settings(int i) const {
    struct Array {
        const char* name;
        size_t size;
    };
    const Array arrays[] = {
        {"fadingMode", fadingMode.size()},
        {"effects", effects.size()},
        {"maxPartilceMultiplier", maxPartilceMultiplier.size()},
        {"materialSubstitute", materialSubstitute.size()},
        {"executionInterval", executionInterval.size()},
        {"fadingDelay", fadingDelay.size()},
        {"fadingDuration", fadingDuration.size()},
        {"outInDuration", outInDuration.size()},
        {"audioClip", audioClip.size()},
    };
    bool ok = true;
    for (const Array& a : arrays) {
        if (i < 0 || static_cast<size_t>(i) >= a.size) {
            engine::log_error(describe() + ": " + a.name + " has no entry " + std::to_string(i) +
                              " (it holds " + std::to_string(a.size) + ")");
            ok = false;
        }
    }
    return ok;
}

void StartCutscene::PlayAction(int i) {
    platform::DissolveEffect* effect = disperseScript.get();
    if (!effect) {
        engine::log_error(describe() + ": PlayAction without a dissolve effect (disperseScript)");
        return;
    }
    if (!has_settings(i)) {
        return; // a half-configured run would fade by another entry's settings
    }
    const auto k = static_cast<size_t>(i);
    engine::SceneObject* particles = effects[k].get();
    effect->particle_template = particles ? particles->get_component<engine::ParticleSystem>() : nullptr;
    if (!effect->particle_template) {
        // The run still fades its targets, only without particles.
        engine::log_warning(describe() + ": effects[" + std::to_string(i) + "] carries no ParticleSystem");
    }
    effect->particle_multiplier = maxPartilceMultiplier[k];
    FOMConvert(i);
    if (!materialSubstitute[k].empty()) {
        effect->set_substitute_material(0, materialSubstitute[k]);
        effect->set_substitute_material(1, materialSubstitute[k]);
    }
    effect->execution_interval = executionInterval[k];
    effect->fading_delay = fadingDelay[k];
    effect->fading_duration = fadingDuration[k];
    effect->out_in_duration = outInDuration[k];
    effect->audio_clip = audioClip[k];

    // Off and on again: a run in progress is cut off and a fresh one starts from the prepared look.
    effect->set_enabled(false);
    // An appearing run needs its targets hidden first; every other mode starts from them shown.
    effect->set_targets_visible(!is_in_mode(fadingMode[k]));
    effect->set_enabled(true);
}

void StartCutscene::FOMConvert(int i) {
    // A value that is no mode leaves the effect with the one it has.
    to_effect_mode(fadingMode[static_cast<size_t>(i)], disperseScript->fading_mode);
}

void StartCutscene::EnableAir() {
    set_active(AirEffect, true);
}

void StartCutscene::EnableLeafEffect() {
    enable_animator(AirEffect, "AirEffect", describe());
    set_active(LeafEffect_1, true);
    set_active(LeafEffect_2, true);
}

void StartCutscene::EnableButterflyEffect() {
    enable_animator(LeafEffect_1, "LeafEffect_1", describe());
    enable_animator(LeafEffect_2, "LeafEffect_2", describe());
    set_active(ButterflyEffect, true);
}

} // namespace game
