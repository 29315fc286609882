// The third-person camera: orbit from the mouse or touches off the UI, follow, and pull-in on the map.
#include "platform/character/third_person_camera.h"

#include "engine/core/engine.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/ui/ui_system.h"
#include "platform/character/character_motor.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace platform {

void ThirdPersonCamera::visit(engine::FieldVisitor& v) {
    v.field("target", target);
    v.field("distance", distance);
    v.field("height", height);
    v.field("yaw", yaw);
    v.field("pitch", pitch);
    v.field("minPitch", min_pitch);
    v.field("maxPitch", max_pitch);
    v.field("orbitSensitivity", orbit_sensitivity);
    v.field("orbitKey", orbit_key);
    v.field("followSharpness", follow_sharpness);
    v.field("collisionMask", collision_mask);
    v.field("collisionMargin", collision_margin);
    v.field("minDistance", min_distance);
}

engine::Vec3 ThirdPersonCamera::pivot() const {
    if (!target) {
        return object()->position();
    }
    return target->object()->position() + engine::Vec3(0.0f, height, 0.0f);
}

engine::Vec3 ThirdPersonCamera::desired_position() const {
    const float y = glm::radians(yaw);
    const float p = glm::radians(pitch);
    // Behind the pivot along the view direction (forward is +z at yaw 0).
    const engine::Vec3 view{std::sin(y) * std::cos(p), -std::sin(p), std::cos(y) * std::cos(p)};
    return pivot() - view * distance;
}

void ThirdPersonCamera::orbit_from_input() {
    const engine::Input& in = engine().input();
    engine::Vec2 delta{0.0f};
    if (!orbit_key.empty() && in.key(orbit_key)) {
        delta += engine::Vec2(in.axis("Mouse X"), in.axis("Mouse Y"));
    }
    // Touches that started off the UI orbit; the mouse (pointer 0) orbits only with the orbit key.
    auto* ui = engine().find_system<engine::UiSystem>();
    std::unordered_map<int, engine::Vec2> seen;
    for (const auto& p : in.pointers()) {
        if (p.id == 0 || !p.down || (ui && ui->pointer_on_ui(p.id))) {
            continue;
        }
        auto it = touches_.find(p.id);
        if (it != touches_.end()) {
            // Screen y grows downward: dragging up tilts the view up.
            delta += engine::Vec2(p.position.x - it->second.x, it->second.y - p.position.y);
        }
        seen[p.id] = p.position;
    }
    touches_ = std::move(seen);
    yaw += delta.x * orbit_sensitivity;
    pitch = std::clamp(pitch - delta.y * orbit_sensitivity, min_pitch, max_pitch);
}

float ThirdPersonCamera::clear_distance(const engine::Vec3& from, const engine::Vec3& to) const {
    auto* physics = engine().find_system<engine::PhysicsWorld>();
    const engine::Vec3 span = to - from;
    const float full = glm::length(span);
    if (!physics || full < 1e-4f) {
        return full;
    }
    std::vector<engine::RaycastHit> hits;
    physics->raycast_all(from, span / full, full, hits, static_cast<uint32_t>(collision_mask));
    engine::SceneObject* body = target ? target->object() : nullptr;
    for (const auto& hit : hits) {
        // The target's own body and parts do not block the view of it.
        bool own = false;
        for (engine::SceneObject* o = hit.collider->object(); o && body; o = o->parent()) {
            own = own || o == body;
        }
        if (!own) {
            return std::max(hit.distance - collision_margin, std::min(min_distance, full));
        }
    }
    return full;
}

void ThirdPersonCamera::on_late_frame() {
    if (!target) {
        return;
    }
    orbit_from_input();
    const engine::Vec3 center = pivot();
    const engine::Vec3 wanted = desired_position();
    const float dt = engine().time().delta;
    engine::Vec3 pos = wanted;
    if (placed_ && follow_sharpness > 0.0f) {
        const float k = 1.0f - std::exp(-follow_sharpness * dt);
        pos = glm::mix(object()->position(), wanted, k);
    }
    // The map pulls the camera in at once; only following is smoothed.
    const engine::Vec3 offset = pos - center;
    const float len = glm::length(offset);
    if (len > 1e-4f) {
        const float clear = clear_distance(center, pos);
        if (clear < len) {
            pos = center + offset * (clear / len);
        }
    }
    object()->set_position(pos);
    object()->look_at(center);
    placed_ = true;
}

} // namespace platform
