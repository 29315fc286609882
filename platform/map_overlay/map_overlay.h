// The on-screen map overlay: a minimap in a screen corner with the creature's marker and the base
// markers, following whichever transform it was last sent through "PlayerTransformMethod".
#pragma once

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/types.h"

#include <vector>

namespace engine {
class RectTransform;
}

namespace platform {

// Sits on the minimap's rectangle; markers are its children, anchored at its centre.
class MapOverlay : public engine::Component {
    BB_COMPONENT(MapOverlay)
public:
    void visit(engine::FieldVisitor& v) override;
    void on_first_frame() override;
    void on_late_frame() override;

    static void methods(engine::MethodTable& m);

    // The message the session sends after a revive: from now on the overlay tracks `transform`.
    void PlayerTransformMethod(engine::SceneObject* transform);

    // Where a world position lands on the map, in the map rectangle's own units (origin at its centre).
    engine::Vec2 map_position(const engine::Vec3& world) const;
    // Heading of the tracked transform in degrees (0 = +z, clockwise seen from above), for the marker art.
    float player_heading() const { return heading_; }

    // The transform the creature's marker follows; the object tagged "Player" when left unset.
    engine::Ref<engine::SceneObject> player;
    engine::Ref<engine::RectTransform> player_marker;
    // World objects shown on the map (the bases) and their markers, pairwise.
    std::vector<engine::Ref<engine::SceneObject>> marker_targets;
    std::vector<engine::Ref<engine::RectTransform>> markers;
    // The part of the world (x, z) the map shows.
    engine::Vec2 world_min{-200.0f, -200.0f};
    engine::Vec2 world_max{200.0f, 200.0f};

private:
    void place(engine::RectTransform& marker, const engine::Vec3& world) const;

    float heading_ = 0.0f;
};

} // namespace platform
