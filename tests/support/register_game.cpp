// The game layer's harness: every component class the game's scenes name.
#include "test_world.h"

#include "engine/core/component.h"
#include "game/registration.h"

namespace testing_support {

void register_layer_components(engine::ComponentRegistry& registry) {
    game::register_all_components(registry);
}

} // namespace testing_support
