// The one list of this library's component classes scene files may name.
#include "engine/physics/registration.h"

#include "engine/physics/character_controller.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"

namespace engine {

void register_physics_components(ComponentRegistry& registry) {
    registry.add<BoxCollider>();
    registry.add<CapsuleCollider>();
    registry.add<CharacterController>();
    registry.add<RigidBody>();
    registry.add<SphereCollider>();
}

} // namespace engine
