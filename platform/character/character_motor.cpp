// The motor: input to a camera-relative walk with turning, the capsule mover, attacks, rolls, death.
#include "platform/character/character_motor.h"

#include "engine/components/components.h"
#include "engine/core/engine.h"
#include "engine/physics/character_controller.h"
#include "platform/character/melee_attack.h"
#include "platform/touch/touch_joystick.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// Turns input into walking and passes attacks, rolls and death on to the animator and melee part.
// Each frame on_frame() adds wish_ to the input it reads, limits the sum, maps it onto camera or
// world axes, then turns and moves the object. Attack(), Roll() and die() act outside that path
// and call find_parts() before using a part. Once die() sets dead_, nothing here clears it, and
// walking, attacks and rolls stay off.
engine::Vec2 clamp_length(engine::Vec2 v) {
    const float len = glm::length(v);
    return len > 1.0f ? v / len : v;
}

// Yaw in degrees of a direction on the ground (0 = +z, growing toward +x).
float yaw_of(const engine::Vec3& d) {
    return glm::degrees(std::atan2(d.x, d.z));
}

// Brings a yaw difference into -180..180 so the turn goes the short way: from 170 to -170 the raw
// -340 becomes 20.
float wrap_degrees(float a) {
    a = std::fmod(a + 180.0f, 360.0f);
    if (a < 0.0f) {
        a += 360.0f;
    }
    return a - 180.0f;
}

} // namespace

void CharacterMotor::visit(engine::FieldVisitor& v) {
    v.field("walkSpeed", walk_speed);
    v.field("turnSpeed", turn_speed);
    v.field("gravity", gravity);
    v.field("readInput", read_input);
    v.field("cameraRelative", camera_relative);
    v.field("joystick", joystick);
    v.field("melee", melee);
    v.field("animator", animator);
}

void CharacterMotor::methods(engine::MethodTable& m) {
    m.add("Attack", &CharacterMotor::Attack);
    m.add("Roll", &CharacterMotor::Roll);
}

void CharacterMotor::on_created() {
    find_parts();
}

// Looks again for parts attached since creation; references already set are kept.
void CharacterMotor::on_first_frame() {
    find_parts();
}

void CharacterMotor::find_parts() {
    // Parts added after the motor (built in code rather than loaded) are found on first use.
    if (!animator) {
        animator = object()->get_component_in_children<engine::Animator>(true);
    }
    if (!melee) {
        melee = object()->get_component_in_children<MeleeAttack>(true);
    }
}

engine::Vec2 CharacterMotor::read_walk_input() const {
    const engine::Input& in = engine().input();
    engine::Vec2 v{in.axis("Horizontal"), in.axis("Vertical")};
    if (joystick) {
        v += joystick->value();
    }
    return v;
}

bool CharacterMotor::turn_toward(const engine::Vec3& direction, float dt) {
    const engine::Vec3 flat{direction.x, 0.0f, direction.z};
    // A direction with no ground part has no yaw, so it counts as already faced.
    if (glm::length(flat) < 1e-5f) {
        return true;
    }
    const float delta = wrap_degrees(yaw_of(flat) - yaw_of(object()->forward()));
    const float max_step = std::max(turn_speed, 0.0f) * dt;
    const float step = std::clamp(delta, -max_step, max_step);
    if (step != 0.0f) {
        object()->rotate_yaw(step);
    }
    // Tests what is left after this step: a delta of 30 with max_step 12 leaves 18 and gives
    // false.
    return std::abs(delta - step) < 1.0f;
}

void CharacterMotor::on_frame() {
    const float dt = engine().time().delta;
    engine::Vec2 input = wish_;
    // A wish lasts one frame. Clearing it before the dead check means none stays stored on a dead
    // character.
    wish_ = engine::Vec2(0.0f);
    if (dead_) {
        last_input_ = engine::Vec2(0.0f);
        return;
    }
    if (read_input) {
        input += read_walk_input();
    }
    // Limited after summing, so keys plus joystick cannot exceed full speed: (1, 1) becomes about
    // (0.71, 0.71), while (0.3, 0) stays a slow walk.
    input = clamp_length(input);
    last_input_ = input;

    engine::Vec3 forward{0.0f, 0.0f, 1.0f};
    engine::Vec3 right{1.0f, 0.0f, 0.0f};
    engine::Camera* cam = camera_relative ? engine::Camera::main(engine()) : nullptr;
    // A camera on this very object would turn with it and keep shifting the walk direction, so the
    // world axes are used instead.
    if (cam && cam->object() != object()) {
        const engine::Vec3 f = cam->object()->forward();
        const engine::Vec3 flat{f.x, 0.0f, f.z};
        // Looking straight down gives no ground direction; keep the world axes then.
        if (glm::length(flat) > 1e-3f) {
            // Normalized so that the camera's pitch does not slow the walk.
            forward = glm::normalize(flat);
            right = engine::Vec3{forward.z, 0.0f, -forward.x};
        }
    }
    const engine::Vec3 walk = right * input.x + forward * input.y;
    if (glm::length(walk) > 1e-4f) {
        // The result is ignored: the character moves in the input direction at once while its
        // facing catches up.
        turn_toward(walk, dt);
    }
    const engine::Vec3 velocity = walk * walk_speed;

    if (auto* mover = get_component<engine::CharacterController>(); mover && mover->is_active_and_enabled()) {
        // A small constant push keeps a walking character on the ground down slopes.
        fall_speed_ = mover->is_grounded() ? 1.0f : fall_speed_ + gravity * dt;
        // fall_speed_ is positive downward, hence the minus. Leaving the ground at 1 with gravity
        // 20 and dt 0.1, it becomes 3.
        mover->move((velocity + engine::Vec3(0.0f, -fall_speed_, 0.0f)) * dt);
    } else {
        object()->translate(velocity * dt);
    }
    if (animator) {
        animator->set_float("Speed", glm::length(input));
    }
}

void CharacterMotor::Attack() {
    find_parts();
    // A call during a running attack is dropped, so it neither restarts the attack nor sets the
    // trigger again.
    if (dead_ || (melee && melee->attacking())) {
        return;
    }
    if (animator) {
        animator->set_trigger("Attack");
    }
    if (melee) {
        melee->begin_attack();
    }
}

void CharacterMotor::Roll() {
    if (dead_) {
        return;
    }
    find_parts();
    if (animator) {
        animator->set_trigger("Roll");
    }
}

void CharacterMotor::die() {
    if (dead_) {
        return;
    }
    // Set first, so an Attack() or Roll() made during the calls below does nothing.
    dead_ = true;
    find_parts();
    if (melee) {
        melee->cancel();
    }
    if (animator) {
        animator->set_bool("Dead", true);
        animator->set_trigger("Die");
    }
}

} // namespace platform
