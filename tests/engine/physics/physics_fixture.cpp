// Registers the physics tests' journaling component.
#include "physics_fixture.h"

namespace physics_tests {
BB_REGISTER_COMPONENT(TriggerLog)
}
