// EndStartCutscene: the hand-over at the end of a cutscene played by the scene's own animation, which
// calls GameplayObjects when it is done.
#pragma once

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "engine/core/scene_object.h"

namespace game {

class EndStartCutscene : public engine::Component {
    BB_COMPONENT(EndStartCutscene)
public:
    engine::Ref<engine::SceneObject> TpsPlayer;
    engine::Ref<engine::SceneObject> TpsControl;

    void visit(engine::FieldVisitor& v) override;
    static void methods(engine::MethodTable& m);

    // Hides the creature and the session's base indicators while the animation plays.
    void on_first_frame() override;

    // The animation's last event: the fade panel now, play one second later.
    void GameplayObjects();

private:
    engine::Routine EnCutsceneMethod();
};

} // namespace game
