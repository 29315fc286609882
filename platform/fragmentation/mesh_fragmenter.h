// Mesh fragmentation: the one scene-wide component that breaks an object into flying fragments. The
// object is hidden at once and removed at the end of the frame; its fragments are pooled physics
// bodies drawn through pooled renderers, and they fade out by the dissolve cut-off before they go.
#pragma once

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/types.h"
#include "engine/physics/physics_world.h"

#include <vector>

namespace platform {

class MeshFragmenter : public engine::Component {
    BB_COMPONENT(MeshFragmenter)
public:
    // The fragmenter of `engine`'s scene: the one created last and not yet removed, or nullptr.
    static MeshFragmenter* instance(engine::Engine& engine);

    void visit(engine::FieldVisitor& v) override;
    void on_created() override;
    void on_removed() override;
    void on_late_frame() override;

    // Breaks `obj` apart: throws fragments filling its bounds in its colour, hides it now and (with
    // `remove_exploded`) removes it at the end of the frame. Nothing is called back.
    void explode(engine::SceneObject& obj);
    // Fragments flying or lying about now.
    size_t live_fragments() const { return live_; }

    // Fragments per axis of an exploded object's bounds (so n x n x n pieces).
    int pieces_per_axis = 3;
    // Outward speed of the pieces, and the extra upward kick, in units per second.
    float burst_speed = 6.0f;
    float lift_speed = 4.0f;
    // Random spin, in radians per second at most.
    float spin = 6.0f;
    // Seconds a fragment lasts; it fades over the last `fade_time` of them.
    float fragment_lifetime = 4.0f;
    float fade_time = 1.0f;
    // Mass of a whole exploded object, shared by its pieces.
    float mass = 10.0f;
    // At most this many fragments at once; the oldest make way for new ones.
    int max_fragments = 600;
    // Remove the exploded object at the end of the frame (off: it is only hidden).
    bool remove_exploded = true;

private:
    struct Visual {
        engine::Ref<engine::SceneObject> object;
        engine::FragmentHandle handle;
        uint64_t order = 0;
        bool in_use = false;
    };

    Visual& take_visual();
    void sync(Visual& v, const engine::FragmentState& s);
    void retire(Visual& v);

    std::vector<Visual> visuals_;
    uint64_t next_order_ = 0;
    size_t live_ = 0;
};

} // namespace platform
