// Registers the dissolve effect under their scene-file names.
#pragma once

namespace engine {
class ComponentRegistry;
}

namespace platform {

void register_dissolve_components(engine::ComponentRegistry& registry);

} // namespace platform
