// Input state the game reads: keys by name, the named axes, the mouse and pointers. Backends (SDL, the
// autoplay, a replay) write it; the engine clears the per-frame parts at the start of each frame.
#pragma once

#include "engine/core/bindings.h"
#include "engine/core/types.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace engine {

// How the window holds the mouse cursor: free, locked to the centre, or kept inside the window. The
// window backend applies it; headless runs only keep it.
enum class CursorLock { None, Locked, Confined };

// Key names follow the editor's: "w", "a", "space", "left shift", "escape", "f11", "up", "mouse 0".
class Input {
public:
    struct Pointer {
        int id = 0;
        Vec2 position{0.0f}; // screen pixels, origin top-left
        bool down = false;
        // A release that only lets go (focus was lost): it ends a press without clicking.
        bool cancelled = false;
    };

    // Held now.
    bool key(std::string_view name) const;
    // Went down this frame.
    bool key_down(std::string_view name) const;
    // Went up this frame.
    bool key_up(std::string_view name) const;
    // "Horizontal" and "Vertical" (smoothed, -1..1), "Mouse X" and "Mouse Y" (raw motion this frame).
    float axis(std::string_view name) const;
    // Unsmoothed -1, 0 or 1 from the keys (and the stick's sign).
    float axis_raw(std::string_view name) const;

    // [Actions] The player's bindings ("Attack", "Stomp", ...; see Bindings::actions()).
    Bindings& bindings() { return bindings_; }
    const Bindings& bindings() const { return bindings_; }
    // Any input bound to the action is held / went down this frame.
    bool action(std::string_view id) const;
    bool action_down(std::string_view id) const;

    // [Rebinding] While armed, the next key, mouse or gamepad button that goes down is taken instead
    // of being seen by the game: it is not held, pressed or released, and a captured left mouse button
    // does not press the UI. take_captured() returns it once ("" while none).
    void arm_capture() {
        capture_armed_ = true;
        captured_.clear();
    }
    void cancel_capture() { capture_armed_ = false; }
    bool capture_armed() const { return capture_armed_; }
    std::string take_captured();

    const std::vector<Pointer>& pointers() const { return pointers_; }
    // Every press and release of this frame in the order they came, each with where it happened, so
    // a click shorter than a frame (a touchpad tap, a slow frame) still counts. pointers() holds
    // where each pointer ended up.
    const std::vector<Pointer>& pointer_changes() const { return changes_; }
    Vec2 mouse_position() const { return mouse_position_; }
    CursorLock cursor_lock() const { return cursor_lock_; }
    void set_cursor_lock(CursorLock mode) { cursor_lock_ = mode; }

    // [Backend side]
    void begin_frame();
    void set_key(const std::string& name, bool down);
    void add_mouse_motion(float dx, float dy);
    void set_mouse_position(Vec2 p) { mouse_position_ = p; }
    // Gamepad stick, -1..1 on each axis; added to the key axes.
    void set_stick(Vec2 v) { stick_ = v; }
    Vec2 stick() const { return stick_; }
    // The gamepad's second (right) stick, -1..1, y positive up: looking around.
    void set_look_stick(Vec2 v) { look_stick_ = v; }
    Vec2 look_stick() const { return look_stick_; }
    // "Mouse X" and "Mouse Y" units per pixel of mouse motion.
    static constexpr float kMouseAxisPerPixel = 0.1f;
    // Every key held now, sorted (record and replay compare them).
    std::vector<std::string> held_keys() const;
    // Moves pointer `id` (adding it when new); a change of `down` is also queued as a press or release.
    // A `cancelled` release lets go without clicking, as losing the focus does (a replay sets it).
    void set_pointer(int id, Vec2 position, bool down, bool cancelled = false);
    void remove_pointer(int id);
    // Moves the smoothed axes toward their targets; called once a frame with the real frame time.
    void update_axes(float dt);
    // Releases every key and pointer (focus lost); the pointers' releases are cancelled ones.
    void clear();

private:
    float target(std::string_view axis) const;

    // A handful of key names at a time: a flat list read by string_view, whose storage (and the
    // names', short enough to live inside the strings) is kept when it empties, so pressing a key
    // allocates nothing.
    class KeySet {
    public:
        using const_iterator = std::vector<std::string>::const_iterator;
        const_iterator find(std::string_view k) const { return std::find(keys_.begin(), keys_.end(), k); }
        const_iterator begin() const { return keys_.begin(); }
        const_iterator end() const { return keys_.end(); }
        size_t count(std::string_view k) const { return find(k) != end() ? 1 : 0; }
        // Adds the name; false when it was there already.
        bool insert(std::string_view k) {
            if (count(k)) {
                return false;
            }
            keys_.emplace_back(k);
            return true;
        }
        size_t erase(std::string_view k) {
            auto it = std::find(keys_.begin(), keys_.end(), k);
            if (it == keys_.end()) {
                return 0;
            }
            keys_.erase(it);
            return 1;
        }
        void clear() { keys_.clear(); }

    private:
        std::vector<std::string> keys_;
    };
    KeySet held_;
    KeySet pressed_;
    KeySet released_;
    float horizontal_ = 0.0f;
    float vertical_ = 0.0f;
    Vec2 mouse_delta_{0.0f};
    Vec2 mouse_position_{0.0f};
    Vec2 stick_{0.0f};
    Vec2 look_stick_{0.0f};
    std::vector<Pointer> pointers_;
    std::vector<Pointer> changes_;
    CursorLock cursor_lock_ = CursorLock::None;
    Bindings bindings_;
    bool capture_armed_ = false;
    std::string captured_;
    // Inputs a capture took, until they are let go.
    std::unordered_set<std::string> swallowed_;
};

} // namespace engine
