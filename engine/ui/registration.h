// Registers the retained UI's components under their scene-file names.
#pragma once

namespace engine {

class ComponentRegistry;

void register_ui_components(ComponentRegistry& registry);

} // namespace engine
