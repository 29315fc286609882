// The character framework's third-person camera: orbits a target motor, follows it, and pulls in
// when the map stands between the target and the camera.
#pragma once

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/types.h"

#include <cstdint>
#include <string>
#include <unordered_map>

namespace platform {

class CharacterMotor;

class ThirdPersonCamera : public engine::Component {
    BB_COMPONENT(ThirdPersonCamera)
public:
    void visit(engine::FieldVisitor& v) override;
    void on_late_frame() override;

    // Where the camera wants to be this frame, before the map pulls it in.
    engine::Vec3 desired_position() const;
    // The point it looks at: the target raised by `height`.
    engine::Vec3 pivot() const;

    // The character it follows; re-pointed when the creature is re-created.
    engine::Ref<CharacterMotor> target;
    float distance = 12.0f;
    float height = 3.0f;
    // Orbit angles in degrees: yaw about the vertical, pitch down from the horizon.
    float yaw = 0.0f;
    float pitch = 20.0f;
    float min_pitch = -10.0f;
    float max_pitch = 70.0f;
    // Degrees per unit of mouse or touch movement.
    float orbit_sensitivity = 0.25f;
    // The mouse orbits while the player's "CameraOrbit" binding (the right button by default) or this
    // extra key is held.
    std::string orbit_key;
    // How fast the camera catches up with where it wants to be (per second; 0: at once).
    float follow_sharpness = 10.0f;
    // Layers the map blocks the view with.
    int collision_mask = -1;
    // Space kept between the camera and what it pulls in front of.
    float collision_margin = 0.3f;
    float min_distance = 1.0f;

private:
    void orbit_from_input();
    float clear_distance(const engine::Vec3& from, const engine::Vec3& to) const;

    bool placed_ = false;
    // Last seen positions of touches that orbit (by pointer id).
    std::unordered_map<int, engine::Vec2> touches_;
};

} // namespace platform
