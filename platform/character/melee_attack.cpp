// The melee component: attack phases on game time, the scanning volume, and the game's hit hook.
#include "platform/character/melee_attack.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/physics/collider.h"
#include "platform/character/character_health.h"
#include "platform/character/character_hooks.h"
#include "platform/character/character_motor.h"
#include "platform/character/sound_player.h"

namespace platform {

// Runs a melee attack as a small clocked state machine. begin_attack resets the clock, on_frame
// opens and closes the scan as the elapsed time passes the limits, and contacts count only while
// scanning_ is set. The collider and the wave effect are switched together with that flag. The
// scan steps can also be called by name through the method table, so they keep the flags
// consistent themselves.
void MeleeAttack::visit(engine::FieldVisitor& v) {
    v.field("Damage", Damage);
    v.field("Wave", Wave);
    v.field("Explod_Object", Explod_Object);
    v.field("scanStart", scan_start);
    v.field("scanEnd", scan_end);
    v.field("attackDuration", attack_duration);
    v.field("owner", owner);
    v.field("collider", collider);
    v.field("swingClip", swing_clip);
    v.field("hitClip", hit_clip);
}

void MeleeAttack::methods(engine::MethodTable& m) {
    m.add("BeginAttack", &MeleeAttack::begin_attack);
    m.add("BeginScan", &MeleeAttack::begin_scan);
    m.add("EndScan", &MeleeAttack::end_scan);
}

void MeleeAttack::on_created() {
    if (!owner) {
        engine::SceneObject* o = object();
        // The search starts at this object itself and stops at the first motor or at the root.
        while (o->parent() && !o->get_component<CharacterMotor>()) {
            o = o->parent();
        }
        owner = o;
    }
    if (!collider) {
        collider = get_component<engine::Collider>();
    }
    // The volume only exists while an attack scans.
    set_volume(false);
}

engine::SceneObject* MeleeAttack::attacker() const {
    return owner ? owner.get() : object();
}

void MeleeAttack::set_volume(bool on) {
    if (collider) {
        collider->set_enabled(on);
    }
}

void MeleeAttack::show_wave(bool on) {
    if (Wave) {
        Wave->set_active(on);
    }
}

void MeleeAttack::play(const std::string& clip) {
    if (!clip.empty()) {
        SoundPlayer::play_on(*attacker(), clip);
    }
}

void MeleeAttack::begin_attack() {
    set_volume(false);
    show_wave(false);
    scanning_ = false;
    scanned_ = false;
    attacking_ = true;
    elapsed_ = 0.0f;
    play(swing_clip);
}

void MeleeAttack::begin_scan() {
    if (scanning_) {
        return;
    }
    scanning_ = true;
    // Stays set after the scan ends, so the timer cannot reopen it: at 0.6 s, with a scan from
    // 0.25 to 0.55, elapsed_ is still past scan_start.
    scanned_ = true;
    set_volume(true);
    show_wave(true);
}

void MeleeAttack::end_scan() {
    set_volume(false);
    show_wave(false);
    scanning_ = false;
}

void MeleeAttack::cancel() {
    // Checked apart from attacking_ because a scan can be started by name without an attack.
    if (scanning_) {
        end_scan();
    }
    attacking_ = false;
}

void MeleeAttack::on_disabled() {
    cancel();
}

void MeleeAttack::on_frame() {
    if (!attacking_) {
        return;
    }
    elapsed_ += engine().time().delta;
    if (!scanned_ && elapsed_ >= scan_start) {
        begin_scan();
    }
    if (scanning_ && elapsed_ >= scan_end) {
        end_scan();
    }
    // Waits for both limits. With a duration of 0.5 and a scan_end of 0.7, stopping at 0.5 would
    // end the updates before the scan was closed.
    if (elapsed_ >= attack_duration && elapsed_ >= scan_end) {
        attacking_ = false;
    }
}

void MeleeAttack::on_trigger_enter(engine::Collider& other) {
    if (!scanning_) {
        engine::log("Returning from attack: _isScanning : false");
        return;
    }
    engine::SceneObject* target = other.object();
    if (!target) {
        return;
    }
    // The attacker's own body (and its parts) never counts as a hit.
    for (engine::SceneObject* o = target; o; o = o->parent()) {
        if (o == attacker()) {
            return;
        }
    }
    auto& hooks = character_hooks(engine());
    if (hooks.melee_structure_hit) {
        // A null result means no structure was hit and leaves the last one remembered. Either way
        // the character check below still runs.
        if (engine::Component* structure = hooks.melee_structure_hit(*target, Damage)) {
            Explod_Object = structure;
        }
    }
    // The framework's own handling: characters take the same damage.
    if (auto* health = target->get_component<CharacterHealth>(); health && health->alive()) {
        health->deal_damage(Damage);
        play(hit_clip);
    }
}

} // namespace platform
