// The one list of this library's component classes scene files may name.
#include "engine/components/registration.h"

#include "engine/components/components.h"

namespace engine {

void register_state_components(ComponentRegistry& registry) {
    registry.add<Animator>();
    registry.add<AudioListener>();
    registry.add<AudioSource>();
    registry.add<Camera>();
    registry.add<MeshHolder>();
    registry.add<ParticleSystem>();
    registry.add<Renderer>();
}

} // namespace engine
