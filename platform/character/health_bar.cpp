// The health bar: reads the target's health component each frame into the fill and the readout.
#include "platform/character/health_bar.h"

#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "platform/character/character_health.h"

#include <cmath>
#include <string>

namespace platform {

// Publishes the bar in a per-scene slot when it is created, then each late frame pulls the
// target's health into the fill and the number. The bar polls and is never notified, so a
// re-pointed target shows at the next late frame. Fill and label are each optional.
HealthBar* HealthBar::instance(engine::Engine& engine) {
    const auto* slot = engine.find_system<engine::SceneInstance<HealthBar>>();
    return slot ? slot->instance.get() : nullptr;
}

void HealthBar::visit(engine::FieldVisitor& v) {
    v.field("target", target);
    v.field("fill", fill);
    v.field("label", label);
}

void HealthBar::on_created() {
    engine().system<engine::SceneInstance<HealthBar>>().instance = this;
    if (!fill) {
        fill = get_component<engine::Image>();
    }
}

void HealthBar::on_removed() {
    auto& slot = engine().system<engine::SceneInstance<HealthBar>>();
    // A bar created later may already hold the slot; clearing it unconditionally would unregister
    // that one.
    if (slot.instance.get() == this) {
        slot.instance = nullptr;
    }
}

void HealthBar::on_late_frame() {
    if (!target) {
        return;
    }
    auto* health = target->get_component<CharacterHealth>();
    if (!health) {
        return;
    }
    if (fill) {
        fill->set_fill_amount(health->fraction());
    }
    if (label) {
        // Rounds up, so 0.4 health reads 1 and positive health never shows as 0.
        label->text = std::to_string(static_cast<int>(std::ceil(health->health)));
    }
}

} // namespace platform
