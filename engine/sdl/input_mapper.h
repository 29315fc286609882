// SDL events to the engine's input: key names, the mouse as pointer 0, touches as further pointers,
// gamepads to the stick and to named buttons. Pure event handling, so tests feed it synthetic events.
#pragma once

#include "engine/core/input.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

union SDL_Event;

namespace engine::sdl {

// The editor's name for an SDL key code ("w", "space", "left shift", "f11", "[4]"), or "" for a key
// the game has no name for.
std::string key_name(int32_t sdl_keycode);

// The names a gamepad button stands for: "joystick button N" (the player's bindings give them their
// actions), the d-pad the arrow keys.
// Start and B also act as pause and Back through their own names.
std::vector<std::string> gamepad_button_names(int sdl_button);

class InputMapper {
public:
    // "Mouse X" and "Mouse Y" per pixel of motion, as the editor's default axis sensitivity has it.
    static constexpr float kMouseAxisScale = Input::kMouseAxisPerPixel;

    // Window coordinates times `pixel_scale` give drawable pixels, the UI's coordinates; touches
    // arrive normalised and are scaled by the drawable size.
    void set_screen(Vec2 pixel_scale, Vec2 drawable_size);

    // At the start of each frame, before its events: touch pointers lifted last frame go away
    // (they stay one frame with down == false so the UI sees the release).
    void begin_frame(Input& input);
    // Applies one event; events that are not input are ignored.
    void handle(const SDL_Event& event, Input& input);
    // Forgets held keys, pointers and sticks without reporting releases (the engine clears its
    // own input when focus goes).
    void reset();

    size_t gamepads_seen() const { return pads_.size(); }

private:
    // Who holds a key: the keyboard, the mouse, or a gamepad by its instance id.
    static constexpr int64_t kKeyboard = -1;
    static constexpr int64_t kMouse = -2;
    // A phone's back button, which stands for Escape.
    static constexpr int64_t kBackButton = -3;

    void hold(Input& input, const std::string& name, int64_t source, bool down);
    void release_source(Input& input, int64_t source);
    void update_stick(Input& input);
    // A finger is named by its touch device and its id on that device.
    using Finger = std::pair<int64_t, int64_t>;
    int touch_pointer(Finger finger, bool create);

    Vec2 pixel_scale_{1.0f};
    Vec2 drawable_{1.0f};
    std::map<std::string, std::set<int64_t>> holders_;
    std::map<int64_t, Vec2> pads_;
    std::map<int64_t, Vec2> look_pads_;
    std::map<Finger, int> fingers_;
    std::vector<int> lifted_;
    bool mouse_down_ = false;
};

} // namespace engine::sdl
