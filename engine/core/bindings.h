// The player's controls: which keyboard key, mouse button or gamepad button each action of the game
// answers to, rebound from the settings and kept in the preference store.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class PreferenceStore;

// A binding's place: two keyboard-or-mouse slots and one gamepad button.
enum class BindingSlot { Key, AltKey, Pad };

struct ActionInfo {
    // The name code asks for ("Attack") and the one the settings show ("ATTACK").
    const char* id;
    const char* label;
    std::array<const char*, 3> defaults;
    // Shown in the gamepad column when that column cannot be rebound (the sticks).
    const char* fixed_pad;
};

class Bindings {
public:
    static constexpr int kSlots = 3;

    Bindings();

    // Every action in the order the settings list them.
    static const std::vector<ActionInfo>& actions();
    static const ActionInfo* find_action(std::string_view id);
    // A key or mouse name fits the key slots, "joystick button N" the pad slot.
    static bool fits(BindingSlot slot, std::string_view input_name);

    // The input name bound there, "" when the slot is empty or the action unknown.
    const std::string& get(std::string_view action, BindingSlot slot) const;
    // Binds `input_name` ("" clears it). When another action holds that input in a slot of the same kind,
    // the two swap: that slot takes what this one had. Returns the action that gave the input up (""
    // when none). False from `ok` when the action is unknown or the input does not fit the slot.
    std::string bind(std::string_view action, BindingSlot slot, const std::string& input_name,
                     bool* ok = nullptr);
    void reset();
    bool is_default() const;

    // The three slots of an action (empty names for empty slots), nullptr for an unknown action.
    const std::array<std::string, kSlots>* slots(std::string_view action) const;

    // Stored under "Bind<Action><Key|Alt|Pad>" as input codes (0: empty); an absent key keeps the
    // default, an unknown code is logged and keeps it too.
    void load(const PreferenceStore& prefs);
    void store(PreferenceStore& prefs) const;
    static std::string pref_key(std::string_view action, BindingSlot slot);
    // Every slot as an input code, actions in order (what a recorded run keeps), and back; false and
    // nothing changed when the list does not fit the table.
    std::vector<int32_t> codes() const;
    // Whether `codes` is what codes() would give, without building the list (checked every frame).
    bool same_codes(const std::vector<int32_t>& codes) const;
    bool set_codes(const std::vector<int32_t>& codes);

private:
    int index_of(std::string_view action) const;

    std::vector<std::array<std::string, kSlots>> slots_;
};

// Stable numbers for input names, for the integer preference store: printable keys keep their
// character code (what SDL's key codes are for them too), named keys 1000 up, "mouse N" 2000 + N,
// "joystick button N" 3000 + N. 0 and unknown names are 0; an unknown code gives "".
int32_t input_code(std::string_view name);
std::string input_name(int32_t code);
// How the settings show an input: "J", "SPACE", "LEFT MOUSE", "PAD A".
std::string input_label(std::string_view name);

} // namespace engine
