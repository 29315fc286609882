// Zumo_DeactivateByTime: the Zavel effect's timer and hit rule.
#include "game/world/zumo_deactivate_by_time.h"

#include "engine/core/engine.h"
#include "engine/physics/collider.h"
#include "game/world/power_hit.h"

namespace game {

// Enabling the component arms a flag, and the next frame consumes it to schedule DeactivateThis,
// so one showing starts one timer. Trigger entries go to apply_power_hit independently of that
// timer.
void Zumo_DeactivateByTime::visit(engine::FieldVisitor& v) {
    v.field("DeactivateTime", DeactivateTime);
    v.field("_Destroy", _Destroy);
}

void Zumo_DeactivateByTime::methods(engine::MethodTable& m) {
    m.add("DeactivateThis", &Zumo_DeactivateByTime::DeactivateThis);
}

void Zumo_DeactivateByTime::on_enabled() {
    canUpdateState = true;
}

void Zumo_DeactivateByTime::on_frame() {
    if (!canUpdateState) {
        return;
    }
    // Lowered before scheduling; left raised, it would queue another DeactivateThis on every frame
    // until the effect was hidden.
    canUpdateState = false;
    invoke("DeactivateThis", DeactivateTime);
}

void Zumo_DeactivateByTime::DeactivateThis() {
    if (_Destroy) {
        engine().remove(object());
    } else {
        object()->set_active(false);
    }
}

void Zumo_DeactivateByTime::on_trigger_enter(engine::Collider& other) {
    apply_power_hit(other, _ExplodObject);
}

} // namespace game
