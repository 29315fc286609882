// DispersePlayer: the game's driver of the dissolve effect on the creature: copies the chosen settings
// onto the effect it points at, prepares the targets for the mode, restarts the run.
#pragma once

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "game/cutscene/fading_mode.h"
#include "platform/dissolve/dissolve_effect.h"

#include <cstdint>
#include <string>

namespace game {

class DispersePlayer : public engine::Component {
    BB_COMPONENT(DispersePlayer)
public:
    // The game's fading modes (game/cutscene/fading_mode.h).
    using FOM = game::FOM;

    // The effect to drive; the session re-points it at the new creature's effect on revive.
    engine::Ref<platform::DissolveEffect> disperseScript;
    float executionInterval = 0.0f;
    // Carries the particle system the effect throws off its targets.
    engine::Ref<engine::SceneObject> effects;
    float maxPartilceMultiplier = 1.0f;
    FOM fadingMode = FOM::outInstantly;
    float fadingDelay = 0.0f;
    float fadingDuration = 1.0f;
    float outInDuration = 2.0f;
    // Shown on a target while it fades; empty keeps the effect's own.
    std::string materialSubstitute;
    std::string audioClip;
    // Set by the editor or an animation: the next frame runs the effect once.
    bool Go = false;

    // The scene's driver, set before its first frame; reads empty once its scene is gone.
    static inline engine::Ref<DispersePlayer> instance;

    void visit(engine::FieldVisitor& v) override;
    static void methods(engine::MethodTable& m);

    void on_first_frame() override;
    void on_frame() override;

    // Configures disperseScript from these settings and restarts its run.
    void PlayAction();
    // outInstantly becomes inByCutoff, anything else outInstantly: runs alternate vanish and appear.
    void ChangeMode();

private:
    void FOMConvert();
};

} // namespace game
