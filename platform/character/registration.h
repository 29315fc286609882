// Registers the character framework's components under their scene-file names.
#pragma once

namespace engine {
class ComponentRegistry;
}

namespace platform {

void register_character_components(engine::ComponentRegistry& registry);

} // namespace platform
