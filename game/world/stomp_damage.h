// StompDamage: the damage of one stomp effect copy. It hits whatever enters its volume, plays its five
// sounds at the music volume setting and removes its copy after `DisableEffectTime` seconds.
#pragma once

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "game/world/explod_object.h"

namespace engine {
class Collider;
}

namespace game {

class StompDamage : public engine::Component {
    BB_COMPONENT(StompDamage)
public:
    // The effect's sounds sit on the first five children of its fourth child.
    static constexpr size_t kSoundGroupIndex = 3;
    static constexpr size_t kSoundCount = 5;

    void visit(engine::FieldVisitor& v) override;
    static void methods(engine::MethodTable& m);
    void on_first_frame() override;
    void on_trigger_enter(engine::Collider& other) override;

    // Removes the effect's object `DisableEffectTime` seconds from now.
    void DestroyStompEffect();

    // The structure hit last.
    engine::Ref<ExplodObject> _ExplodObject;
    // Seconds the copy lives.
    float DisableEffectTime = 5.0f;

private:
    void set_sound_volumes();
};

} // namespace game
