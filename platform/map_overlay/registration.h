// Registers the map overlay under their scene-file names.
#pragma once

namespace engine {
class ComponentRegistry;
}

namespace platform {

void register_map_overlay_components(engine::ComponentRegistry& registry);

} // namespace platform
