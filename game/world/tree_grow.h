// TreeGrow: the growth object a destroyed structure plants; after ten seconds it gives way to the tree.
#pragma once

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"

namespace game {

class TreeGrow : public engine::Component {
    BB_COMPONENT(TreeGrow)
public:
    // Seconds of game time from the growth object's first frame to the tree.
    static constexpr float kGrowTime = 10.0f;

    void visit(engine::FieldVisitor& v) override;
    static void methods(engine::MethodTable& m);
    void on_first_frame() override;

    // Shows `Tree` and removes this growth object; without a tree the growth object stays.
    void Replace();

    // The tree to reveal; set by the structure that planted this growth object.
    engine::Ref<engine::SceneObject> Tree;
};

} // namespace game
