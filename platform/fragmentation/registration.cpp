// The one list of this library's component classes scene files may name.
#include "platform/fragmentation/registration.h"

#include "platform/fragmentation/mesh_fragmenter.h"

namespace platform {

void register_fragmentation_components(engine::ComponentRegistry& registry) {
    registry.add<MeshFragmenter>();
}

} // namespace platform
