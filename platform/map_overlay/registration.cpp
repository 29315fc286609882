// The one list of this library's component classes scene files may name.
#include "platform/map_overlay/registration.h"

#include "platform/map_overlay/map_overlay.h"

namespace platform {

void register_map_overlay_components(engine::ComponentRegistry& registry) {
    registry.add<MapOverlay>();
}

} // namespace platform
