// The desktop controllers' shared frame start.
#include "game/desktop/desktop_controls.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/physics/character_controller.h"

#include <string>

namespace game {

// Handles the cursor key before looking for the mover, so L still works on an object that has
// none. The lookup runs again on each call, and the caller owns `reported`, so it must keep that
// flag between frames or the error line would repeat.
engine::CharacterController* begin_desktop_frame(engine::Component& controller, const char* who,
                                                 bool& reported) {
    engine::Input& in = controller.engine().input();
    if (in.key_down("l")) {
        in.set_cursor_lock(engine::CursorLock::None);
    }
    auto* mover = controller.get_component<engine::CharacterController>();
    if (!mover && !reported) {
        engine::log_error(std::string(who) + ": " + controller.describe() +
                          " needs a CharacterController on its object");
        reported = true;
    }
    return mover;
}

} // namespace game
