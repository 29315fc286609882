// The one list of this library's component classes scene files may name.
#include "platform/character/registration.h"

#include "platform/character/base_shooter.h"
#include "platform/character/character_health.h"
#include "platform/character/character_motor.h"
#include "platform/character/health_bar.h"
#include "platform/character/melee_attack.h"
#include "platform/character/sound_player.h"
#include "platform/character/third_person_camera.h"

namespace platform {

// Adds the component types to the caller's registry, which must happen before a scene naming them
// is loaded. The entries are in alphabetical order; a new component needs its header and an add
// line here.
void register_character_components(engine::ComponentRegistry& registry) {
    registry.add<BaseShooter>();
    registry.add<CharacterHealth>();
    registry.add<CharacterMotor>();
    registry.add<HealthBar>();
    registry.add<MeleeAttack>();
    registry.add<SoundPlayer>();
    registry.add<ThirdPersonCamera>();
}

} // namespace platform
