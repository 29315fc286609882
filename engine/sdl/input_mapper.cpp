// Input mapping from SDL events; keys are named by key code, the way the editor's names follow the
// keyboard layout.
#include "engine/sdl/input_mapper.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace engine::sdl {

// Returns an empty string for a key without a name, which handle takes as a sign to ignore the
// key.
std::string key_name(int32_t code) {
    // SDL's codes for letters and digits are their ASCII values, so the code itself is the
    // character.
    if ((code >= SDLK_a && code <= SDLK_z) || (code >= SDLK_0 && code <= SDLK_9)) {
        return std::string(1, static_cast<char>(code));
    }
    if (code >= SDLK_F1 && code <= SDLK_F12) {
        return "f" + std::to_string(code - SDLK_F1 + 1);
    }
    // SDL's codes for F13 and up do not follow on from F12, so they need a range and an offset of
    // their own.
    if (code >= SDLK_F13 && code <= SDLK_F15) {
        return "f" + std::to_string(code - SDLK_F13 + 13);
    }
    // Keypad digits are bracketed to keep them apart from the main row: keypad 5 is "[5]", the
    // other one "5". Keypad 0 comes after 9 in SDL's numbering and is handled in the switch.
    if (code >= SDLK_KP_1 && code <= SDLK_KP_9) {
        return "[" + std::to_string(code - SDLK_KP_1 + 1) + "]";
    }
    switch (code) {
    case SDLK_SPACE:
        return "space";
    case SDLK_RETURN:
        return "return";
    case SDLK_ESCAPE:
        return "escape";
    case SDLK_BACKSPACE:
        return "backspace";
    case SDLK_TAB:
        return "tab";
    case SDLK_DELETE:
        return "delete";
    case SDLK_INSERT:
        return "insert";
    case SDLK_HOME:
        return "home";
    case SDLK_END:
        return "end";
    case SDLK_PAGEUP:
        return "page up";
    case SDLK_PAGEDOWN:
        return "page down";
    case SDLK_UP:
        return "up";
    case SDLK_DOWN:
        return "down";
    case SDLK_LEFT:
        return "left";
    case SDLK_RIGHT:
        return "right";
    case SDLK_LSHIFT:
        return "left shift";
    case SDLK_RSHIFT:
        return "right shift";
    case SDLK_LCTRL:
        return "left ctrl";
    case SDLK_RCTRL:
        return "right ctrl";
    case SDLK_LALT:
        return "left alt";
    case SDLK_RALT:
        return "right alt";
    case SDLK_LGUI:
        return "left cmd";
    case SDLK_RGUI:
        return "right cmd";
    case SDLK_CAPSLOCK:
        return "caps lock";
    case SDLK_MINUS:
        return "-";
    case SDLK_EQUALS:
        return "=";
    case SDLK_LEFTBRACKET:
        return "[";
    case SDLK_RIGHTBRACKET:
        return "]";
    case SDLK_BACKSLASH:
        return "\\";
    case SDLK_SEMICOLON:
        return ";";
    case SDLK_QUOTE:
        return "'";
    case SDLK_COMMA:
        return ",";
    case SDLK_PERIOD:
        return ".";
    case SDLK_SLASH:
        return "/";
    case SDLK_BACKQUOTE:
        return "`";
    case SDLK_KP_0:
        return "[0]";
    case SDLK_KP_PERIOD:
        return "[.]";
    case SDLK_KP_DIVIDE:
        return "[/]";
    case SDLK_KP_MULTIPLY:
        return "[*]";
    case SDLK_KP_MINUS:
        return "[-]";
    case SDLK_KP_PLUS:
        return "[+]";
    case SDLK_KP_ENTER:
        return "enter";
    case SDLK_KP_EQUALS:
        return "equals";
    default:
        return {};
    }
}

// A button can stand for several names, and handle holds or releases each of them. Pad A therefore
// also acts as the space key, and the d-pad acts purely as the arrow keys. Unlisted buttons give
// an empty list and do nothing.
std::vector<std::string> gamepad_button_names(int button) {
    // Numbered as the desktop's common pad layout numbers them, so "joystick button 0" is A.
    switch (button) {
    case SDL_CONTROLLER_BUTTON_A:
        return {"joystick button 0", "space"};
    case SDL_CONTROLLER_BUTTON_B:
        return {"joystick button 1", "e"};
    case SDL_CONTROLLER_BUTTON_X:
        return {"joystick button 2", "j"};
    case SDL_CONTROLLER_BUTTON_Y:
        return {"joystick button 3", "q"};
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
        return {"joystick button 4"};
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
        return {"joystick button 5"};
    case SDL_CONTROLLER_BUTTON_BACK:
        return {"joystick button 6"};
    case SDL_CONTROLLER_BUTTON_START:
        return {"joystick button 7"};
    case SDL_CONTROLLER_BUTTON_LEFTSTICK:
        return {"joystick button 8"};
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK:
        return {"joystick button 9"};
    case SDL_CONTROLLER_BUTTON_GUIDE:
        return {"joystick button 10"};
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
        return {"up"};
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
        return {"down"};
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
        return {"left"};
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
        return {"right"};
    default:
        return {};
    }
}

// Mouse events are multiplied by pixel_scale and touch events by drawable_size, so both kinds of
// pointer end up in the same pixel coordinates.
void InputMapper::set_screen(Vec2 pixel_scale, Vec2 drawable_size) {
    pixel_scale_ = pixel_scale;
    drawable_ = drawable_size;
}

// Input hears only about the first press and the last release. If the keyboard presses space, pad
// A joins in and the keyboard lets go, set_key has been called once; it is called again when the
// pad lets go too. Sources are kept as a set, so a second press from the same source changes
// nothing, nor does a release from one that was not holding.
void InputMapper::hold(Input& input, const std::string& name, int64_t source, bool down) {
    // A key name can be held by several devices at once (space and pad A); it is released only when
    // the last of them lets go.
    auto& who = holders_[name];
    bool was_held = !who.empty();
    if (down) {
        who.insert(source);
    } else {
        who.erase(source);
    }
    if (was_held != !who.empty()) {
        input.set_key(name, !who.empty());
    }
}

void InputMapper::release_source(Input& input, int64_t source) {
    // The names are gathered first, because hold changes the holders that this loop is walking
    // over.
    std::vector<std::string> names;
    for (const auto& [name, who] : holders_) {
        if (who.count(source)) {
            names.push_back(name);
        }
    }
    for (const auto& n : names) {
        hold(input, n, source, false);
    }
}

void InputMapper::update_stick(Input& input) {
    // With several pads, the one pushed furthest steers.
    Vec2 best(0.0f);
    for (const auto& [id, v] : pads_) {
        // Strictly greater, so on a tie the pad met first stays. With no pads, or all of them
        // centred, the stick is set to zero.
        if (glm::length(v) > glm::length(best)) {
            best = v;
        }
    }
    input.set_stick(best);
}

// Returns the pointer id of a finger. An unknown finger gets a new id if create is set and -1
// otherwise, so movement of a finger whose press was not seen, or was forgotten by reset, is
// ignored.
int InputMapper::touch_pointer(int64_t finger, bool create) {
    auto it = fingers_.find(finger);
    if (it != fingers_.end()) {
        return it->second;
    }
    if (!create) {
        return -1;
    }
    // The smallest free id from 1 up; 0 is the mouse. Ids lifted this frame stay taken until their
    // pointer is gone.
    auto taken = [&](int candidate) {
        for (const auto& [f, used] : fingers_) {
            if (used == candidate) {
                return true;
            }
        }
        // With fingers on 1 and 2, lifting the first and touching again in the same frame gives 3.
        // After the next begin_frame, 1 is free again.
        return std::find(lifted_.begin(), lifted_.end(), candidate) != lifted_.end();
    };
    int id = 1;
    while (taken(id)) {
        ++id;
    }
    fingers_[finger] = id;
    return id;
}

// Must run before the frame's events are handled. A lifted pointer is thus still there, marked as
// up, for the rest of its last frame; called after the events, this would remove it before anyone
// could see the release.
void InputMapper::begin_frame(Input& input) {
    for (int id : lifted_) {
        input.remove_pointer(id);
    }
    lifted_.clear();
}

// Clears the mapper's own state and tells no Input, so keys already reported as held are not
// released from here. The release event of a key still down then finds no holder and has no
// effect. Pads stay known, with their sticks centred.
void InputMapper::reset() {
    holders_.clear();
    for (auto& [id, v] : pads_) {
        v = Vec2(0.0f);
    }
    fingers_.clear();
    lifted_.clear();
    mouse_down_ = false;
}

void InputMapper::handle(const SDL_Event& e, Input& input) {
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        // Repeats carry no new press. After a reset, one from a key still held down would
        // otherwise count as a fresh press.
        if (e.key.repeat) {
            return;
        }
        std::string name = key_name(e.key.keysym.sym);
        if (!name.empty()) {
            hold(input, name, kKeyboard, e.type == SDL_KEYDOWN);
        }
        return;
    }
    case SDL_MOUSEMOTION: {
        // Touches also arrive as synthetic mouse events; they are pointers of their own already.
        if (e.motion.which == SDL_TOUCH_MOUSEID) {
            return;
        }
        Vec2 p(static_cast<float>(e.motion.x) * pixel_scale_.x,
               static_cast<float>(e.motion.y) * pixel_scale_.y);
        input.set_mouse_position(p);
        // Screen y grows downwards; "Mouse Y" is positive when the mouse moves up.
        input.add_mouse_motion(static_cast<float>(e.motion.xrel) * kMouseAxisScale,
                               -static_cast<float>(e.motion.yrel) * kMouseAxisScale);
        // Pointer 0 is the mouse. A motion event says nothing new about the button, so the state
        // remembered from the last left press or release is passed along.
        input.set_pointer(0, p, mouse_down_);
        return;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        if (e.button.which == SDL_TOUCH_MOUSEID) {
            return;
        }
        bool down = e.type == SDL_MOUSEBUTTONDOWN;
        // SDL counts left, middle, right as 1, 2, 3, while the names here use 0 for left, 1 for
        // right and 2 for middle. Further buttons move down by one, so SDL's button 4 is "mouse
        // 3".
        int index = e.button.button == SDL_BUTTON_LEFT     ? 0
                    : e.button.button == SDL_BUTTON_RIGHT  ? 1
                    : e.button.button == SDL_BUTTON_MIDDLE ? 2
                                                           : static_cast<int>(e.button.button) - 1;
        hold(input, "mouse " + std::to_string(index), kMouse, down);
        Vec2 p(static_cast<float>(e.button.x) * pixel_scale_.x,
               static_cast<float>(e.button.y) * pixel_scale_.y);
        input.set_mouse_position(p);
        // Only the left button presses the pointer; the others reach Input as keys and leave the
        // pointer's state as it was.
        if (index == 0) {
            mouse_down_ = down;
        }
        input.set_pointer(0, p, mouse_down_);
        return;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        // Only a finger going down may create a pointer.
        int id = touch_pointer(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
        if (id < 0) {
            return;
        }
        // SDL gives touch positions as fractions of the window, so 0.5 on a drawable 1920 wide is
        // pixel 960. The clamp keeps the pointer within the drawable's bounds.
        Vec2 p(std::clamp(e.tfinger.x, 0.0f, 1.0f) * drawable_.x,
               std::clamp(e.tfinger.y, 0.0f, 1.0f) * drawable_.y);
        bool down = e.type != SDL_FINGERUP;
        input.set_pointer(id, p, down);
        if (!down) {
            // The finger is forgotten at once, as SDL may use its id again for a later touch,
            // while the pointer id stays reserved in lifted_ until begin_frame.
            fingers_.erase(e.tfinger.fingerId);
            lifted_.push_back(id);
        }
        return;
    }
    case SDL_CONTROLLERAXISMOTION: {
        Vec2& v = pads_[e.caxis.which];
        // The raw range is -32768 to 32767, so full deflection to the negative side comes out just
        // below -1 and needs the clamp.
        float value = std::clamp(static_cast<float>(e.caxis.value) / 32767.0f, -1.0f, 1.0f);
        if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) {
            v.x = value;
        } else if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) {
            // The pad's y grows downwards; "Vertical" is positive forwards.
            v.y = -value;
        } else {
            // Other axes, such as the right stick and the triggers, do not steer.
            return;
        }
        update_stick(input);
        return;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
        // Makes the pad known with a centred stick, but leaves the stick alone if the pad already
        // has an entry.
        pads_.try_emplace(e.cbutton.which, Vec2(0.0f));
        for (const auto& name : gamepad_button_names(e.cbutton.button)) {
            hold(input, name, e.cbutton.which, e.type == SDL_CONTROLLERBUTTONDOWN);
        }
        return;
    }
    case SDL_CONTROLLERDEVICEREMOVED: {
        // A pad pulled out mid-press must not leave its buttons or stick held.
        release_source(input, e.cdevice.which);
        // The pad has to go before the stick is worked out again, or its last position would still
        // compete with the remaining pads.
        pads_.erase(e.cdevice.which);
        update_stick(input);
        return;
    }
    default:
        return;
    }
}

} // namespace engine::sdl
