// Input state and the smoothing of the named axes.
#include "engine/core/input.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {
// Units per second the smoothed axes move toward their target, as the editor's defaults have it.
constexpr float kSensitivity = 3.0f;
// Used when the target is zero. At 3 units per second an axis released at full tilt takes a third
// of a second to fall from 1 to 0.
constexpr float kGravity = 3.0f;
// Tested on each stick axis separately. target() and update_axes() must share this limit, so a
// stick too small to count as input also leaves the smoothing on.
constexpr float kDeadZone = 0.15f;

// Moves value toward target by at most rate * dt and stops exactly on it. From -0.5 toward 1 with
// dt 0.1, the value first becomes 0, then min(1, 0 + 0.3) gives 0.3.
float approach(float value, float target, float dt) {
    // Reversing direction snaps through zero first, so turning feels immediate.
    if (target != 0.0f && value != 0.0f && (target > 0.0f) != (value > 0.0f)) {
        value = 0.0f;
    }
    float rate = target == 0.0f ? kGravity : kSensitivity;
    if (value < target) {
        return std::min(target, value + rate * dt);
    }
    return std::max(target, value - rate * dt);
}
} // namespace

bool Input::key(std::string_view name) const {
    return held_.find(name) != held_.end();
}
bool Input::key_down(std::string_view name) const {
    return pressed_.find(name) != pressed_.end();
}
bool Input::key_up(std::string_view name) const {
    return released_.find(name) != released_.end();
}

float Input::target(std::string_view axis) const {
    float keys = 0.0f;
    float stick = 0.0f;
    if (axis == "Horizontal") {
        keys = (action("WalkRight") ? 1.0f : 0.0f) - (action("WalkLeft") ? 1.0f : 0.0f);
        stick = stick_.x;
    } else if (axis == "Vertical") {
        keys = (action("WalkUp") ? 1.0f : 0.0f) - (action("WalkDown") ? 1.0f : 0.0f);
        stick = stick_.y;
    }
    if (std::fabs(stick) < kDeadZone) {
        stick = 0.0f;
    }
    // Opposite keys cancel, and a key plus the stick can exceed the range: 1 + 0.5 is cut to 1. An
    // axis name not handled above gives 0.
    return std::clamp(keys + stick, -1.0f, 1.0f);
}

bool Input::action(std::string_view id) const {
    const auto* slots = bindings_.slots(id);
    // An id without slots counts as not held, and empty slots are skipped so they are never looked
    // up as key names.
    return slots && std::any_of(slots->begin(), slots->end(),
                                [this](const std::string& k) { return !k.empty() && key(k); });
}

bool Input::action_down(std::string_view id) const {
    const auto* slots = bindings_.slots(id);
    return slots && std::any_of(slots->begin(), slots->end(),
                                [this](const std::string& k) { return !k.empty() && key_down(k); });
}

std::string Input::take_captured() {
    std::string out;
    // The swap leaves captured_ empty, so a second call returns "" until another capture happens.
    out.swap(captured_);
    return out;
}

float Input::axis(std::string_view name) const {
    if (name == "Horizontal") {
        return horizontal_;
    }
    if (name == "Vertical") {
        return vertical_;
    }
    if (name == "Mouse X") {
        return mouse_delta_.x;
    }
    if (name == "Mouse Y") {
        return mouse_delta_.y;
    }
    return 0.0f;
}

float Input::axis_raw(std::string_view name) const {
    float t = target(name);
    // The dead zone is already applied in target(), so a stick at 0.1 gives 0 while one at 0.2
    // gives 1.
    return t > 0.0f ? 1.0f : t < 0.0f ? -1.0f : 0.0f;
}

std::vector<std::string> Input::held_keys() const {
    std::vector<std::string> out(held_.begin(), held_.end());
    // held_ is in press order; sorting makes two states with the same keys compare equal.
    std::sort(out.begin(), out.end());
    return out;
}

void Input::begin_frame() {
    pressed_.clear();
    released_.clear();
    changes_.clear();
    mouse_delta_ = Vec2(0.0f);
}

void Input::set_key(const std::string& name, bool down) {
    // A key already held is not captured, so a repeated down event for it leaves the capture armed
    // for a fresh press.
    if (down && capture_armed_ && !held_.count(name)) {
        capture_armed_ = false;
        captured_ = name;
        swallowed_.insert(name);
        return;
    }
    // A captured key stays hidden until it goes up, and that release is dropped too, since the
    // game never saw the press.
    if (swallowed_.count(name)) {
        if (!down) {
            swallowed_.erase(name);
        }
        return;
    }
    if (down) {
        // insert() is false for a repeated down event, so a held key enters pressed_ only once. A
        // tap within one frame ends up in both pressed_ and released_.
        if (held_.insert(name)) {
            pressed_.insert(name);
        }
    } else if (held_.erase(name) > 0) {
        released_.insert(name);
    }
}

void Input::add_mouse_motion(float dx, float dy) {
    mouse_delta_ += Vec2(dx, dy);
}

void Input::set_pointer(int id, Vec2 position, bool down, bool cancelled) {
    // This works only if set_key() has already taken the button when the pointer's press arrives.
    if (id == 0 && swallowed_.count("mouse 0")) {
        down = false;
    }
    cancelled = cancelled && !down;
    for (auto& p : pointers_) {
        if (p.id == id) {
            // Plain movement queues nothing. The cancelled mark changes only with down, so it
            // lasts until the next press resets it.
            if (p.down != down) {
                changes_.push_back({id, position, down, cancelled});
                p.cancelled = cancelled;
            }
            p.position = position;
            p.down = down;
            return;
        }
    }
    if (down) {
        changes_.push_back({id, position, down});
    }
    pointers_.push_back({id, position, down});
}

void Input::remove_pointer(int id) {
    // No release is queued here, so a pointer that is still down has to be let go through
    // set_pointer() first if its release is to be seen.
    pointers_.erase(
        std::remove_if(pointers_.begin(), pointers_.end(), [id](const Pointer& p) { return p.id == id; }),
        pointers_.end());
}

void Input::update_axes(float dt) {
    float th = target("Horizontal");
    float tv = target("Vertical");
    // The stick is analogue already: follow it directly instead of ramping.
    horizontal_ = std::fabs(stick_.x) >= kDeadZone ? th : approach(horizontal_, th, dt);
    vertical_ = std::fabs(stick_.y) >= kDeadZone ? tv : approach(vertical_, tv, dt);
}

void Input::clear() {
    // Has to run before held_ is emptied, or the releases would be lost.
    for (const auto& k : held_) {
        released_.insert(k);
    }
    held_.clear();
    swallowed_.clear();
    stick_ = Vec2(0.0f);
    for (auto& p : pointers_) {
        if (p.down) {
            changes_.push_back({p.id, p.position, false, true});
            // Also where it ended up, for a frame that begins after the focus went.
            p.cancelled = true;
        }
        p.down = false;
    }
}

} // namespace engine
