// The one list of this library's component classes scene files may name.
#include "platform/touch/registration.h"

#include "platform/touch/sprite_animator.h"
#include "platform/touch/touch_button.h"
#include "platform/touch/touch_joystick.h"

namespace platform {

void register_touch_components(engine::ComponentRegistry& registry) {
    registry.add<ButtonSpriteAnimator>();
    registry.add<JoystickSpriteAnimator>();
    registry.add<TouchButton>();
    registry.add<TouchJoystick>();
}

} // namespace platform
