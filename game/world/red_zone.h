// RedZone: the area of one enemy base. The creature entering it gets the zone's regeneration rate, the
// zone's message, the base's objects woken and, for a destroyed base not yet healed, the heal button;
// leaving it brings the map marker back and withdraws the heal button.
#pragma once

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"

#include <cstdint>
#include <string>

namespace engine {
class Collider;
}

namespace game {

// Sits on a trigger volume whose object is named "Zone1", "Zone2" or "Zone3" after its base.
class RedZone : public engine::Component {
    BB_COMPONENT(RedZone)
public:
    void visit(engine::FieldVisitor& v) override;
    void on_trigger_enter(engine::Collider& other) override;
    void on_trigger_leave(engine::Collider& other) override;

    // Printed when the creature enters.
    std::string msg;
    // Health per second given to the creature on entry; negative drains. It keeps the rate on leaving.
    float _Regeneration = 0.0f;
    // The base of this zone, 1 to 3.
    int32_t baseNumber = 0;
    // The zone's map marker, shown while the creature is outside.
    engine::Ref<engine::SceneObject> BaseIndicator;

private:
    // The creature is inside.
    bool isTriggered = false;
};

} // namespace game
