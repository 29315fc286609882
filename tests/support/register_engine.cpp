// The engine layer's harness: the engine's component classes.
#include "test_world.h"

#include "engine/components/registration.h"
#include "engine/core/component.h"
#include "engine/physics/registration.h"
#include "engine/ui/registration.h"

namespace testing_support {

void register_layer_components(engine::ComponentRegistry& registry) {
    engine::register_state_components(registry);
    engine::register_physics_components(registry);
    engine::register_ui_components(registry);
}

} // namespace testing_support
