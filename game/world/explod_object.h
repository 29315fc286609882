// ExplodObject: a breakable structure. It keeps its health, shows a floating bar after each hit it
// survives, and when the health runs out breaks apart with the structures placed below it, plants
// growing trees, lights its fire and reports a base structure to the session.
#pragma once

#include "engine/components/components.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/ui/image.h"

#include <string>
#include <vector>

namespace game {

class ExplodObject : public engine::Component {
    BB_COMPONENT(ExplodObject)
public:
    // Seconds the bar stays up after the last hit the structure survived.
    static constexpr float kBarTime = 4.0f;

    void visit(engine::FieldVisitor& v) override;
    static void methods(engine::MethodTable& m);
    void on_created() override;
    void on_first_frame() override;

    // One hit of `damage`: shows the bar while the structure stands, destroys it at 0 or below.
    void TPSApplyDamage(float damage);

    // [Fields] in the order the designers know them.
    // Current health; hits may take it below 0.
    float Health = 50.0f;
    // Tree templates planted on destruction; entry i grows at marker i of TreePostion.
    std::vector<engine::Ref<engine::SceneObject>> Trees;
    // Markers holding the final tree of each spot, hidden and detached when the trees are planted.
    std::vector<engine::Ref<engine::SceneObject>> TreePostion;
    // Fire effect, off until the structure is destroyed.
    engine::Ref<engine::SceneObject> Fire;
    // This structure and the structures of its hierarchy as they stood at the first frame, this one
    // first; empty when the structure had no children.
    std::vector<engine::Ref<ExplodObject>> ChildExplodObject;
    engine::Ref<engine::MeshHolder> Mesh_Filter;
    // The mesh the holder had at creation, given back before the structure is broken apart.
    std::string _mesh;
    // The floating bar and its fill.
    engine::Ref<engine::SceneObject> healthCanvas;
    engine::Ref<engine::Image> healthImage;
    // Health at creation: a full bar.
    float initialHealth = 0.0f;

private:
    // Hides the bar; also the delayed call "DisableHealth".
    void DisableHealth();
    // Breaks this structure apart and reports it when it belongs to a base.
    void Demolish();
    void show_bar();
    void plant_trees();
};

} // namespace game
