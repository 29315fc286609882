// Zumo_DeactivateByTime: the Zavel effect the creature carries. It hits whatever enters its volume and,
// each time it is shown, hides itself (or goes for good) `DeactivateTime` seconds after its next frame.
#pragma once

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "game/world/explod_object.h"

namespace engine {
class Collider;
}

namespace game {

class Zumo_DeactivateByTime : public engine::Component {
    BB_COMPONENT(Zumo_DeactivateByTime)
public:
    void visit(engine::FieldVisitor& v) override;
    static void methods(engine::MethodTable& m);
    void on_enabled() override;
    void on_frame() override;
    void on_trigger_enter(engine::Collider& other) override;

    // Removes the effect when `_Destroy` is set, else hides it for the next use of the power.
    void DeactivateThis();

    float DeactivateTime = 3.0f;
    bool _Destroy = false;
    // Shown and the hide not yet scheduled.
    bool canUpdateState = false;
    // The structure hit last.
    engine::Ref<ExplodObject> _ExplodObject;
};

} // namespace game
