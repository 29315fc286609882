// The character framework's health component: health, maximum, regeneration, and deal-damage with the
// game's two hooks (base characters report their first hit; the creature's death sequence).
#pragma once

#include "engine/core/component.h"

#include <string>

namespace platform {

class CharacterHealth : public engine::Component {
    BB_COMPONENT(CharacterHealth)
public:
    // Seconds between a base character's first hit and its removal.
    static constexpr float kBaseCharacterRemoveDelay = 4.0f;

    void visit(engine::FieldVisitor& v) override;
    void on_frame() override;

    // One hit. Does nothing at 0 health or while damage is not accepted. A base character reports
    // itself at its first hit and is removed 4 s later; reaching 0 kills the character.
    void deal_damage(float amount);
    // Health above 0.
    bool alive() const { return health > 0.0f; }
    // Health over maximum, 0..1 (0 when the maximum is not positive).
    float fraction() const;
    // The death sequence has been started for this character.
    bool death_started() const { return death_started_; }

    // Current health; others may add to it (pickups), the next frame brings it back into 0..maximum.
    float health = 100.0f;
    float max_health = 100.0f;
    // Health per second added every frame while alive; negative drains.
    float regeneration = 0.0f;
    bool accept_damage = true;
    // Clip the character's sound player plays on each hit (empty: none).
    std::string hit_clip;

private:
    void clamp_health();
    void on_zero_health();

    bool reported_ = false;
    bool death_started_ = false;
};

// True for the three base tags.
bool is_base_tag(const std::string& tag);

} // namespace platform
