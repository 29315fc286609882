// What the two desktop movement controllers share at the start of each frame.
#pragma once

namespace engine {
class CharacterController;
class Component;
} // namespace engine

namespace game {

// L releases the cursor; returns the mover on `controller`'s object, or nullptr with one error line
// (the first time, tracked in `reported`) naming `who` when there is none.
engine::CharacterController* begin_desktop_frame(engine::Component& controller, const char* who,
                                                 bool& reported);

} // namespace game
