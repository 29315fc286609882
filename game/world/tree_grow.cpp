// TreeGrow: the delayed swap from growth object to tree.
#include "game/world/tree_grow.h"

#include "engine/core/engine.h"

namespace game {

void TreeGrow::visit(engine::FieldVisitor& v) {
    v.field("Tree", Tree);
}

void TreeGrow::methods(engine::MethodTable& m) {
    m.add("Replace", &TreeGrow::Replace);
}

void TreeGrow::on_first_frame() {
    invoke("Replace", kGrowTime);
}

void TreeGrow::Replace() {
    engine::SceneObject* tree = Tree.get();
    if (!tree) {
        return;
    }
    tree->set_active(true);
    engine().remove(object());
}

} // namespace game
