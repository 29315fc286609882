// The character framework's third-person camera: orbits a target motor, follows it, and pulls in
// when the map stands between the target and the camera.
#pragma once

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/types.h"
#include "engine/physics/physics_world.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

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
    // Degrees per pixel of mouse or touch movement, times the player's sensitivity.
    float orbit_sensitivity = 0.25f;
    // Degrees per second of the right stick pushed all the way, times the player's sensitivity.
    float stick_orbit_speed = 120.0f;
    // The player's settings, read from the store each frame (beside the window's keys): a float factor
    // (1 by default) and an int, non-zero to turn the vertical orbit over.
    static constexpr const char* kSensitivityKey = "CameraSensitivity";
    static constexpr const char* kInvertYKey = "CameraInvertY";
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

    // Shakes the view for `seconds` of game time, `amplitude` metres at first and dying away (a stomp
    // landing); a stronger or longer shake already running is kept.
    void shake(float amplitude, float seconds);
    // How far the view is shaken off its rest this frame (metres).
    float shake_offset() const { return glm::length(shake_now_); }

private:
    void orbit_from_input();
    float clear_distance(const engine::Vec3& from, const engine::Vec3& to) const;

    bool placed_ = false;
    // Where the camera rests, unshaken: following smooths from here.
    engine::Vec3 rest_{0.0f};
    float shake_amplitude_ = 0.0f;
    float shake_time_ = 0.0f;
    float shake_left_ = 0.0f;
    engine::Vec3 shake_now_{0.0f};
    // Last seen positions of touches that orbit (by pointer id).
    std::unordered_map<int, engine::Vec2> touches_;
    // The view ray's hits, kept so a frame allocates nothing.
    mutable std::vector<engine::RaycastHit> hits_;
};

} // namespace platform
