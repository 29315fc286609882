// The character framework's melee component: an attack runs a wind-up, a scan during which its trigger
// volume hits what enters it, and a recovery. The game's additions: the `Wave` effect shown exactly
// while scanning, and structures entering the scan taking `Damage` through the structure hook.
#pragma once

#include "engine/core/component.h"
#include "engine/core/ref.h"

#include <string>

namespace engine {
class Collider;
}

namespace platform {

// Sits on the attack volume's object (a trigger collider), usually a child of the attacking character.
class MeleeAttack : public engine::Component {
    BB_COMPONENT(MeleeAttack)
public:
    void visit(engine::FieldVisitor& v) override;
    void on_created() override;
    void on_frame() override;
    void on_disabled() override;
    void on_trigger_enter(engine::Collider& other) override;

    static void methods(engine::MethodTable& m);

    // Starts an attack: collider off and `Wave` hidden until the scan begins `scan_start` seconds later.
    void begin_attack();
    // Begins the scan (once per attack): collider on, `Wave` shown.
    void begin_scan();
    // Ends the scan: collider off, `Wave` hidden.
    void end_scan();
    // Stops the attack at once (death, disabling).
    void cancel();
    bool attacking() const { return attacking_; }
    bool scanning() const { return scanning_; }
    // The character the attack belongs to: its contacts are ignored.
    engine::SceneObject* attacker() const;

    // Damage dealt to each structure and character the scan touches.
    float Damage = 50.0f;
    // The effect object shown while the attack scans.
    engine::Ref<engine::SceneObject> Wave;
    // The structure the melee hit last.
    engine::Ref<engine::Component> Explod_Object;

    // Attack timing in seconds from its start.
    float scan_start = 0.25f;
    float scan_end = 0.55f;
    float attack_duration = 0.8f;
    // The attacking character; the nearest ancestor with a motor (else the root) when unset.
    engine::Ref<engine::SceneObject> owner;
    // The attack volume; the first collider on this object when unset.
    engine::Ref<engine::Collider> collider;
    // Sounds played through the attacker's sound player (empty: none).
    std::string swing_clip;
    std::string hit_clip;

private:
    void set_volume(bool on);
    void show_wave(bool on);
    void play(const std::string& clip);

    bool attacking_ = false;
    bool scanning_ = false;
    bool scanned_ = false;
    float elapsed_ = 0.0f;
};

} // namespace platform
