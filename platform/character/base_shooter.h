// A base character that fights back (soldier, tank): turns to the creature when it comes within range
// and shoots it at a steady rate, so the creature can die in normal play.
#pragma once

#include "engine/core/component.h"
#include "engine/core/ref.h"

#include <string>

namespace engine {
class ParticleSystem;
}

namespace platform {

class BaseShooter : public engine::Component {
    BB_COMPONENT(BaseShooter)
public:
    void visit(engine::FieldVisitor& v) override;
    void on_frame() override;

    // The creature is alive, within range and this shooter is alive too.
    bool engaging() const { return engaging_; }
    int shots_fired() const { return shots_; }

    // What it shoots at; the object tagged "Player" when unset or removed.
    engine::Ref<engine::SceneObject> target;
    float range = 30.0f;
    // Damage per shot, dealt through the target's health component.
    float damage = 4.0f;
    // Seconds between shots.
    float fire_interval = 1.5f;
    // Degrees per second the aiming part turns.
    float turn_speed = 120.0f;
    // Shots go off once the aim is within this many degrees of the target.
    float aim_tolerance = 10.0f;
    // The part that turns to aim (a tank's turret); this object when unset.
    engine::Ref<engine::SceneObject> turret;
    // Muzzle flash played on each shot (optional).
    engine::Ref<engine::ParticleSystem> muzzle;
    // Played through this object's sound player on each shot (empty: none).
    std::string shot_clip;

private:
    engine::SceneObject* find_target();
    bool aim(engine::SceneObject& aimer, const engine::Vec3& to_target, float dt) const;

    float cooldown_ = 0.0f;
    float search_timer_ = 0.0f;
    bool engaging_ = false;
    int shots_ = 0;
};

} // namespace platform
