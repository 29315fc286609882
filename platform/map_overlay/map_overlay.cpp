// The map overlay: maps world x/z onto the minimap rectangle and keeps the markers there.
#include "platform/map_overlay/map_overlay.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/ui/rect_transform.h"

#include <algorithm>
#include <cmath>

namespace platform {

// Projects world x/z positions onto a rectangle and moves UI markers there each late frame.
// on_first_frame() fills an unset player by tag, and PlayerTransformMethod() can replace it at any
// time. on_late_frame() reads whichever is current, places its marker and the paired ones through
// map_position(), and stores the heading.
void MapOverlay::visit(engine::FieldVisitor& v) {
    v.field("player", player);
    v.field("playerMarker", player_marker);
    v.field("markerTargets", marker_targets);
    v.field("markers", markers);
    v.field("worldMin", world_min);
    v.field("worldMax", world_max);
}

void MapOverlay::methods(engine::MethodTable& m) {
    m.add("PlayerTransformMethod", &MapOverlay::PlayerTransformMethod);
}

void MapOverlay::on_first_frame() {
    if (!player) {
        player = engine().find_first_with_tag("Player");
    }
}

void MapOverlay::PlayerTransformMethod(engine::SceneObject* transform) {
    if (!transform) {
        engine::log_warning(describe() + ": PlayerTransformMethod needs a transform; keeping the old one");
        return;
    }
    player = transform;
}

engine::Vec2 MapOverlay::map_position(const engine::Vec3& world) const {
    auto* rect = get_component<engine::RectTransform>();
    // Without a rectangle the size is zero, so every position maps to the centre.
    const engine::Vec2 size = rect ? rect->rect_size() : engine::Vec2(0.0f);
    const engine::Vec2 span = world_max - world_min;
    engine::Vec2 t{0.5f};
    // An empty or reversed range keeps 0.5, the middle of that axis, and avoids dividing by zero.
    if (span.x > 0.0f) {
        t.x = (world.x - world_min.x) / span.x;
    }
    if (span.y > 0.0f) {
        t.y = (world.z - world_min.y) / span.y;
    }
    // What lies off the map stays pinned to its rim.
    t = glm::clamp(t, engine::Vec2(0.0f), engine::Vec2(1.0f));
    // With the default range and a 200 x 200 rectangle, world x 100, z -50 gives t (0.75, 0.375)
    // and lands at (50, -25).
    return (t - engine::Vec2(0.5f)) * size;
}

void MapOverlay::place(engine::RectTransform& marker, const engine::Vec3& world) const {
    marker.anchored_position = map_position(world);
}

void MapOverlay::on_late_frame() {
    if (player) {
        if (player_marker) {
            place(*player_marker, player->position());
        }
        const engine::Vec3 f = player->forward();
        // x comes first so that +z gives 0 and +x gives 90; -x gives -90.
        heading_ = glm::degrees(std::atan2(f.x, f.z));
    }
    // Entries without a partner in the other list are ignored.
    const size_t n = std::min(marker_targets.size(), markers.size());
    for (size_t i = 0; i < n; ++i) {
        if (marker_targets[i] && markers[i]) {
            place(*markers[i], marker_targets[i]->position());
        }
    }
}

} // namespace platform
