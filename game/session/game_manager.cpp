// GameManager: session set-up, settings, flow, base destruction and messages, powers, pickups, death
// and revive.
#include "game/session/game_manager.h"
#include "game/world/sound_cues.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/ui/back_stack.h"
#include "engine/ui/text.h"
#include "game/ads/ads_manager.h"
#include "game/profile/extra_keys.h"
#include "game/profile/pref_keys.h"
#include "game/scenes.h"
#include "game/world/health_picker.h"
#include "game/world/hit_flashes.h"
#include "platform/character/character_hooks.h"
#include "platform/character/character_motor.h"
#include "platform/character/health_bar.h"
#include "platform/character/third_person_camera.h"
#include "platform/dissolve/dissolve_effect.h"

#include <algorithm>
#include <array>

namespace game {

namespace {

constexpr float kFrozen = kFrozenTimeScale;
constexpr float kNormalSpeed = 1.0f;
constexpr int kDestroyedPercent = 85;

// What the session knows of each base, in the order reports are matched.
struct BaseInfo {
    const char* tag;
    const char* zone;
    bool GameManager::*flag;
    int32_t* total;
    std::vector<engine::Ref<engine::SceneObject>> GameManager::*objects;
    size_t label;
    const char* message;
    engine::Ref<engine::SceneObject> GameManager::*cutscene;
};

const std::array<BaseInfo, 3>& bases() {
    static const std::array<BaseInfo, 3> table{{
        {"baseone", "Zone1", &GameManager::BaseOne, &GameManager::TotalBaseOneObject, &GameManager::baseone,
         0, "you have destroyed base one completely.", &GameManager::base1CutScene},
        {"basetwo", "Zone2", &GameManager::BaseTwo, &GameManager::TotalBaseTwoObject, &GameManager::basetwo,
         1, "you have destroyed base Two completely.", &GameManager::base2CutScene},
        {"basethree", "Zone3", &GameManager::BaseThree, &GameManager::TotalBaseThreeObject,
         &GameManager::basethree, 2, "you have destroyed base Three completely.",
         &GameManager::base3CutScene},
    }};
    return table;
}

void set_volume(engine::AudioSource* source, float volume) {
    if (source) {
        source->volume = volume;
    }
}

engine::AudioSource* audio_on(const engine::Ref<engine::SceneObject>& ref) {
    engine::SceneObject* obj = ref.get();
    return obj ? obj->get_component<engine::AudioSource>() : nullptr;
}

void set_fill(const engine::Ref<engine::Image>& meter, float amount) {
    if (engine::Image* image = meter.get()) {
        image->set_fill_amount(amount);
    }
}

void set_interactable(const engine::Ref<engine::Button>& button, bool on) {
    if (engine::Button* b = button.get()) {
        b->interactable = on;
    }
}

// A power's meter from empty: one step per tick until it passes full, then full, and its button free.
engine::Routine refill_meter(engine::Ref<engine::Image> meter, engine::Ref<engine::Button> button) {
    float number = 0.0f;
    set_fill(meter, number);
    while (!(number > 1.0f)) {
        co_await engine::wait(GameManager::kMeterTick);
        number += GameManager::kMeterStep;
        set_fill(meter, number);
    }
    set_fill(meter, 1.0f);
    set_interactable(button, true);
}

bool is_below(const engine::SceneObject* obj, const engine::SceneObject* root) {
    for (; obj; obj = obj->parent()) {
        if (obj == root) {
            return true;
        }
    }
    return false;
}

// The component in `copy` that sits where `c` sits in `original`: same path, same type, same index among
// its object's components of that type.
engine::Component* counterpart(const engine::Component& c, const engine::SceneObject& original,
                               const engine::SceneObject& copy) {
    std::string path;
    for (const engine::SceneObject* o = c.object(); o && o != &original; o = o->parent()) {
        path = path.empty() ? o->name() : o->name() + "/" + path;
    }
    const engine::SceneObject* target = path.empty() ? &copy : copy.find_child(path);
    if (!target) {
        return nullptr;
    }
    int index = 0;
    for (size_t i = 0; i < c.object()->component_count() && c.object()->component(i) != &c; ++i) {
        index += c.object()->component(i)->type_name() == c.type_name() ? 1 : 0;
    }
    for (size_t i = 0; i < target->component_count(); ++i) {
        engine::Component* candidate = target->component(i);
        if (candidate->type_name() == c.type_name() && index-- == 0) {
            return candidate;
        }
    }
    return nullptr;
}

// A template cannot refer to the scene's controls, so the new creature takes over the old one's: the
// joystick its motor walks with, and every button bound to a component of the old creature (the attack).
void take_over_controls(engine::Engine& engine, engine::SceneObject& old_creature,
                        engine::SceneObject& creature) {
    auto* old_motor = old_creature.get_component<platform::CharacterMotor>();
    auto* motor = creature.get_component<platform::CharacterMotor>();
    if (old_motor && motor && !motor->joystick) {
        motor->joystick = old_motor->joystick;
    }
    for (const auto& root : engine.roots()) {
        for (engine::Button* button : root->get_components_in_children<engine::Button>(true)) {
            engine::Component* target = button->click_handler.target.get();
            if (!target || !is_below(target->object(), &old_creature)) {
                continue;
            }
            if (engine::Component* same = counterpart(*target, old_creature, creature)) {
                button->click_handler.target = same;
            }
        }
    }
}

// Bytes of the UTF-8 character starting at s[i], so printing never shows half a character.
size_t char_length(const std::string& s, size_t i) {
    const auto lead = static_cast<unsigned char>(s[i]);
    size_t n = lead < 0x80           ? 1
               : (lead >> 5) == 0x6  ? 2
               : (lead >> 4) == 0xE  ? 3
               : (lead >> 3) == 0x1E ? 4
                                     : 1;
    return std::min(n, s.size() - i);
}

} // namespace

void GameManager::visit(engine::FieldVisitor& v) {
    using engine::Need;
    v.field("CutScenePlay", CutScenePlay);
    v.field("Environment", Environment, Need::Required);
    v.field("TpsPlayer", TpsPlayer, Need::Required);
    v.field("Explod_Object", Explod_Object, Need::Required);
    v.field("Soldiers", Soldiers, Need::Required);
    v.field("CutScene", CutScene, Need::Required);
    v.field("PlayerSpawnPositions", PlayerSpawnPositions, Need::Required);
    v.field("PlayerAnimator", PlayerAnimator, Need::Required);
    // Found by the tag "position" at the first stomp when left empty.
    v.field("EffectSpwnPostion", EffectSpwnPostion);
    v.field("StompEffect", StompEffect, Need::Required);
    v.field("ZavelEffcet", ZavelEffcet, Need::Required);
    v.field("FillStompPower", FillStompPower, Need::Required);
    v.field("FillZavelPower", FillZavelPower, Need::Required);
    v.field("Loading", Loading, Need::Required);
    v.field("PlayControl", PlayControl, Need::Required);
    v.field("PausePanel", PausePanel, Need::Required);
    v.field("FailPanel", FailPanel, Need::Required);
    v.field("CompletePanel", CompletePanel, Need::Required);
    v.field("CompleteResult", CompleteResult);
    v.field("ReviveButton", ReviveButton, Need::Required);
    v.field("ObjectivePanel", ObjectivePanel, Need::Required);
    v.field("TeskText", TeskText, Need::Required);
    v.field("BaseOne", BaseOne);
    v.field("BaseTwo", BaseTwo);
    v.field("BaseThree", BaseThree);
    v.field("RevivePlayer", RevivePlayer, Need::Required);
    v.field("ThirdPerson_Camera", ThirdPerson_Camera, Need::Required);
    v.field("Character_Health", Character_Health, Need::Required);
    v.field("PickUPButton", PickUPButton, Need::Required);
    v.field("_Disperse", _Disperse, Need::Required);
    v.field("FinalCutScene", FinalCutScene, Need::Required);
    v.field("FadePanel", FadePanel, Need::Required);
    v.field("Msg", Msg, Need::Required);
    v.field("SoundAudio", SoundAudio, Need::Required);
    v.field("MusicAudio", MusicAudio, Need::Required);
    v.field("PickUpSource", PickUpSource, Need::Required);
    v.field("LowColor", LowColor);
    v.field("MediumColor", MediumColor);
    v.field("HighColor", HighColor);
    v.field("BaseIndicators", BaseIndicators, Need::Required);
    v.field("MapOverlay", MapOverlay, Need::Required);
    v.field("base1CutScene", base1CutScene, Need::Required);
    v.field("base2CutScene", base2CutScene, Need::Required);
    v.field("base3CutScene", base3CutScene, Need::Required);
    v.field("healButton", healButton, Need::Required);
    v.field("base1Tree", base1Tree, Need::Required);
    v.field("base2Tree", base2Tree, Need::Required);
    v.field("base3Tree", base3Tree, Need::Required);
}

void GameManager::methods(engine::MethodTable& m) {
    m.add("GamePause", &GameManager::GamePause);
    m.add("GameResume", &GameManager::GameResume);
    m.add("GameReStart", &GameManager::GameReStart);
    m.add("BackToMainMenu", &GameManager::BackToMainMenu);
    m.add("ShowObjectivePanel", &GameManager::ShowObjectivePanel);
    m.add("SetGameQulity", &GameManager::SetGameQulity);
    m.add("GameComplete", &GameManager::GameComplete);
    m.add("GameFail", &GameManager::GameFail);
    m.add("HealBase", &GameManager::HealBase);
    m.add("CheckGameComplete", &GameManager::CheckGameComplete);
    m.add("PlayZavelEffcet", &GameManager::PlayZavelEffcet);
    m.add("PlayStompEffcet", &GameManager::PlayStompEffcet);
    m.add("AddHealth", &GameManager::AddHealth);
    m.add("ReviveAds", &GameManager::ReviveAds);
    m.add("GameRevive", &GameManager::GameRevive);
    m.add("GameReviveFunctionality", &GameManager::GameReviveFunctionality);
    m.add("Changed", &GameManager::Changed);
}

// [SECTION] Set-up

void GameManager::on_created() {
    instance = this;
    // Base characters report their first hit through the framework's hook; it reaches whichever
    // session is running when the hit lands.
    platform::character_hooks(engine()).base_character_hit = [](const std::string& tag,
                                                                engine::SceneObject& obj) {
        if (GameManager* session = instance.get()) {
            session->BasesDestroy(tag, &obj);
        }
    };
    // The session runs the death sequence rather than the creature, which a cutscene may switch off.
    platform::character_hooks(engine()).player_died = [](platform::CharacterHealth&) {
        if (GameManager* session = instance.get()) {
            session->start_routine(session->death_sequence());
        }
    };
    install_creature_hit_flash(engine());
    // Back closes the panel on top; on the bare level it pauses. The fail and completion panels wait
    // for the player's choice.
    auto& back = engine().system<engine::BackStack>();
    back.add(PausePanel, [this] { GameResume(); });
    back.add(ObjectivePanel, [this] { ShowObjectivePanel("hide"); });
    back.add(FailPanel, {});
    back.add(CompletePanel, {});
    back.set_fallback(engine::Ref<engine::Component>(this), [this] {
        if (engine().time_scale() >= kFrozenBelow) {
            GamePause();
        }
    });
    Complete = false;
    set_active(Environment, true);
    set_active(Explod_Object, true);
    set_active(TpsPlayer, true);
    set_active(Soldiers, true);
    set_active(ZavelEffcet, false);
    set_active(Loading, false);
    if (CutScenePlay) {
        set_active(CutScene, true);
    }
}

void GameManager::on_first_frame() {
    started_at_ = engine().time().game_time;
    set_active(healButton, false);
    Fail = false;

    // Soldiers are switched off below after being counted: they count as gone until their zone wakes them.
    for (const BaseInfo& base : bases()) {
        auto& list = this->*base.objects;
        list.clear();
        for (engine::SceneObject* obj : engine().find_with_tag(base.tag)) {
            list.emplace_back(obj);
        }
        *base.total = static_cast<int32_t>(list.size());
    }
    bases_found_ = true;

    set_active(base2Tree, BaseTwo);
    set_active(base3Tree, BaseThree);
    set_active(base1Tree, BaseOne);

    if (engine::SceneObject* soldiers = Soldiers.get()) {
        for (size_t i = 0; i < soldiers->child_count(); ++i) {
            soldiers->child(i)->set_active(false);
        }
    }

    MusicStatus(true);
    SoundStatus(true);
    const engine::PreferenceStore& prefs = engine().prefs();
    SetGameQulity(pref::read_int(prefs, pref::Quality));
    const auto effects_volume = static_cast<float>(pref::read_int(prefs, pref::MusicVolume));
    set_volume(audio_on(Explod_Object), effects_volume);
    set_volume(audio_on(ZavelEffcet), effects_volume);
    myRand(0);
}

// Consecutive sessions alternate: after spawn point i the next starts elsewhere, after any other it
// starts at i. The choice is saved at once so a crash cannot repeat it.
int GameManager::myRand(int i) {
    engine::PreferenceStore& prefs = engine().prefs();
    const int32_t last = pref::read_int(prefs, pref::SpawnPos);
    int r = i;
    if (last == i) {
        while (r == i) {
            r = engine().random().range_int(0, 3);
        }
    }
    engine::SceneObject* spawn = r >= 0 && static_cast<size_t>(r) < PlayerSpawnPositions.size()
                                     ? PlayerSpawnPositions[static_cast<size_t>(r)].get()
                                     : nullptr;
    if (spawn && TpsPlayer) {
        TpsPlayer->set_position(spawn->position());
        TpsPlayer->set_rotation(spawn->rotation());
    } else if (!spawn) {
        engine::log_error(describe() + ": PlayerSpawnPositions[" + std::to_string(r) + "] is not set");
    }
    pref::write_int(prefs, pref::SpawnPos, r);
    prefs.save();
    return r;
}

void GameManager::MusicStatus(bool check) {
    const bool on = check && pref::read_int(engine().prefs(), pref::Music) == 0;
    set_volume(MusicAudio.get(), on ? 1.0f : 0.0f);
}

void GameManager::SoundStatus(bool check) {
    const bool on = check && pref::read_int(engine().prefs(), pref::Sounds) == 0;
    set_volume(SoundAudio.get(), on ? 1.0f : 0.0f);
    set_volume(PickUpSource.get(), on ? 1.0f : 0.0f);
}

void GameManager::SetGameQulity(int number) {
    engine().set_quality_level(number);
    engine::RenderSettings& render = engine().render_settings();
    switch (number) {
    case 0:
    case 1:
        render.ambient_sky_color = LowColor;
        render.fog_start_distance = 50.0f;
        break;
    case 2:
        render.ambient_sky_color = MediumColor;
        render.fog_start_distance = 15.0f;
        break;
    case 3:
        render.ambient_sky_color = HighColor;
        render.fog_start_distance = 5.0f;
        break;
    default:
        break; // a tier the game does not know keeps the current look
    }
}

// [SECTION] Flow

void GameManager::play_click() {
    if (engine::AudioSource* click = SoundAudio.get()) {
        click->play();
    }
}

void GameManager::GamePause() {
    engine().set_time_scale(kFrozen);
    play_click();
    set_active(PausePanel, true);
    MusicStatus(false);
}

void GameManager::GameResume() {
    engine().set_time_scale(kNormalSpeed);
    play_click();
    set_active(PausePanel, false);
    MusicStatus(true);
}

void GameManager::ShowObjectivePanel(const std::string& Name) {
    play_click();
    const bool show = Name == "show";
    set_active(ObjectivePanel, show);
    engine().set_time_scale(show ? kFrozen : kNormalSpeed);
}

void GameManager::GameReStart() {
    engine().set_time_scale(kNormalSpeed);
    play_click();
    set_active(Loading, true);
    // Only a failed session earns an interstitial on the way back in.
    if (Fail) {
        if (AdsManager* ads = AdsManager::Instance(engine())) {
            ads->ShowAds();
        }
    }
    engine().load_scene(kGameplayScene);
}

void GameManager::BackToMainMenu() {
    engine().set_time_scale(kNormalSpeed);
    play_click();
    set_active(Loading, true);
    if (AdsManager* ads = AdsManager::Instance(engine())) {
        ads->ShowAds();
    }
    engine().load_scene(kMainMenuScene);
}

void GameManager::GameComplete() {
    MusicStatus(false);
    engine().set_time_scale(kFrozen);
    // The result is kept at once: a crash on the panel must not cost the player a best time.
    const LevelResult result = current_result();
    engine::PreferenceStore& prefs = engine().prefs();
    if (result.new_best()) {
        pref::write_float(prefs, pref::BestTime, static_cast<float>(result.seconds));
        prefs.save();
    }
    if (engine::Text* text = CompleteResult.get()) {
        text->text = describe_result(result);
    }
    set_active(CompletePanel, true);
    if (AdsManager* ads = AdsManager::Instance(engine())) {
        ads->ShowAds();
        ads->LogEvent("Game Complete");
    }
}

LevelResult GameManager::current_result() const {
    LevelResult r;
    r.seconds = engine().time().game_time - started_at_;
    r.deaths = deaths_;
    r.revives = revives_;
    r.previous_best = pref::read_float(engine().prefs(), pref::BestTime);
    size_t i = 0;
    for (const BaseInfo& base : bases()) {
        const int32_t total = *base.total;
        const auto remaining = static_cast<int32_t>(engine().find_with_tag(base.tag).size());
        if (i < r.base_percent.size()) {
            r.base_percent[i++] = total > 0 ? std::clamp((total - remaining) * 100 / total, 0, 100) : 0;
        }
    }
    return r;
}

void GameManager::GameFail() {
    ++deaths_;
    engine().set_time_scale(kFrozen);
    MusicStatus(false);
    set_active(FailPanel, true);
    AdsManager* ads = AdsManager::Instance(engine());
    // One revive per session, and only when an ad can pay for it.
    set_active(ReviveButton, !Revive && ads && ads->IsRewardedAd());
    Fail = true;
    revive_granted_ = false;
    if (ads) {
        ads->LogEvent("Game Fail");
    }
}

// [SECTION] Bases

void GameManager::BasesDestroy(const std::string& ObjTag, engine::SceneObject* obj) {
    const BaseInfo* base = nullptr;
    for (const BaseInfo& b : bases()) {
        if (ObjTag == b.tag) {
            base = &b;
            break;
        }
    }
    if (!base) {
        return;
    }
    if (!obj) {
        engine::log_warning(describe() + ": BasesDestroy(\"" + ObjTag + "\") without an object");
        return;
    }
    // Untagged at once, so the object counts as gone from now on and a second report changes nothing.
    obj->set_tag("Untagged");

    const int32_t total = *base->total;
    const auto remaining = static_cast<int32_t>(engine().count_with_tag(base->tag));
    BaseDestroyCounter = total - remaining;
    multiply = static_cast<float>(BaseDestroyCounter * 100);
    // A base with nothing in it at start has no share to destroy: its label stays at 0% and it is
    // never marked destroyed.
    int percent = 0;
    if (total > 0) {
        division = multiply / static_cast<float>(total);
        percent = static_cast<int>(division);
    } else {
        division = 0.0f;
    }
    if (base->label < TeskText.size()) {
        if (engine::Text* label = TeskText[base->label].get()) {
            label->text = std::to_string(percent) + "%";
        }
    }
    if (total <= 0 || percent < kDestroyedPercent || this->*base->flag) {
        return;
    }
    set_active(healButton, true);
    this->*base->flag = true;
    cues::play(engine(), "base_fall");
    // Not kept in printmsg: a zone message that is printing goes on beside it.
    start_routine(printMag(base->message));
}

engine::Routine GameManager::printMag(std::string Name) {
    if (!Msg) {
        co_return;
    }
    Msg->text.clear();
    Msg->object()->set_active(true);
    size_t counter = 0;
    while (counter < Name.size()) {
        co_await engine::wait(0.2);
        const size_t n = char_length(Name, counter);
        // Appends to what the line shows now, so two printings at once interleave.
        if (engine::Text* line = Msg.get()) {
            line->text.append(Name, counter, n);
        }
        counter += n;
    }
    co_await engine::wait(2.0);
    if (engine::Text* line = Msg.get()) {
        line->object()->set_active(false);
    }
}

void GameManager::ShowMsg(const std::string& msg, const std::string& zone) {
    auto hide_line = [this] {
        if (engine::Text* line = Msg.get()) {
            line->object()->set_active(false);
        }
    };
    for (const BaseInfo& base : bases()) {
        if (zone != base.zone) {
            continue;
        }
        if (!bases_found_) {
            hide_line();
            return;
        }
        // Wakes what was switched off at start; awake again, it counts as standing at the next report.
        for (const auto& ref : this->*base.objects) {
            if (engine::SceneObject* obj = ref.get()) {
                obj->set_active(true);
            }
        }
        break;
    }
    if (!Msg) {
        return;
    }
    // The stopped printing's partial text stays until the new one clears the line.
    printmsg.stop();
    printmsg = start_routine(printMag(msg));
}

void GameManager::HealBase() {
    for (const BaseInfo& base : bases()) {
        if (CurentBasenumber == static_cast<int32_t>(base.label) + 1) {
            set_active(this->*base.cutscene, true);
        }
    }
    set_active(healButton, false);
}

void GameManager::CheckGameComplete() {
    if (BaseOne && BaseTwo && BaseThree) {
        Complete = true;
        start_routine(FinalCutSceneEnable());
    }
}

engine::Routine GameManager::FinalCutSceneEnable() {
    co_await engine::wait(3.0);
    set_active(FadePanel, true);
    co_await engine::wait(1.0);
    set_active(FinalCutScene, true);
}

// [SECTION] Powers

void GameManager::PlayZavelEffcet(engine::Button* name) {
    // The effect hides itself again after a few seconds.
    set_active(ZavelEffcet, true);
    set_interactable(name, false);
    start_routine(FillPower(name));
}

engine::Routine GameManager::FillPower(engine::Ref<engine::Button> name) {
    return refill_meter(FillZavelPower, std::move(name));
}

void GameManager::PlayStompEffcet(engine::Button* name) {
    set_interactable(name, false);
    // A marker that was part of a removed creature reads empty: the new creature's is found by its tag.
    if (!EffectSpwnPostion) {
        EffectSpwnPostion = engine().find_first_with_tag("position");
    }
    if (engine::Animator* animator = PlayerAnimator.get()) {
        animator->set_trigger("Roll");
    }
    start_routine(EffectSpwn(name));
}

engine::Routine GameManager::EffectSpwn(engine::Ref<engine::Button> name) {
    set_fill(FillStompPower, 0.0f);
    co_await engine::wait(kStompDelay);
    // A revive during the roll takes the old marker with it.
    if (!EffectSpwnPostion) {
        EffectSpwnPostion = engine().find_first_with_tag("position");
    }
    if (engine::SceneObject* marker = EffectSpwnPostion.get(); marker && StompEffect) {
        // The copy does its damage and removes itself.
        engine().instantiate_at(StompEffect.get(), marker->position(), marker->rotation());
        // The ground takes the blow: the view shakes with it.
        if (platform::ThirdPersonCamera* camera = ThirdPerson_Camera.get()) {
            camera->shake(0.35f, 0.45f);
        }
    } else {
        engine::log_warning(describe() + ": no stomp effect: " +
                            (StompEffect ? "no object tagged \"position\"" : "StompEffect is not set"));
    }
    // The meter refills from here on, as the burst power's does from its start.
    start_routine(refill_meter(FillStompPower, name));
}

// [SECTION] Pickups

void GameManager::FindHealth(engine::SceneObject* name, float health) {
    TempObject = name;
    TempHealth = health;
}

void GameManager::AddHealth() {
    if (engine::SceneObject* pickup = TempObject.get()) {
        if (engine::AudioSource* sound = PickUpSource.get()) {
            sound->play();
        }
        engine().remove(pickup);
    }
    set_active(PickUPButton, false);
    // No limit here: the health component brings it back to its maximum on its next frame.
    if (platform::CharacterHealth* health = Character_Health.get()) {
        health->health += TempHealth;
    }
}

// [SECTION] Death and revive

DispersePlayer* GameManager::disperse() const {
    if (DispersePlayer* driver = DispersePlayer::instance.get()) {
        return driver;
    }
    return _Disperse.get();
}

engine::Routine GameManager::death_sequence() {
    co_await engine::wait(2.0);
    // The mode is the vanishing one while the creature lives.
    if (DispersePlayer* driver = disperse()) {
        driver->PlayAction();
    }
    co_await engine::wait(2.0);
    GameFail();
    // Ready for the revive, which must make the new creature appear.
    if (DispersePlayer* driver = disperse()) {
        driver->ChangeMode();
    }
}

void GameManager::ReviveAds() {
    play_click();
    // A watched ad comes back through the reward routing as GameRevive; anything else leaves the panel up.
    if (AdsManager* ads = AdsManager::Instance(engine())) {
        ads->ShowRewardedAd("revive", 0);
    }
}

void GameManager::GameRevive() {
    // A late callback or a second network can hand over the same reward twice: a second revive would
    // re-run the appearing effect and leave the dissolve driver in its appearing mode for the next death.
    if (revive_granted_) {
        engine::log_warning(describe() + ": a second revive in the same fail state is ignored");
        return;
    }
    revive_granted_ = true;
    set_active(FailPanel, false);
    invoke("GameReviveFunctionality", 1.0f);
}

void GameManager::GameReviveFunctionality() {
    Revive = true;
    ++revives_;
    engine().set_time_scale(kNormalSpeed);
    set_active(PlayControl, true);

    engine::SceneObject* old_creature = TpsPlayer.get();
    if (!old_creature || !RevivePlayer) {
        engine::log_error(describe() + ": revive needs TpsPlayer and RevivePlayer");
        return;
    }
    const engine::Vec3 position = old_creature->position() + engine::Vec3(0.0f, 2.0f, 0.0f);
    const engine::Quat rotation = old_creature->rotation();
    engine::SceneObject* creature = engine().instantiate_at(RevivePlayer.get(), position, rotation);
    if (!creature) {
        return;
    }
    auto* motor = creature->get_component<platform::CharacterMotor>();
    auto* animator = creature->get_component<engine::Animator>();
    auto* health = creature->get_component<platform::CharacterHealth>();
    auto* dissolve = creature->get_component<platform::DissolveEffect>();
    if (!motor || !animator || !health || !dissolve) {
        engine::log_error(describe() +
                          ": RevivePlayer needs a CharacterMotor, an Animator, a CharacterHealth "
                          "and a DissolveEffect on its root");
    }

    if (platform::ThirdPersonCamera* camera = ThirdPerson_Camera.get()) {
        camera->target = motor;
    }
    if (HealthPicker* picker = HealthPicker::instance.get()) {
        picker->TpsPlayer = creature;
    }
    PlayerAnimator = animator;
    Character_Health = health;
    if (platform::HealthBar* bar = platform::HealthBar::instance(engine())) {
        bar->target = creature;
    }
    take_over_controls(engine(), *old_creature, *creature);
    engine().remove(old_creature);
    TpsPlayer = creature;

    // The old creature goes only at the end of the frame, so its effect may still be found: prefer the
    // new creature's.
    engine::SceneObject* effect = nullptr;
    for (engine::SceneObject* candidate : engine().find_with_tag("effect")) {
        if (is_below(candidate, creature)) {
            effect = candidate;
            break;
        }
        if (!effect) {
            effect = candidate;
        }
    }
    ZavelEffcet = effect;
    set_active(ZavelEffcet, false);
    // Its sound follows the stored setting like the first creature's did.
    set_volume(audio_on(ZavelEffcet),
               static_cast<float>(pref::read_int(engine().prefs(), pref::MusicVolume)));

    // The mode is the appearing one after a death: the new creature is hidden, then forms.
    if (DispersePlayer* driver = _Disperse.get()) {
        driver->disperseScript = dissolve;
    }
    if (DispersePlayer* driver = disperse()) {
        driver->PlayAction();
    }
    invoke("Changed", 3.0f);

    if (pref::read_int(engine().prefs(), pref::Music) == 0) {
        set_volume(MusicAudio.get(), 1.0f);
    }
    if (engine::SceneObject* overlay = MapOverlay.get()) {
        overlay->send_message("PlayerTransformMethod", engine::Ref<engine::Object>(creature));
    }
}

// Back to the vanishing mode, so the next death dissolves the creature again.
void GameManager::Changed() {
    if (DispersePlayer* driver = disperse()) {
        driver->ChangeMode();
    }
}

} // namespace game
