// The player's bindings: stored numbers, swaps on conflict, reset, the store, and the capture that
// takes the next press away from the game.
#include "engine/core/bindings.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"

#include <gtest/gtest.h>

namespace {

using engine::Bindings;
using engine::BindingSlot;

// Follows a player's input from its name to the action it drives. A name such as "j" maps to an
// integer code, Bindings keeps an input for each action's slots, and Input consults its Bindings
// when asked about actions and axes. The same codes are what store and load exchange with the
// preferences, so changing a code's meaning would change saved bindings. Many expected values rest
// on the default layout, such as Stomp on space and Attack on j.
TEST(InputCodes, EveryNameTheGameUsesRoundTripsAndUnknownsAreZero) {
    for (const char* name :
         {"a", "z", "0", "9", "/", "`", "space", "escape", "return", "left shift", "up", "[4]", "f1", "f15",
          "enter", "mouse 0", "mouse 4", "joystick button 0", "joystick button 10"}) {
        const int32_t code = engine::input_code(name);
        EXPECT_NE(code, 0) << name;
        EXPECT_EQ(engine::input_name(code), name) << code;
    }
    // Printable keys keep their character code, so a stored "j" reads as 106.
    EXPECT_EQ(engine::input_code("j"), 106);
    // Names must match exactly: a missing or out-of-range number, trailing junk or a capital
    // letter gives 0, the code for no input.
    for (const char* name :
         {"", "banana", "mouse", "mouse 99", "joystick button", "joystick button x", "F1"}) {
        EXPECT_EQ(engine::input_code(name), 0) << name;
    }
    // 32 has no name although it is the space character: the space key round-trips above under a
    // code of its own.
    for (int32_t code : {0, -1, 32, 127, 999, 1999, 2008, 3016, 1 << 30}) {
        EXPECT_EQ(engine::input_name(code), "") << code;
    }
}

TEST(Bindings, ABoundInputMovesAndTheOtherActionTakesTheOldOne) {
    Bindings b;
    ASSERT_EQ(b.get("Stomp", BindingSlot::Key), "space");
    // J attacks; giving it to the stomp hands the stomp's Space to the attack.
    EXPECT_EQ(b.bind("Stomp", BindingSlot::Key, "j"), "Attack");
    EXPECT_EQ(b.get("Stomp", BindingSlot::Key), "j");
    EXPECT_EQ(b.get("Attack", BindingSlot::Key), "space");
    // Across the key and alt slots: the left mouse button (attack's alt) onto the burst's key.
    EXPECT_EQ(b.bind("Burst", BindingSlot::Key, "mouse 0"), "Attack");
    // Attack's alt slot receives what the burst's key slot held, so a swap fills the slot that
    // lost its input.
    EXPECT_EQ(b.get("Attack", BindingSlot::AltKey), "q");
    // Pad buttons swap among pad slots only.
    EXPECT_EQ(b.bind("Stomp", BindingSlot::Pad, "joystick button 2"), "Attack");
    EXPECT_EQ(b.get("Attack", BindingSlot::Pad), "joystick button 0");
    // Within one action the two key slots swap, and nobody else is involved.
    EXPECT_EQ(b.bind("WalkUp", BindingSlot::AltKey, "w"), "");
    // "w" was already this action's key, so it trades places with "up"; the empty result says no
    // other action changed.
    EXPECT_EQ(b.get("WalkUp", BindingSlot::Key), "up");
    EXPECT_EQ(b.get("WalkUp", BindingSlot::AltKey), "w");
    EXPECT_FALSE(b.is_default());
    b.reset();
    EXPECT_TRUE(b.is_default());
}

TEST(Bindings, SameCodesTellsAnyChangeOfAnySlot) {
    Bindings b;
    // Held as a separate list, so the binds that follow leave it as it was.
    const std::vector<int32_t> before = b.codes();
    EXPECT_TRUE(b.same_codes(before));
    b.bind("Heal", BindingSlot::AltKey, "k");
    EXPECT_FALSE(b.same_codes(before)) << "an alt key bound";
    EXPECT_TRUE(b.same_codes(b.codes()));
    b.reset();
    EXPECT_TRUE(b.same_codes(before));
    EXPECT_FALSE(b.same_codes({})) << "a list of another length";
    std::vector<int32_t> longer = before;
    // The extra 0 means no input, yet the lists still differ: length counts as well as content.
    longer.push_back(0);
    EXPECT_FALSE(b.same_codes(longer));
}

TEST(Bindings, InputsThatDoNotFitTheSlotAreRefused) {
    struct Case {
        const char* action;
        BindingSlot slot;
        const char* input;
    };
    const Case cases[] = {
        {"Attack", BindingSlot::Key, "joystick button 1"}, // a pad button in a key slot
        {"Attack", BindingSlot::Pad, "k"},                 // a key in the pad slot
        {"WalkUp", BindingSlot::Pad, "joystick button 1"}, // the stick walks; not rebound
        {"Attack", BindingSlot::Key, "banana"},
        {"Fly", BindingSlot::Key, "k"},
    };
    for (const Case& c : cases) {
        Bindings b;
        // Starts out true, so the check below proves that bind itself reported the refusal.
        bool ok = true;
        b.bind(c.action, c.slot, c.input, &ok);
        EXPECT_FALSE(ok) << c.action << " " << c.input;
        // A refused bind must leave everything alone, the other action's slot included.
        EXPECT_TRUE(b.is_default()) << c.action << " " << c.input;
    }
}

TEST(Bindings, StoredBindingsComeBackAndBadEntriesKeepTheDefault) {
    engine::PreferenceStore prefs;
    Bindings b;
    b.bind("Attack", BindingSlot::Key, "k");
    b.bind("Heal", BindingSlot::Pad, "joystick button 4");
    // An empty name clears the slot.
    b.bind("Pause", BindingSlot::AltKey, "");
    b.store(prefs);
    EXPECT_EQ(prefs.get_int("BindAttackKey"), 107);
    EXPECT_EQ(prefs.get_int("BindHealPad"), 3004);
    // The fallback of -1 tells a stored 0 from a missing key. Load relies on that difference: 0
    // empties the slot, while a missing key leaves the default.
    EXPECT_EQ(prefs.get_int("BindPauseAlt", -1), 0) << "an emptied slot is stored as 0";
    EXPECT_FALSE(prefs.has_key("BindWalkUpPad")) << "the stick is not stored";

    Bindings again;
    again.load(prefs);
    EXPECT_EQ(again.get("Attack", BindingSlot::Key), "k");
    EXPECT_EQ(again.get("Heal", BindingSlot::Pad), "joystick button 4");
    EXPECT_EQ(again.get("Pause", BindingSlot::AltKey), "");
    EXPECT_EQ(again.get("Stomp", BindingSlot::Key), "space");

    std::vector<std::string> lines;
    auto sink = engine::attach_log_sink([&](engine::LogLevel, std::string_view l) { lines.emplace_back(l); });
    engine::PreferenceStore bad;
    bad.set_int("BindStompKey", 55555);
    bad.set_int("BindStompPad", 106); // "j" is no pad button
    bad.set_float("BindBurstKey", 3.0f);
    Bindings c;
    c.load(bad);
    // The sink writes into the local lines, so it is detached as soon as the load is over.
    engine::detach_log_sink(sink);
    EXPECT_TRUE(c.is_default());
    ASSERT_EQ(lines.size(), 3u) << "one line per bad entry, the wrong-typed one too";
    EXPECT_EQ(lines[0], "input: BindStompKey: 55555 is not an input for that slot; keeping the default");
}

TEST(Input, ActionsFollowTheBindingsAndTheAxesWalkWithThem) {
    engine::Input in;
    in.set_key("j", true);
    EXPECT_TRUE(in.action("Attack"));
    EXPECT_TRUE(in.action_down("Attack"));
    // J is still held here: the action is looked up through the bindings when asked, so the change
    // shows without a new press or frame.
    in.bindings().bind("Attack", BindingSlot::Key, "k");
    EXPECT_FALSE(in.action("Attack")) << "J no longer attacks";
    in.set_key("j", false);
    in.begin_frame();

    in.bindings().bind("WalkUp", BindingSlot::Key, "i");
    in.set_key("w", true);
    EXPECT_FLOAT_EQ(in.axis_raw("Vertical"), 0.0f);
    in.set_key("i", true);
    EXPECT_FLOAT_EQ(in.axis_raw("Vertical"), 1.0f);
}

TEST(Input, AnArmedCaptureTakesTheNextPressAwayFromTheGame) {
    engine::Input in;
    in.set_key("w", true); // held before: its release is not a press
    in.arm_capture();
    in.set_key("w", false);
    EXPECT_TRUE(in.capture_armed());
    in.set_key("mouse 0", true);
    // One click arrives both as a key and as a pointer press. The key already used up the capture,
    // and the pointer half still has to be swallowed.
    in.set_pointer(0, {10.0f, 10.0f}, true);
    EXPECT_FALSE(in.capture_armed());
    EXPECT_FALSE(in.key("mouse 0"));
    EXPECT_FALSE(in.key_down("mouse 0"));
    EXPECT_FALSE(in.pointers()[0].down) << "the captured click presses nothing on screen";
    EXPECT_EQ(in.take_captured(), "mouse 0");
    EXPECT_EQ(in.take_captured(), "") << "taken once";
    in.set_key("mouse 0", false);
    // The release belongs to the captured press, so it is hidden too; otherwise the game would see
    // a button come up that never went down.
    EXPECT_FALSE(in.key_up("mouse 0"));
    in.begin_frame();
    in.set_key("mouse 0", true);
    EXPECT_TRUE(in.key_down("mouse 0")) << "the next press is the game's again";
}

} // namespace
