// The options panel of the real "MainMenu" scene, driven as a player would: clicks by object path and
// key, mouse and gamepad presses through the input the backends write.
#include "menu_fixture.h"

#include "engine/audio/audio_system.h"
#include "engine/components/components.h"
#include "engine/ui/canvas.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/ui_testing.h"
#include "game/menu/key_hints.h"
#include "game/menu/player_settings.h"
#include "game/menu/settings_pages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using menu_tests::MenuFixture;
namespace fs = std::filesystem;

namespace {

// Exercises the options panel from click or key press to result: the setup walks from the hub
// through the settings panel to the options, and each test changes something there and checks the
// label, the live engine state and the stored number together. Rebinding takes two stages, a click
// that picks a slot and then a press that fills it, and both pass through helpers that step the
// frames the page needs. One test opens a second engine on the same preference file to stand for
// the next run. The last tests need no scene and check the reading of stored values and the text
// of the hint line alone.
const std::string kPanel = "Canvas/Options/Window/";
// Built from kPanel, so it has to stay below it: objects in one file are initialised in the order
// they are defined.
const std::string kControls = kPanel + "ControlsPage/";

class SettingsPagesTest : public ::testing::Test {
protected:
    // Ends on the page with the controls, where the binding tests begin; the audio and display
    // tests first click their own tab.
    void SetUp() override {
        ASSERT_NE(f.open_menu(), nullptr);
        f.world.step();
        click("Canvas/MainMenuPanel/Settings");
        click("Canvas/SettingPanel/Window/MoreSettings");
        pages = f.at("Canvas/Options")->get_component<game::SettingsPages>();
        ASSERT_NE(pages, nullptr);
        ASSERT_TRUE(f.active("Canvas/Options"));
        ASSERT_FALSE(f.active("Canvas/SettingPanel")) << "the panel covers the settings it came from";
    }
    void click(const std::string& path) {
        ASSERT_TRUE(engine::ui_testing::click(f.world.engine(), path)) << path;
        f.world.step();
    }
    // A press and release of one input, a frame each, as the window's events would give them.
    void press(const std::string& name) {
        // The step between press and release matters: without it the input would go down and up
        // inside one frame, and the page would have no frame in which to see it held.
        f.world->input().set_key(name, true);
        f.world.step();
        f.world->input().set_key(name, false);
        f.world.step();
    }
    // Takes the action and slot together: "Attack/Key" reads the text at
    // Canvas/Options/Window/ControlsPage/Attack/Key/Label.
    std::string label(const std::string& slot) {
        return f.at(kControls + slot + "/Label")->get_component<engine::Text>()->text;
    }
    // Returns the engine's live table by reference, so a later call sees a rebinding at once.
    const engine::Bindings& bindings() { return f.world->input().bindings(); }

    MenuFixture f;
    game::SettingsPages* pages = nullptr;
};

TEST_F(SettingsPagesTest, APressAfterPickingASlotRebindsItAndIsStored) {
    click(kControls + "Attack/Key");
    EXPECT_TRUE(pages->waiting_for_input());
    EXPECT_EQ(label("Attack/Key"), "PRESS A KEY");
    press("k");
    EXPECT_FALSE(pages->waiting_for_input());
    EXPECT_EQ(label("Attack/Key"), "K");
    EXPECT_EQ(bindings().get("Attack", engine::BindingSlot::Key), "k");
    // Letters are stored as their character code, and 'k' is 107.
    EXPECT_EQ(f.world->prefs().get_int("BindAttackKey"), 107);
    EXPECT_TRUE(f.world.logged("settings: Attack Key = k"));
    EXPECT_FALSE(f.world->input().key("k")) << "the press went to the page, not the game";

    // A mouse button in the alternative slot, a pad button in the gamepad slot.
    click(kControls + "Stomp/Alt");
    press("mouse 2");
    EXPECT_EQ(label("Stomp/Alt"), "MIDDLE MOUSE");
    click(kControls + "Stomp/Pad");
    press("q"); // not a pad button: still waiting
    // An input of the wrong kind is refused but does not end the wait, so the pad press below
    // still fills the slot without another click.
    EXPECT_TRUE(pages->waiting_for_input());
    EXPECT_EQ(pages->status(), "That is not a gamepad button: press one on the gamepad.");
    press("joystick button 4");
    EXPECT_EQ(label("Stomp/Pad"), "PAD LB");
    // Pad buttons have their own range of stored numbers, apart from the character codes: button 4
    // is kept as 3004.
    EXPECT_EQ(f.world->prefs().get_int("BindStompPad"), 3004);

    // No reload and no step come between the key state and the query, so the action is already
    // looked up in the new table.
    f.world->input().set_key("mouse 2", true);
    EXPECT_TRUE(f.world->input().action("Stomp")) << "the new bindings play at once";
}

// Stomp takes J from Attack, and Attack receives the key Stomp had, so neither action is left
// without one. Both sides of the swap are stored: J as its character code 106, and the space bar
// as 1000.
TEST_F(SettingsPagesTest, AKeyAnotherActionHadIsSwappedAndTheLineSaysSo) {
    click(kControls + "Stomp/Key");
    press("j");
    EXPECT_EQ(label("Stomp/Key"), "J");
    EXPECT_EQ(label("Attack/Key"), "SPACE");
    EXPECT_EQ(pages->status(), "J moved from ATTACK to STOMP; ATTACK now has SPACE.");
    EXPECT_EQ(f.world->prefs().get_int("BindAttackKey"), 1000);
    EXPECT_EQ(f.world->prefs().get_int("BindStompKey"), 106);
}

TEST_F(SettingsPagesTest, EscapeCancelsAndResetRestoresEveryBinding) {
    click(kControls + "Burst/Key");
    // Escape ends the wait instead of being taken as the new key, so the slot keeps Q.
    press("escape");
    EXPECT_FALSE(pages->waiting_for_input());
    EXPECT_EQ(label("Burst/Key"), "Q");
    EXPECT_EQ(pages->status(), "Not changed.");

    // Two actions are changed, one on the keyboard and one on the pad, so that the reset has to
    // undo more than a single slot. The assertion before it makes sure there is something to undo.
    click(kControls + "Burst/Key");
    press("x");
    click(kControls + "Heal/Pad");
    press("joystick button 0");
    ASSERT_FALSE(bindings().is_default());
    click(kControls + "Reset");
    EXPECT_TRUE(bindings().is_default());
    EXPECT_EQ(label("Burst/Key"), "Q");
    EXPECT_EQ(label("Stomp/Pad"), "PAD A");
    // The reset is written to the store as well, not just applied: 113 is the character code of
    // 'q'. Otherwise the next run would bring X back.
    EXPECT_EQ(f.world->prefs().get_int("BindBurstKey"), 113);
}

TEST_F(SettingsPagesTest, ANewRunReadsTheStoredBindingsAndOptions) {
    // The process number in the name keeps test processes running at the same time from sharing
    // one preference file.
    const fs::path dir = fs::path(::testing::TempDir()) / ("settings_relaunch_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    f.world->prefs().set_path((dir / "prefs.json").string());
    click(kControls + "Heal/Key");
    press("g");
    click(kPanel + "TabAudio");
    // Setting the value on the component takes the place of a drag; the change still has to reach
    // the store for the second engine to find it.
    f.at(kPanel + "AudioPage/MusicVolume")->get_component<engine::Slider>()->set_value(40.0f);
    click(kPanel + "Back");
    EXPECT_FALSE(f.active("Canvas/Options"));
    EXPECT_TRUE(f.active("Canvas/SettingPanel"));

    // A separate engine that shares nothing with the first but the file. Its path must be set and
    // loaded before the settings are applied, because load_and_apply works from the preferences
    // held in memory.
    testing_support::TestWorld next;
    next->prefs().set_path((dir / "prefs.json").string());
    next->prefs().load();
    game::settings::load_and_apply(next.engine());
    EXPECT_EQ(next->input().bindings().get("Heal", engine::BindingSlot::Key), "g");
    next->input().set_key("g", true);
    EXPECT_TRUE(next->input().action("Heal"));
    // The slider's 40 is a percentage and the bus takes a fraction, so 40 becomes 0.4.
    EXPECT_FLOAT_EQ(next->system<engine::audio::AudioSystem>().bus_volume(engine::audio::Bus::Music), 0.4f);
    fs::remove_all(dir);
}

// Volume and mute act at different places: the slider sets the bus, while the music switch sets
// the source's own volume to 0. Muting therefore leaves the bus at 1.0, and the player's chosen
// level is still there when the music comes back.
TEST_F(SettingsPagesTest, VolumesScaleTheirBusesAndTheMusicSwitchStillMutes) {
    click(kPanel + "TabAudio");
    auto& audio = f.world->system<engine::audio::AudioSystem>();
    f.at(kPanel + "AudioPage/EffectsVolume")->get_component<engine::Slider>()->set_value(25.0f);
    EXPECT_FLOAT_EQ(audio.bus_volume(engine::audio::Bus::Effects), 0.25f);
    EXPECT_EQ(f.world->prefs().get_int("VolumeEffects"), 25);
    EXPECT_EQ(f.at(kPanel + "AudioPage/EffectsValue")->get_component<engine::Text>()->text, "25 %");

    click(kPanel + "Back");
    click("Canvas/SettingPanel/Window/MusicOffButton");
    auto* music = f.at("MenuMusic")->get_component<engine::AudioSource>();
    EXPECT_FLOAT_EQ(music->volume, 0.0f) << "off whatever the slider says";
    EXPECT_FLOAT_EQ(audio.bus_volume(engine::audio::Bus::Music), 1.0f);
}

TEST_F(SettingsPagesTest, DisplayAndCameraOptionsApplyAtOnceAndAreStored) {
    click(kPanel + "TabDisplay");
    const std::string page = kPanel + "DisplayPage/";
    click(page + "Fullscreen");
    click(page + "VSync");
    click(page + "Cap120");
    EXPECT_TRUE(f.app->display().fullscreen);
    EXPECT_FALSE(f.app->display().vsync);
    EXPECT_EQ(f.app->display().frame_cap, 120);
    EXPECT_EQ(f.world->prefs().get_int("Fullscreen"), 1);
    // The default of -1 tells a stored 0 from a missing key. The checks for 1 and 120 do without
    // it, as those values cannot come from a missing entry read as 0.
    EXPECT_EQ(f.world->prefs().get_int("VSync", -1), 0);
    EXPECT_EQ(f.world->prefs().get_int("FrameCap"), 120);
    EXPECT_EQ(f.at(page + "Fullscreen/Label")->get_component<engine::Text>()->text, "ON");

    auto* canvas = f.at("Canvas")->get_component<engine::Canvas>();
    // Kept so that the smaller scale can be checked as a ratio: 75 % must give three quarters of
    // whatever factor the canvas had.
    const float before = canvas->scale_factor();
    click(page + "Scale75");
    EXPECT_FLOAT_EQ(f.world->system<engine::UiSystem>().ui_scale(), 0.75f);
    EXPECT_NEAR(canvas->scale_factor(), before * 0.75f, 1e-5f);
    EXPECT_EQ(f.world->prefs().get_int("UiScale"), 75);
    // Larger grows a canvas only as far as its layout still fits the screen: the menu, laid out for
    // 1280x720, has no room to grow, so 150 % leaves it as it is instead of overlapping its buttons.
    click(page + "Scale150");
    // The chosen scale is kept as 1.5 even though this canvas does not grow. The loop checks the
    // limit at two 16:9 sizes and on a wider 20:9 screen, asking for the factor directly instead
    // of resizing the window.
    EXPECT_FLOAT_EQ(f.world->system<engine::UiSystem>().ui_scale(), 1.5f);
    for (engine::Vec2 screen :
         {engine::Vec2(1280.0f, 720.0f), engine::Vec2(1920.0f, 1080.0f), engine::Vec2(2400.0f, 1080.0f)}) {
        EXPECT_FLOAT_EQ(canvas->scale_factor_for(screen), canvas->base_scale_factor_for(screen)) << screen.x;
    }

    // Rounded to the nearest step: 1.53 divided by 0.05 is 30.6, which goes to 31 steps, or 1.55.
    f.at(page + "Sensitivity")->get_component<engine::Slider>()->set_value(1.53f);
    click(page + "InvertY");
    EXPECT_FLOAT_EQ(f.world->prefs().get_float("CameraSensitivity"), 1.55f) << "in steps of 0.05";
    EXPECT_EQ(f.world->prefs().get_int("CameraInvertY"), 1);
}

// Works on a bare store without an engine, since reading alone puts the values in range. Volumes
// stop at the ends, 400 at 100 and -3 at 0; a frame cap of 45 comes back as 60, a scale of 20 as
// 75, and the sensitivity stops at its maximum.
TEST(PlayerSettings, StoredValuesOutOfRangeComeBackInRange) {
    engine::PreferenceStore prefs;
    prefs.set_int("VolumeMusic", 400);
    prefs.set_int("VolumeEffects", -3);
    prefs.set_int("FrameCap", 45);
    prefs.set_int("UiScale", 20);
    prefs.set_float("CameraSensitivity", 99.0f);
    const auto s = game::settings::read(prefs);
    EXPECT_EQ(s.music_volume, 100);
    EXPECT_EQ(s.effects_volume, 0);
    EXPECT_EQ(s.frame_cap, 60);
    EXPECT_EQ(s.ui_scale, 75);
    EXPECT_FLOAT_EQ(s.camera_sensitivity, game::settings::kMaxSensitivity);
}

} // namespace

namespace {

TEST(KeyHints, TheHintLineSaysWhatTheBindingsAre) {
    engine::Bindings b;
    EXPECT_EQ(game::KeyHints::line(b),
              "WASD move   J / click smash   SPACE stomp   Q burst   E pick up   H heal   ESCAPE / P pause");
    b.bind("WalkUp", engine::BindingSlot::Key, "i");
    b.bind("Attack", engine::BindingSlot::AltKey, "");
    b.bind("Heal", engine::BindingSlot::Key, "left shift");
    EXPECT_EQ(game::KeyHints::line(b),
              "IASD move   J smash   SPACE stomp   Q burst   E pick up   LEFT SHIFT heal   ESCAPE / P pause");
}

} // namespace
