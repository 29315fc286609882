// PlayEffect: starts a particle effect, and those below it, as soon as its object is created.
#pragma once

#include "engine/components/components.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace game {

class PlayEffect : public engine::Component {
    BB_COMPONENT(PlayEffect)
public:
    void visit(engine::FieldVisitor& v) override;
    void on_created() override;

    engine::Ref<engine::ParticleSystem> thisEffect;
};

} // namespace game
