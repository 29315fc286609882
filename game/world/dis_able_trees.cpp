// DisAbleTrees: switches its object off before its first frame.
#include "game/world/dis_able_trees.h"

#include "engine/core/scene_object.h"

namespace game {

void DisAbleTrees::on_first_frame() {
    object()->set_active(false);
}

} // namespace game
