// KeyHints: rewriting the hint line when the bindings change.
#include "game/menu/key_hints.h"

#include "engine/core/bindings.h"
#include "engine/core/engine.h"
#include "engine/core/input.h"
#include "engine/ui/text.h"

namespace game {

namespace {

// Builds the hint line from the current bindings and puts it into the Text on the same object. The
// line is rebuilt only when the binding codes differ from the ones last written, so the check made
// every frame stays cheap. Enabling the component forgets those codes before writing. An action
// with two keys lists both, and one with none shows a dash.
std::string keys_of(const engine::Bindings& b, const char* action) {
    std::string out;
    for (engine::BindingSlot slot : {engine::BindingSlot::Key, engine::BindingSlot::AltKey}) {
        const std::string& name = b.get(action, slot);
        if (name.empty()) {
            continue;
        }
        const std::string label = name == "mouse 0" ? "click" : engine::input_label(name);
        // The separator goes in only once something has been added, so an action with just an
        // alternative key does not begin with a slash.
        out += (out.empty() ? "" : " / ") + label;
    }
    return out.empty() ? "-" : out;
}

} // namespace

std::string KeyHints::line(const engine::Bindings& b) {
    const std::string& up = b.get("WalkUp", engine::BindingSlot::Key);
    const std::string& left = b.get("WalkLeft", engine::BindingSlot::Key);
    const std::string& down = b.get("WalkDown", engine::BindingSlot::Key);
    const std::string& right = b.get("WalkRight", engine::BindingSlot::Key);
    std::string walk = engine::input_label(up) + engine::input_label(left) + engine::input_label(down) +
                       engine::input_label(right);
    // Labels run together only when all four names are a single character, as in WASD. A longer
    // name would make them unreadable, so one such key switches the whole group to slashes; an
    // unbound direction, with its empty name, does the same.
    if (up.size() != 1 || left.size() != 1 || down.size() != 1 || right.size() != 1) {
        walk = engine::input_label(up) + "/" + engine::input_label(left) + "/" + engine::input_label(down) +
               "/" + engine::input_label(right);
    }
    const std::pair<const char*, const char*> rest[] = {{"Attack", "smash"}, {"Stomp", "stomp"},
                                                        {"Burst", "burst"},  {"PickUp", "pick up"},
                                                        {"Heal", "heal"},    {"Pause", "pause"}};
    std::string out = walk + " move";
    // The pairs are written in the order listed, with three spaces setting each hint apart from
    // the one before.
    for (const auto& [action, what] : rest) {
        out += "   " + keys_of(b, action) + " " + what;
    }
    return out;
}

void KeyHints::on_enabled() {
    shown_.clear();
    write();
}

void KeyHints::on_frame() {
    write();
}

void KeyHints::write() {
    const engine::Bindings& b = engine().input().bindings();
    if (b.same_codes(shown_)) {
        return;
    }
    // Remembered before the Text is looked up, so an object without one is not tried again until
    // the bindings change or the component is enabled anew.
    shown_ = b.codes();
    if (auto* text = get_component<engine::Text>()) {
        text->text = line(b);
    }
}

} // namespace game
