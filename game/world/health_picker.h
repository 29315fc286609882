// HealthPicker: a collectable health pickup. Every 2 s it lights its highlight while the creature is
// within `Distance`; touching it hands its health to the session and shows the pick-up button.
#pragma once

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "engine/core/scene_object.h"

namespace engine {
class Collider;
}

namespace game {

class HealthPicker : public engine::Component {
    BB_COMPONENT(HealthPicker)
public:
    // Seconds of game time between distance checks.
    static constexpr double kPollInterval = 2.0;

    void visit(engine::FieldVisitor& v) override;
    void on_first_frame() override;
    void on_trigger_enter(engine::Collider& other) override;
    void on_trigger_leave(engine::Collider& other) override;

    // The polling sequence: a check now, then one every 2 s while the pickup is active.
    engine::Routine GetDistance();
    // One check: the highlight is on while the creature is closer than `Distance`.
    void _GetDistance();

    // The creature whose distance is measured; the revive re-points the registered pickup's.
    engine::Ref<engine::SceneObject> TpsPlayer;
    // The highlight effect.
    engine::Ref<engine::SceneObject> particle;
    // Health the pickup gives.
    float Health = 0.0f;
    // Radius of the highlight, in world units.
    float Distance = 0.0f;
    // The pickup registered last; reads empty once it is gone.
    static inline engine::Ref<HealthPicker> instance;
};

} // namespace game
