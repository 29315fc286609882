// The platform layer's harness: the engine's and the platform stand-ins' component classes.
#include "test_world.h"

#include "engine/components/registration.h"
#include "engine/core/component.h"
#include "engine/physics/registration.h"
#include "engine/ui/registration.h"
#include "platform/character/registration.h"
#include "platform/dissolve/registration.h"
#include "platform/fragmentation/registration.h"
#include "platform/map_overlay/registration.h"
#include "platform/touch/registration.h"

namespace testing_support {

// Adds the engine's state, physics and UI components to the given registry, then the platform's
// character, dissolve, fragmentation, map overlay and touch ones. TestWorld's constructor calls it
// before a test creates any object. The engine and game harnesses define the same function, so a
// test program links just one of the three.
void register_layer_components(engine::ComponentRegistry& registry) {
    engine::register_state_components(registry);
    engine::register_physics_components(registry);
    engine::register_ui_components(registry);
    platform::register_character_components(registry);
    platform::register_dissolve_components(registry);
    platform::register_fragmentation_components(registry);
    platform::register_map_overlay_components(registry);
    platform::register_touch_components(registry);
}

} // namespace testing_support
