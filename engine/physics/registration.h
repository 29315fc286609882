// Registers the physics components: colliders, the capsule mover, rigid bodies under their scene-file names.
#pragma once

namespace engine {

class ComponentRegistry;

void register_physics_components(ComponentRegistry& registry);

} // namespace engine
