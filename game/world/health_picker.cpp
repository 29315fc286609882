// HealthPicker: registration, distance polling and the pick-up offer.
#include "game/world/health_picker.h"

#include "engine/physics/collider.h"
#include "game/session/game_manager.h"

#include <glm/geometric.hpp>

namespace game {

void HealthPicker::visit(engine::FieldVisitor& v) {
    v.field("TpsPlayer", TpsPlayer);
    v.field("particle", particle, engine::Need::Required);
    v.field("Health", Health);
    v.field("Distance", Distance);
}

// Each pickup overwrites `instance` here, so the one whose first frame ran last is the registered
// one.
void HealthPicker::on_first_frame() {
    instance = this;
    start_routine(GetDistance());
}

// Checking before waiting sets the highlight at once instead of one interval late.
engine::Routine HealthPicker::GetDistance() {
    for (;;) {
        _GetDistance();
        co_await engine::wait(kPollInterval);
    }
}

// With no creature to measure, the highlight keeps its last state rather than going out.
void HealthPicker::_GetDistance() {
    engine::SceneObject* creature = TpsPlayer.get();
    if (!creature) {
        return;
    }
    // Height counts too, and the comparison is strict: with `Distance` 5, a creature 3 units away
    // and 4 up measures exactly 5, so the highlight is off.
    const float d = glm::distance(object()->position(), creature->position());
    set_active(particle, d < Distance);
}

void HealthPicker::on_trigger_enter(engine::Collider& other) {
    engine::SceneObject* obj = other.object();
    if (!obj || !obj->compare_tag("Player")) {
        return;
    }
    // Without a session nothing is offered: both the remembered pickup and the button live there.
    if (GameManager* session = GameManager::instance.get()) {
        // The pickup touched last is the one the button collects.
        session->FindHealth(object(), Health);
        set_active(session->PickUPButton, true);
    }
}

void HealthPicker::on_trigger_leave(engine::Collider& other) {
    engine::SceneObject* obj = other.object();
    if (!obj || !obj->compare_tag("Player")) {
        return;
    }
    // The session keeps the remembered pickup; only the button goes.
    if (GameManager* session = GameManager::instance.get()) {
        set_active(session->PickUPButton, false);
    }
}

} // namespace game
