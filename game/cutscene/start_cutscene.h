// StartCutscene: the director of the intro, heal and final cutscenes: hides the player's objects, plays
// the intro or, once the level is complete, the shorter completion sequence, then hands control over.
#pragma once

#include "engine/components/components.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "engine/core/scene_object.h"
#include "game/cutscene/fading_mode.h"
#include "platform/dissolve/dissolve_effect.h"

#include <cstdint>
#include <string>
#include <vector>

namespace game {

class StartCutscene : public engine::Component {
    BB_COMPONENT(StartCutscene)
public:
    // The game's fading modes (game/cutscene/fading_mode.h).
    using FOM = game::FOM;

    // [Fields] in the order the editor lists them. The settings arrays are read per index by PlayAction.
    // Run by PlayAction; with isTovWork its object is shown during the intro.
    engine::Ref<platform::DissolveEffect> disperseScript;
    // The scene's main camera when left empty.
    engine::Ref<engine::Camera> mainCamera;
    // The settings index the completion sequence plays.
    int32_t count = 0;
    std::vector<float> executionInterval;
    // Each entry carries the particle system the run throws off its targets.
    std::vector<engine::Ref<engine::SceneObject>> effects;
    std::vector<float> maxPartilceMultiplier{1.0f};
    engine::Ref<engine::SceneObject> MyBaseTree;
    engine::Ref<engine::SceneObject> AirEffect;
    engine::Ref<engine::SceneObject> LeafEffect_1;
    engine::Ref<engine::SceneObject> LeafEffect_2;
    engine::Ref<engine::SceneObject> ButterflyEffect;
    engine::Ref<engine::SceneObject> GrassEffect;
    engine::Ref<engine::SceneObject> FirefliesEffect;
    std::vector<FOM> fadingMode{FOM::outInstantly};
    std::vector<float> fadingDelay;
    std::vector<float> fadingDuration;
    std::vector<float> outInDuration;
    // An empty entry keeps the effect's own materials.
    std::vector<std::string> materialSubstitute;
    std::vector<std::string> audioClip;
    engine::Ref<engine::SceneObject> Wave;
    engine::Ref<engine::SceneObject> Tree;
    engine::Ref<engine::SceneObject> FadePanel;
    // The creature; found by the tag "Player" when left empty.
    engine::Ref<engine::SceneObject> TpsPlayer;
    engine::Ref<engine::SceneObject> TpsCamera;
    engine::Ref<engine::SceneObject> TpsControl;
    // Seconds of the intro's second wait.
    float StartTime = 0.0f;
    engine::Ref<engine::AudioSource> MusicAudio;
    std::vector<engine::Ref<engine::SceneObject>> BaseIndicators;
    // The variant that hides its whole hierarchy at the end instead of removing itself, shows the
    // dissolve effect's object during the intro and plays no dissolve run on completion.
    bool isTovWork = false;

    void visit(engine::FieldVisitor& v) override;
    static void methods(engine::MethodTable& m);

    // Hides the creature, its camera and the controls.
    void on_created() override;
    // Music volume, the base indicators, then the sequence.
    void on_first_frame() override;

    // [Animation events] no code calls these; the cutscene's animation does, by name.
    // Shows AirEffect.
    void EnableAir();
    // Switches on AirEffect's animator, then shows both leaf effects.
    void EnableLeafEffect();
    // Switches on both leaf effects' animators, then shows ButterflyEffect.
    void EnableButterflyEffect();

    // True while the intro sequence waits between its steps.
    bool intro_running() const { return intro_next_ > 1 && intro_next_ <= 6; }
    // Runs the intro's remaining steps at once and in order: the same log lines, and the level starts
    // as a full intro leaves it. False (nothing done) when no intro is running.
    bool SkipIntro();

private:
    // Step 1..6 of the intro: its actions and log line; returns the wait that follows it.
    float IntroStep(int step);

    // The intro, or the completion sequence when the session's level is already complete as it starts.
    engine::Routine Action();
    // Configures disperseScript from entry i of the settings arrays and restarts its run.
    void PlayAction(int i);
    // fadingMode[i] onto the effect, value for value; a value that is no mode leaves the effect's.
    void FOMConvert(int i);
    // Logs which settings array lacks entry i; true when every one has it.
    bool has_settings(int i) const;
    void find_player();

    engine::RoutineHandle action_;
    // The intro step that runs next (2..6 while waiting), 0 when no intro is running.
    int intro_next_ = 0;
};

} // namespace game
