// The low-health warning: reads the creature's health each frame and pulses the vignette on real time,
// so it keeps beating behind a pause too.
#include "game/world/low_health_warning.h"

#include "engine/core/engine.h"
#include "platform/character/character_health.h"

#include <cmath>

namespace game {

void LowHealthWarning::visit(engine::FieldVisitor& v) {
    v.field("vignette", vignette);
    v.field("target", target);
}

void LowHealthWarning::on_created() {
    if (!vignette) {
        vignette = engine::Ref<engine::Image>(get_component<engine::Image>());
    }
    if (engine::Image* img = vignette.get()) {
        peak_alpha_ = img->color.a;
        img->color.a = 0.0f;
    }
}

engine::SceneObject* LowHealthWarning::find_target() {
    engine::SceneObject* t = target.get();
    if (t && t->active_in_scene()) {
        return t;
    }
    // A revive makes a new creature: look it up again.
    engine().find_with_tag("Player", found_);
    for (engine::SceneObject* o : found_) {
        if (o->active_in_scene() && o->get_component<platform::CharacterHealth>()) {
            target = engine::Ref<engine::SceneObject>(o);
            return o;
        }
    }
    return nullptr;
}

void LowHealthWarning::on_frame() {
    engine::Image* img = vignette.get();
    if (!img) {
        return;
    }
    engine::SceneObject* t = find_target();
    const auto* health = t ? t->get_component<platform::CharacterHealth>() : nullptr;
    const bool low = health && health->alive() && health->fraction() < kThreshold;
    if (!low) {
        showing_ = false;
        phase_ = 0.0;
        img->color.a = 0.0f;
        return;
    }
    // Starts at full strength, so the moment it shows is plain.
    showing_ = true;
    phase_ += engine().time().unscaled_delta * kRate;
    const float beat = 0.5f + 0.5f * static_cast<float>(std::cos(phase_ * 2.0 * 3.14159265358979));
    img->color.a = peak_alpha_ * (0.5f + 0.5f * beat);
}

} // namespace game
