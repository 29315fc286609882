// The health component: per-frame regeneration and clamping, hits, and the game's two hooks.
#include "platform/character/character_health.h"

#include "engine/core/engine.h"
#include "platform/character/character_hooks.h"
#include "platform/character/character_motor.h"
#include "platform/character/sound_player.h"

#include <algorithm>

namespace platform {

// Keeps health within 0..max_health and turns its loss into hooks, sound, removal and death.
// Health drops here through negative regeneration in on_frame() or through deal_damage(), and both
// call on_zero_health() when it reaches 0. Within one hit the order is character_damaged,
// base_character_hit, then player_died.
bool is_base_tag(const std::string& tag) {
    return tag == "baseone" || tag == "basetwo" || tag == "basethree";
}

void CharacterHealth::visit(engine::FieldVisitor& v) {
    v.field("health", health);
    v.field("maxHealth", max_health);
    v.field("regeneration", regeneration);
    v.field("acceptDamage", accept_damage);
    v.field("hitClip", hit_clip);
}

float CharacterHealth::fraction() const {
    if (max_health <= 0.0f) {
        return 0.0f;
    }
    return std::clamp(health / max_health, 0.0f, 1.0f);
}

void CharacterHealth::clamp_health() {
    // A negative maximum counts as 0, because std::clamp needs its low bound not to exceed the
    // high one.
    health = std::clamp(health, 0.0f, std::max(max_health, 0.0f));
}

void CharacterHealth::on_frame() {
    // Regeneration applies only above 0, so it cannot bring back a dead character.
    if (alive()) {
        health += regeneration * engine().time().delta;
        clamp_health();
        // A draining zone can empty the creature too; it must die rather than walk on at 0.
        if (health <= 0.0f) {
            on_zero_health();
        }
    } else {
        clamp_health();
    }
}

void CharacterHealth::deal_damage(float amount) {
    if (!alive() || !accept_damage) {
        return;
    }
    // Damage never heals.
    const float before = health;
    health -= std::max(amount, 0.0f);
    clamp_health();
    engine::SceneObject& self = *object();
    // The hook gets the health really lost, not the amount asked for: 25 against 10 health reports
    // 10.
    if (health < before) {
        if (auto& hooks = character_hooks(engine()); hooks.character_damaged) {
            hooks.character_damaged(*this, before - health);
        }
    }
    if (!hit_clip.empty()) {
        SoundPlayer::play_on(self, hit_clip);
    }
    const std::string tag = self.tag();
    // reported_ is set before the hook runs, so further hits neither report again nor schedule
    // another removal.
    if (is_base_tag(tag) && !reported_) {
        // The first hit counts for the base, whether or not it kills.
        reported_ = true;
        auto& hooks = character_hooks(engine());
        if (hooks.base_character_hit) {
            hooks.base_character_hit(tag, self);
        }
        engine().remove(&self, kBaseCharacterRemoveDelay);
    }
    if (health <= 0.0f) {
        on_zero_health();
    }
}

void CharacterHealth::on_zero_health() {
    auto* motor = get_component<CharacterMotor>();
    if (motor && !motor->is_dead()) {
        motor->die();
    }
    // Any character with a motor dies above, but only the one tagged "Player" goes on to the hook,
    // and only once.
    if (death_started_ || !motor || !object()->compare_tag("Player")) {
        return;
    }
    death_started_ = true;
    auto& hooks = character_hooks(engine());
    if (hooks.player_died) {
        hooks.player_died(*this);
    }
}

} // namespace platform
