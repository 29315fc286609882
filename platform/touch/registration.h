// Registers the touch-control kit's components under their scene-file names.
#pragma once

namespace engine {
class ComponentRegistry;
}

namespace platform {

void register_touch_components(engine::ComponentRegistry& registry);

} // namespace platform
