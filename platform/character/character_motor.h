// The character framework's motor: walks and turns a character from the input axes or the touch
// joystick (or from an AI's wish), starts melee attacks and rolls, and carries the death operation.
#pragma once

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/types.h"

namespace engine {
class Animator;
class CharacterController;
} // namespace engine

namespace platform {

class MeleeAttack;
class TouchJoystick;

class CharacterMotor : public engine::Component {
    BB_COMPONENT(CharacterMotor)
public:
    void visit(engine::FieldVisitor& v) override;
    void on_created() override;
    void on_first_frame() override;
    void on_frame() override;

    static void methods(engine::MethodTable& m);

    // Starts a melee attack unless one is running or the character is dead.
    void Attack();
    // Fires the "Roll" animation trigger.
    void Roll();
    // The death operation: the character stops for good and its animator plays "Die".
    void die();
    bool is_dead() const { return dead_; }

    // For characters without player input: the direction to walk this frame (x right, y forward, in
    // the frame the motor moves in), length up to 1. Cleared after each frame.
    void set_move_wish(engine::Vec2 wish) { wish_ = wish; }
    // Turns toward a world direction at the turn speed (AI aiming); true once facing it within 1 degree.
    bool turn_toward(const engine::Vec3& direction, float dt);
    // The walk input used in the last frame, length 0..1.
    engine::Vec2 last_input() const { return last_input_; }

    // Units per second at full input.
    float walk_speed = 8.0f;
    // Degrees per second the character turns toward where it walks.
    float turn_speed = 540.0f;
    // Downward acceleration while not grounded (only with a capsule mover).
    float gravity = 20.0f;
    // Read "Horizontal"/"Vertical" and the joystick (the player); off for AI-driven characters.
    bool read_input = true;
    // Walk relative to the main camera's view (third person); off: relative to the world axes.
    bool camera_relative = true;
    engine::Ref<TouchJoystick> joystick;
    engine::Ref<MeleeAttack> melee;
    // The character's animator; the first one on the object or below it when unset.
    engine::Ref<engine::Animator> animator;

private:
    engine::Vec2 read_walk_input() const;
    void find_parts();

    engine::Vec2 wish_{0.0f};
    engine::Vec2 last_input_{0.0f};
    float fall_speed_ = 0.0f;
    bool dead_ = false;
};

} // namespace platform
