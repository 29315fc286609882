// The action table, rebinding with swaps, and the numbers input names are stored as.
#include "engine/core/bindings.h"

#include "engine/core/log.h"
#include "engine/core/prefs.h"

#include <algorithm>
#include <cctype>

namespace engine {
namespace {

// Append only: a stored binding is one of these numbers.
const char* const kNamedKeys[] = {
    "space",       "return",    "escape",     "backspace", "tab",       "delete",   "insert",    "home",
    "end",         "page up",   "page down",  "up",        "down",      "left",     "right",     "left shift",
    "right shift", "left ctrl", "right ctrl", "left alt",  "right alt", "left cmd", "right cmd", "caps lock",
    "enter",       "equals",    "[0]",        "[1]",       "[2]",       "[3]",      "[4]",       "[5]",
    "[6]",         "[7]",       "[8]",        "[9]",       "[.]",       "[/]",      "[*]",       "[-]",
    "[+]",         "f1",        "f2",         "f3",        "f4",        "f5",       "f6",        "f7",
    "f8",          "f9",        "f10",        "f11",       "f12",       "f13",      "f14",       "f15",
};
// Each kind of input has its own range, so a code alone tells which it is: printable characters 33
// to 126, named keys from 1000, mouse buttons 2000 to 2007, pad buttons 3000 to 3015. Zero means
// unbound. The bases are stored along with the numbers, so moving one changes what saved bindings
// mean.
constexpr int32_t kNamedBase = 1000;
constexpr int32_t kMouseBase = 2000;
constexpr int32_t kPadBase = 3000;
constexpr int kMouseButtons = 8;
constexpr int kPadButtons = 16;

// Indexed by the joystick button number; buttons past the end get a plain number from input_label.
const char* const kPadLabels[] = {"PAD A",    "PAD B",     "PAD X",  "PAD Y",  "PAD LB",   "PAD RB",
                                  "PAD BACK", "PAD START", "PAD L3", "PAD R3", "PAD GUIDE"};

// Leaves out the space character (32), which is stored under its name "space" instead.
bool single_printable(std::string_view name) {
    return name.size() == 1 && name[0] > 32 && name[0] < 127;
}

// "mouse 3" -> 3, "joystick button 12" -> 12; -1 when `name` is not `prefix` and a number.
int numbered(std::string_view name, std::string_view prefix) {
    // Accepts one or two digits after the prefix, so n stays at 99 or below and cannot overflow;
    // "mouse " and "mouse 123" both give -1.
    if (name.substr(0, prefix.size()) != prefix || name.size() == prefix.size() ||
        name.size() > prefix.size() + 2) {
        return -1;
    }
    int n = 0;
    for (char c : name.substr(prefix.size())) {
        if (c < '0' || c > '9') {
            return -1;
        }
        n = n * 10 + (c - '0');
    }
    return n;
}

// Part of the preference key, so changing a suffix would orphan the bindings already saved under
// it.
const char* slot_suffix(BindingSlot slot) {
    switch (slot) {
    case BindingSlot::Key:
        return "Key";
    case BindingSlot::AltKey:
        return "Alt";
    case BindingSlot::Pad:
        return "Pad";
    }
    return "";
}

// set_codes uses this list to turn a position into a slot, so it must keep the order in which a
// row of slots_ holds its names.
constexpr BindingSlot kAllSlots[] = {BindingSlot::Key, BindingSlot::AltKey, BindingSlot::Pad};

// Key and AltKey draw on the same inputs and compete with each other; Pad competes only with Pad.
bool same_kind(BindingSlot a, BindingSlot b) {
    return (a == BindingSlot::Pad) == (b == BindingSlot::Pad);
}

} // namespace

// The row number here is also the row in slots_ and sets the order of codes(), so reordering
// actions changes what a list of codes means. The three defaults are key, alternative key and pad.
// A text in the last column marks a pad slot that bind() refuses to change.
const std::vector<ActionInfo>& Bindings::actions() {
    // Walking has the arrow keys beside WASD; the sticks walk and orbit and are not rebound.
    static const std::vector<ActionInfo> table = {
        {"WalkUp", "WALK UP", {"w", "up", ""}, "LEFT STICK"},
        {"WalkDown", "WALK DOWN", {"s", "down", ""}, "LEFT STICK"},
        {"WalkLeft", "WALK LEFT", {"a", "left", ""}, "LEFT STICK"},
        {"WalkRight", "WALK RIGHT", {"d", "right", ""}, "LEFT STICK"},
        {"Attack", "ATTACK", {"j", "mouse 0", "joystick button 2"}, nullptr},
        {"Stomp", "STOMP", {"space", "", "joystick button 0"}, nullptr},
        {"Burst", "BURST", {"q", "", "joystick button 3"}, nullptr},
        {"PickUp", "PICK UP", {"e", "", "joystick button 1"}, nullptr},
        {"Heal", "HEAL", {"h", "", "joystick button 5"}, nullptr},
        {"Pause", "PAUSE", {"escape", "p", "joystick button 7"}, nullptr},
        {"CameraOrbit", "CAMERA ORBIT", {"mouse 1", "", ""}, "RIGHT STICK"},
    };
    return table;
}

const ActionInfo* Bindings::find_action(std::string_view id) {
    for (const ActionInfo& a : actions()) {
        if (id == a.id) {
            return &a;
        }
    }
    return nullptr;
}

// An empty name fits any slot, as it clears it. Key slots take keyboard and mouse names alike, and
// a pad button fits only the pad slot.
bool Bindings::fits(BindingSlot slot, std::string_view name) {
    if (name.empty()) {
        return true;
    }
    const bool pad = numbered(name, "joystick button ") >= 0;
    return slot == BindingSlot::Pad ? pad : !pad && input_code(name) != 0;
}

Bindings::Bindings() {
    reset();
}

// Builds one row per action in table order. The constructor calls it too, so the other methods can
// index slots_ by action without checking its size.
void Bindings::reset() {
    slots_.clear();
    for (const ActionInfo& a : actions()) {
        slots_.push_back({a.defaults[0], a.defaults[1], a.defaults[2]});
    }
}

bool Bindings::is_default() const {
    for (size_t i = 0; i < actions().size(); ++i) {
        for (int s = 0; s < kSlots; ++s) {
            if (slots_[i][static_cast<size_t>(s)] != actions()[i].defaults[static_cast<size_t>(s)]) {
                return false;
            }
        }
    }
    return true;
}

int Bindings::index_of(std::string_view action) const {
    const auto& t = actions();
    for (size_t i = 0; i < t.size(); ++i) {
        if (action == t[i].id) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

const std::string& Bindings::get(std::string_view action, BindingSlot slot) const {
    // Shared and static because get() returns a reference. An unknown action therefore reads like
    // an unbound slot; slots() returns null and tells the two apart.
    static const std::string none;
    const int a = index_of(action);
    return a < 0 ? none : slots_[static_cast<size_t>(a)][static_cast<size_t>(slot)];
}

const std::array<std::string, Bindings::kSlots>* Bindings::slots(std::string_view action) const {
    const int a = index_of(action);
    return a < 0 ? nullptr : &slots_[static_cast<size_t>(a)];
}

// Swaps instead of leaving two actions on one input. From the defaults, binding Attack's key to
// "q" gives Burst the "j" that Attack had and returns "Burst". An empty result can mean a refusal
// or that no other action was touched, so ok is what tells them apart.
std::string Bindings::bind(std::string_view action, BindingSlot slot, const std::string& name, bool* ok) {
    const int a = index_of(action);
    const bool fixed = a >= 0 && slot == BindingSlot::Pad && actions()[static_cast<size_t>(a)].fixed_pad;
    if (a < 0 || fixed || !fits(slot, name)) {
        if (ok) {
            *ok = false;
        }
        return {};
    }
    if (ok) {
        *ok = true;
    }
    std::string& target = slots_[static_cast<size_t>(a)][static_cast<size_t>(slot)];
    // A copy, because the loop may hand this name to another slot and target is overwritten at the
    // end.
    std::string previous = target;
    std::string gave_up;
    // Clearing a slot skips the search: unbound slots all hold the empty name, and each would
    // match and receive the old input.
    if (!name.empty() && name != previous) {
        for (size_t i = 0; i < slots_.size(); ++i) {
            for (BindingSlot s : kAllSlots) {
                std::string& other = slots_[i][static_cast<size_t>(s)];
                if (&other == &target || other != name || !same_kind(s, slot)) {
                    continue;
                }
                // One input, one action: the other slot takes what this one had.
                other = previous;
                // A swap between the two key slots of one action takes nothing from another
                // action, so it is not reported.
                if (static_cast<int>(i) != a) {
                    gave_up = actions()[i].id;
                }
            }
        }
    }
    target = name;
    return gave_up;
}

// For example "BindAttackKey" or "BindWalkUpAlt".
std::string Bindings::pref_key(std::string_view action, BindingSlot slot) {
    return "Bind" + std::string(action) + slot_suffix(slot);
}

void Bindings::load(const PreferenceStore& prefs) {
    for (size_t i = 0; i < actions().size(); ++i) {
        for (BindingSlot s : kAllSlots) {
            const std::string key = pref_key(actions()[i].id, s);
            // A missing key leaves the slot as it is, so an action added later starts with its
            // default.
            if (!prefs.has_key(key)) {
                continue;
            }
            const int32_t code = prefs.get_int(key, -1);
            // Zero is a slot the player left empty, while an unknown number also yields an empty
            // name; the test below uses the code to separate them.
            std::string name = code == 0 ? std::string() : input_name(code);
            if ((code != 0 && name.empty()) || !fits(s, name) ||
                (s == BindingSlot::Pad && actions()[i].fixed_pad)) {
                log_warning("input: " + key + ": " + std::to_string(code) +
                            " is not an input for that slot; keeping the default");
                continue;
            }
            slots_[i][static_cast<size_t>(s)] = name;
        }
    }
}

void Bindings::store(PreferenceStore& prefs) const {
    for (size_t i = 0; i < actions().size(); ++i) {
        for (BindingSlot s : kAllSlots) {
            if (s == BindingSlot::Pad && actions()[i].fixed_pad) {
                continue;
            }
            // Unbound slots are written as zero and not left out; otherwise the next load would
            // bring their defaults back.
            prefs.set_int(pref_key(actions()[i].id, s), input_code(slots_[i][static_cast<size_t>(s)]));
        }
    }
}

// A flat list, action by action, with fixed pad slots included, in the layout same_codes and
// set_codes expect.
std::vector<int32_t> Bindings::codes() const {
    std::vector<int32_t> out;
    for (const auto& slots : slots_) {
        for (const std::string& name : slots) {
            out.push_back(input_code(name));
        }
    }
    return out;
}

bool Bindings::same_codes(const std::vector<int32_t>& codes) const {
    // Also keeps the running index below inside codes.
    if (codes.size() != slots_.size() * kSlots) {
        return false;
    }
    size_t i = 0;
    for (const auto& slots : slots_) {
        for (const std::string& name : slots) {
            if (codes[i++] != input_code(name)) {
                return false;
            }
        }
    }
    return true;
}

bool Bindings::set_codes(const std::vector<int32_t>& codes) {
    if (codes.size() != slots_.size() * kSlots) {
        return false;
    }
    // Works on a copy, so one bad code leaves the current bindings untouched.
    std::vector<std::array<std::string, kSlots>> next = slots_;
    for (size_t i = 0; i < codes.size(); ++i) {
        std::string name = codes[i] == 0 ? std::string() : input_name(codes[i]);
        const BindingSlot slot = kAllSlots[i % kSlots];
        if ((codes[i] != 0 && name.empty()) || !fits(slot, name)) {
            return false;
        }
        // With three slots per action, position 13 is row 4, slot 1: the alternative key of
        // Attack.
        next[i / kSlots][i % kSlots] = std::move(name);
    }
    slots_ = std::move(next);
    return true;
}

// Gives "w" 119, "up" 1011 and "mouse 1" 2001. An empty name and an unknown one both give zero, so
// callers that must tell them apart look at the name.
int32_t input_code(std::string_view name) {
    if (single_printable(name)) {
        return static_cast<unsigned char>(name[0]);
    }
    for (size_t i = 0; i < std::size(kNamedKeys); ++i) {
        if (name == kNamedKeys[i]) {
            return kNamedBase + static_cast<int32_t>(i);
        }
    }
    if (int n = numbered(name, "mouse "); n >= 0 && n < kMouseButtons) {
        return kMouseBase + n;
    }
    if (int n = numbered(name, "joystick button "); n >= 0 && n < kPadButtons) {
        return kPadBase + n;
    }
    return 0;
}

// The inverse of input_code: it undoes the same ranges, and a code outside them gives an empty
// name.
std::string input_name(int32_t code) {
    if (code > 32 && code < 127) {
        return std::string(1, static_cast<char>(code));
    }
    if (code >= kNamedBase && code < kNamedBase + static_cast<int32_t>(std::size(kNamedKeys))) {
        return kNamedKeys[code - kNamedBase];
    }
    if (code >= kMouseBase && code < kMouseBase + kMouseButtons) {
        return "mouse " + std::to_string(code - kMouseBase);
    }
    if (code >= kPadBase && code < kPadBase + kPadButtons) {
        return "joystick button " + std::to_string(code - kPadBase);
    }
    return {};
}

std::string input_label(std::string_view name) {
    if (name.empty()) {
        return "-";
    }
    if (int n = numbered(name, "joystick button "); n >= 0) {
        // "joystick button 2" reads "PAD X", while 12 has no label and reads "PAD 12".
        return n < static_cast<int>(std::size(kPadLabels)) ? kPadLabels[n] : "PAD " + std::to_string(n);
    }
    if (int n = numbered(name, "mouse "); n >= 0) {
        static const char* const mice[] = {"LEFT MOUSE", "RIGHT MOUSE", "MIDDLE MOUSE"};
        // Names count from zero but labels from one, so "mouse 3" is shown as "MOUSE 4".
        return n < 3 ? mice[n] : "MOUSE " + std::to_string(n + 1);
    }
    std::string out(name);
    // The unsigned char parameter matters: std::toupper is undefined for negative values, which a
    // plain char can hold.
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return out;
}

} // namespace engine
