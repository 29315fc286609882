// Registers the mesh fragmenter under their scene-file names.
#pragma once

namespace engine {
class ComponentRegistry;
}

namespace platform {

void register_fragmentation_components(engine::ComponentRegistry& registry);

} // namespace platform
