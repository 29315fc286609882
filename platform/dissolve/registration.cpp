// The one list of this library's component classes scene files may name.
#include "platform/dissolve/registration.h"

#include "platform/dissolve/dissolve_effect.h"

namespace platform {

void register_dissolve_components(engine::ComponentRegistry& registry) {
    registry.add<DissolveEffect>();
}

} // namespace platform
