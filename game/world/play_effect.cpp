// PlayEffect: plays its effect once, at creation.
#include "game/world/play_effect.h"

namespace game {

void PlayEffect::visit(engine::FieldVisitor& v) {
    v.field("thisEffect", thisEffect, engine::Need::Required);
}

void PlayEffect::on_created() {
    if (engine::ParticleSystem* effect = thisEffect.get()) {
        effect->play(true);
    }
}

} // namespace game
