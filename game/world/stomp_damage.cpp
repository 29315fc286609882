// StompDamage: life time, sound volumes and the hit rule of a stomp effect copy.
#include "game/world/stomp_damage.h"

#include "engine/components/components.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/physics/collider.h"
#include "game/profile/pref_keys.h"
#include "game/world/power_hit.h"

#include <string>

namespace game {

// On its first frame the effect schedules its own removal and then gives its sounds the stored
// volume, while every trigger entry goes to apply_power_hit together with the _ExplodObject
// reference. The removal is scheduled first and does not depend on the sounds being found.
void StompDamage::visit(engine::FieldVisitor& v) {
    v.field("DisableEffectTime", DisableEffectTime);
}

void StompDamage::methods(engine::MethodTable& m) {
    m.add("DestroyStompEffect", &StompDamage::DestroyStompEffect);
}

void StompDamage::on_first_frame() {
    DestroyStompEffect();
    set_sound_volumes();
}

void StompDamage::DestroyStompEffect() {
    engine().remove(object(), DisableEffectTime);
}

void StompDamage::set_sound_volumes() {
    const auto volume = static_cast<float>(pref::read_int(engine().prefs(), pref::MusicVolume));
    // A missing group is not an early exit: each holder then stays null and the message lists all
    // five sounds, "0, 1, 2, 3, 4".
    engine::SceneObject* group = object()->child(kSoundGroupIndex);
    std::string missing;
    for (size_t k = 0; k < kSoundCount; ++k) {
        engine::SceneObject* holder = group ? group->child(k) : nullptr;
        auto* source = holder ? holder->get_component<engine::AudioSource>() : nullptr;
        if (!source) {
            // Gaps are gathered into one message while the remaining sounds still get their
            // volume; if 1 and 4 lack a source, the text ends in "1, 4".
            missing += (missing.empty() ? "" : ", ") + std::to_string(k);
            continue;
        }
        source->volume = volume;
    }
    if (!missing.empty()) {
        // The layout is the template's; a broken one is said once and the stomp still hits.
        engine::log_error(describe() + ": " + object()->path() + ": child " +
                          std::to_string(kSoundGroupIndex) + " has no AudioSource on sound " + missing);
    }
}

void StompDamage::on_trigger_enter(engine::Collider& other) {
    apply_power_hit(other, _ExplodObject);
}

} // namespace game
