// GameManager: one play-through of the level: set-up and spawn, settings, pause, fail and completion,
// base destruction, objectives and on-screen messages, the two powers, pickups, death and revive.
#pragma once

#include "engine/components/components.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "engine/core/scene_object.h"
#include "engine/core/types.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/cutscene/disperse_player.h"
#include "platform/character/character_health.h"
#include "platform/character/third_person_camera.h"

#include <cstdint>
#include <string>
#include <vector>

#include "game/session/level_result.h"

namespace game {

class GameManager : public engine::Component {
    BB_COMPONENT(GameManager)
public:
    // [Fields] in the order the session documents them; editor-set ones are described in visit().
    bool CutScenePlay = false;
    engine::Ref<engine::SceneObject> Environment;
    engine::Ref<engine::SceneObject> TpsPlayer;
    engine::Ref<engine::SceneObject> Explod_Object;
    engine::Ref<engine::SceneObject> Soldiers;
    engine::Ref<engine::SceneObject> CutScene;
    std::vector<engine::Ref<engine::SceneObject>> PlayerSpawnPositions;
    engine::Ref<engine::Animator> PlayerAnimator;
    engine::Ref<engine::SceneObject> EffectSpwnPostion;
    engine::Ref<engine::SceneObject> StompEffect;
    engine::Ref<engine::SceneObject> ZavelEffcet;
    engine::Ref<engine::Image> FillStompPower;
    engine::Ref<engine::Image> FillZavelPower;
    engine::Ref<engine::SceneObject> Loading;
    engine::Ref<engine::SceneObject> PlayControl;
    engine::Ref<engine::SceneObject> PausePanel;
    engine::Ref<engine::SceneObject> FailPanel;
    engine::Ref<engine::SceneObject> CompletePanel;
    engine::Ref<engine::SceneObject> ReviveButton;
    engine::Ref<engine::SceneObject> ObjectivePanel;
    std::vector<engine::Ref<engine::Text>> TeskText;
    // Base sizes at the start of the latest session; kept across scene loads, rewritten by each session.
    static inline int32_t TotalBaseOneObject = 0;
    static inline int32_t TotalBaseTwoObject = 0;
    static inline int32_t TotalBaseThreeObject = 0;

private:
    int32_t BaseDestroyCounter = 0;
    float multiply = 0.0f;
    float division = 0.0f;

public:
    bool BaseOne = false;
    bool BaseTwo = false;
    bool BaseThree = false;
    std::vector<engine::Ref<engine::SceneObject>> baseone;
    std::vector<engine::Ref<engine::SceneObject>> basetwo;
    std::vector<engine::Ref<engine::SceneObject>> basethree;
    engine::Ref<engine::SceneObject> RevivePlayer;
    engine::Ref<platform::ThirdPersonCamera> ThirdPerson_Camera;
    engine::Ref<platform::CharacterHealth> Character_Health;
    engine::Ref<engine::SceneObject> PickUPButton;
    engine::Ref<DispersePlayer> _Disperse;

private:
    engine::Ref<engine::SceneObject> TempObject;
    float TempHealth = 0.0f;
    bool Revive = false;

public:
    engine::Ref<engine::SceneObject> FinalCutScene;
    engine::Ref<engine::SceneObject> FadePanel;
    bool Complete = false;
    bool Fail = false;
    engine::Ref<engine::Text> Msg;
    engine::Ref<engine::AudioSource> SoundAudio;
    engine::Ref<engine::AudioSource> MusicAudio;
    engine::Ref<engine::AudioSource> PickUpSource;
    engine::Color LowColor;
    engine::Color MediumColor;
    engine::Color HighColor;
    std::vector<engine::Ref<engine::SceneObject>> BaseIndicators;
    // The running session; reads empty once its scene is gone.
    static inline engine::Ref<GameManager> instance;
    engine::Ref<engine::SceneObject> MapOverlay;
    // The base (1 to 3) whose zone the creature entered last; 0 before any.
    int32_t CurentBasenumber = 0;
    engine::Ref<engine::SceneObject> base1CutScene;
    engine::Ref<engine::SceneObject> base2CutScene;
    engine::Ref<engine::SceneObject> base3CutScene;
    engine::Ref<engine::SceneObject> healButton;
    engine::Ref<engine::SceneObject> base1Tree;
    engine::Ref<engine::SceneObject> base2Tree;
    engine::Ref<engine::SceneObject> base3Tree;
    // The complete panel's result lines; optional.
    engine::Ref<engine::Text> CompleteResult;

    // What this run comes to so far (the complete panel shows it at the end).
    LevelResult current_result() const;

private:
    engine::RoutineHandle printmsg;
    double started_at_ = 0.0;
    int deaths_ = 0;
    int revives_ = 0;

public:
    void visit(engine::FieldVisitor& v) override;
    static void methods(engine::MethodTable& m);

    void on_created() override;
    void on_first_frame() override;

    // [Flow] button handlers and the end states
    void GamePause();
    void GameResume();
    void GameReStart();
    void BackToMainMenu();
    // "show" opens the objective panel and freezes play; anything else closes it.
    void ShowObjectivePanel(const std::string& Name);
    // Engine quality level, plus the sky colour and fog start of tiers 0 to 3.
    void SetGameQulity(int number);
    void GameComplete();
    void GameFail();

    // [Bases]
    // Reports obj, which carries ObjTag, as destroyed: it stops counting and the base's label updates.
    void BasesDestroy(const std::string& ObjTag, engine::SceneObject* obj);
    // Starts the heal cutscene of the base entered last.
    void HealBase();
    // With all three bases destroyed, starts the final cutscene 4 s later.
    void CheckGameComplete();
    // Wakes the zone's base and prints the zone's message, replacing the previous zone message.
    void ShowMsg(const std::string& msg, const std::string& zone);

    // [Powers] each button passes itself and stays pressed-out until its meter is full again.
    // Shows the Zavel effect at once and refills its meter.
    void PlayZavelEffcet(engine::Button* name);
    // Rolls; the stomp effect appears at the marker 0.7 s later, then the meter refills.
    void PlayStompEffcet(engine::Button* name);

    // [Pickups]
    // Remembers the pickup in reach and what it gives.
    void FindHealth(engine::SceneObject* name, float health);
    // The pick-up button: collects the remembered pickup's health (the health component clamps it).
    void AddHealth();

    // [Death and revive]
    // The revive button: asks the ad manager for the rewarded ad that pays for the revive.
    void ReviveAds();
    // The watched ad's reward: the fail panel closes and the creature comes back a second later.
    void GameRevive();
    // A new creature in the old one's place, with everything that followed the old one re-pointed.
    void GameReviveFunctionality();

    // Meter of the two powers: one step per tick until it passes full.
    static constexpr float kMeterStep = 0.0009f;
    static constexpr double kMeterTick = 0.01;
    // The roll plays this long before the stomp lands.
    static constexpr double kStompDelay = 0.7;

private:
    int myRand(int i);
    void MusicStatus(bool check);
    void SoundStatus(bool check);
    void play_click();

    engine::Routine printMag(std::string Name);
    engine::Routine FinalCutSceneEnable();
    engine::Routine FillPower(engine::Ref<engine::Button> name);
    engine::Routine EffectSpwn(engine::Ref<engine::Button> name);
    // The creature's death, run when its health component reports 0: dissolve, fail panel, mode flip.
    engine::Routine death_sequence();
    void Changed();
    // The driver registered in the scene, else the one the session was given.
    DispersePlayer* disperse() const;

    // The base arrays are filled before the first frame; zone messages before then find no base.
    bool bases_found_ = false;
    // A revive was granted since the last GameFail; further rewards are ignored until the next one.
    bool revive_granted_ = false;
};

} // namespace game
