// Registers the state components (sound, animation, particles, drawing, camera, listener) under their
// scene-file names.
#pragma once

namespace engine {

class ComponentRegistry;

void register_state_components(ComponentRegistry& registry);

} // namespace engine
