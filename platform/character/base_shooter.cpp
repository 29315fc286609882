// Base shooters: find the creature, turn to it within range, shoot through its health component.
#include "platform/character/base_shooter.h"

#include "engine/components/components.h"
#include "engine/core/engine.h"
#include "platform/character/character_health.h"
#include "platform/character/sound_player.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// Makes a character turn toward a target and damage it at intervals. Each frame on_frame() runs
// down the timers, gets the target from find_target(), checks life and range, then lets aim() turn
// the aiming part. A shot needs the aim within tolerance and the cooldown at 0; its damage goes
// straight to the target's CharacterHealth, with no projectile in between.
float yaw_of(const engine::Vec3& d) {
    return glm::degrees(std::atan2(d.x, d.z));
}

// Maps an angle into -180..180 so turns take the short way: 350 gives fmod(530, 360) = 170, then
// -10. fmod keeps its input's sign, hence the 360 added to negative results.
float wrap_degrees(float a) {
    a = std::fmod(a + 180.0f, 360.0f);
    if (a < 0.0f) {
        a += 360.0f;
    }
    return a - 180.0f;
}

// How often a shooter without a target looks for the creature again (it may have been re-created).
constexpr float kSearchInterval = 0.5f;

} // namespace

void BaseShooter::visit(engine::FieldVisitor& v) {
    v.field("target", target);
    v.field("range", range);
    v.field("damage", damage);
    v.field("fireInterval", fire_interval);
    v.field("turnSpeed", turn_speed);
    v.field("aimTolerance", aim_tolerance);
    v.field("turret", turret);
    v.field("muzzle", muzzle);
    v.field("shotClip", shot_clip);
}

engine::SceneObject* BaseShooter::find_target() {
    if (target) {
        return target.get();
    }
    if (search_timer_ > 0.0f) {
        return nullptr;
    }
    // The wait starts whether or not the search succeeds, so a scene without a match is not
    // searched every frame.
    search_timer_ = kSearchInterval;
    target = engine().find_first_with_tag("Player");
    return target.get();
}

bool BaseShooter::aim(engine::SceneObject& aimer, const engine::Vec3& to_target, float dt) const {
    const float delta = wrap_degrees(yaw_of(to_target) - yaw_of(aimer.forward()));
    const float max_step = std::max(turn_speed, 0.0f) * dt;
    const float step = std::clamp(delta, -max_step, max_step);
    if (step != 0.0f) {
        aimer.rotate_yaw(step);
    }
    // Judges the angle left after this frame's turn: at 120 degrees per second and dt 0.1, a delta
    // of 20 turns 12 and leaves 8, within a tolerance of 10.
    return std::abs(delta - step) <= aim_tolerance;
}

void BaseShooter::on_frame() {
    const float dt = engine().time().delta;
    cooldown_ = std::max(0.0f, cooldown_ - dt);
    search_timer_ = std::max(0.0f, search_timer_ - dt);
    engaging_ = false;

    // A shooter without a health component counts as alive.
    if (auto* own = get_component<CharacterHealth>(); own && !own->alive()) {
        return;
    }
    engine::SceneObject* prey = find_target();
    if (!prey || !prey->active_in_scene()) {
        return;
    }
    auto* prey_health = prey->get_component<CharacterHealth>();
    if (!prey_health || !prey_health->alive()) {
        return;
    }
    engine::SceneObject& aimer = turret ? *turret : *object();
    engine::Vec3 to_target = prey->position() - aimer.position();
    // Range is measured on the ground; height differences do not count.
    to_target.y = 0.0f;
    if (glm::length(to_target) > range) {
        return;
    }
    engaging_ = true;
    const bool on_aim = aim(aimer, to_target, dt);
    if (!on_aim || cooldown_ > 0.0f) {
        return;
    }
    cooldown_ = fire_interval;
    ++shots_;
    if (muzzle) {
        muzzle->play();
    }
    if (!shot_clip.empty()) {
        SoundPlayer::play_on(*object(), shot_clip);
    }
    prey_health->deal_damage(damage);
}

} // namespace platform
