// The window with a display: a GL context, F11, focus changes, quitting, input through the engine,
// and the desktop app services.
#include "engine/sdl/window.h"

#include "engine/core/prefs.h"
#include "engine/sdl/app_services.h"
#include "test_world.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// Most tests push events into SDL's queue and then step the world, which makes the window take
// them. Where no display can be opened the tests are skipped, not failed.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::sdl::WindowOptions o;
        o.hidden = true;
        o.width = 200;
        o.height = 150;
        o.vsync = false;
        // As the game opens it: gamepads start later (a test that needs them starts them).
        o.gamepads = false;
        std::string error;
        if (!window.open(o, error)) {
            // Skipping in SetUp also keeps the test body from running, so no test works with a
            // window that did not open.
            GTEST_SKIP() << "no display can be opened (" << error
                         << "); scripts/test runs these under xvfb-run";
        }
        // This connects the window to the engine, which is why a plain world.step() is enough to
        // bring pushed events into the input.
        window.attach_input(world.engine());
        // Takes the events that opening the window may have queued, so that they do not mix with
        // those a test pushes.
        window.pump_events(world.engine());
    }
    // SDL_PushEvent returns 1 when the event was queued, 0 when it was filtered out and a negative
    // value on error. A failed assertion here leaves only this helper; the test itself goes on.
    void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    void push_window_event(Uint8 what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = what;
        push(e);
    }
    void push_key(SDL_Keycode code, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.sym = code;
        push(e);
    }

    // The world is declared first and so outlives the window attached to its engine.
    testing_support::TestWorld world;
    engine::sdl::Window window;
};

TEST_F(WindowTest, OpensWithAContextAndASize) {
    EXPECT_TRUE(window.is_open());
    // The context must also be current on this thread, since that is what GL calls depend on.
    EXPECT_NE(SDL_GL_GetCurrentContext(), nullptr);
    int w = 0;
    int h = 0;
    window.size(w, h);
    EXPECT_EQ(w, 200);
    EXPECT_EQ(h, 150);
    window.drawable_size(w, h);
    // On a high-density display the drawable may be larger than the window, so equality cannot be
    // expected.
    EXPECT_GE(w, 200) << "drawable pixels are at least window coordinates";
    std::string error;
    EXPECT_FALSE(window.open({}, error)) << "one window per Window";
}

TEST_F(WindowTest, KeyEventsReachTheEnginesInputInTheFrameThatReadsThem) {
    push_key(SDLK_w, true);
    // key_down holds for a single frame, so this passes only if the step takes the events before
    // the frame's input is read.
    world.step();
    EXPECT_TRUE(world->input().key_down("w"));
    push_key(SDLK_w, false);
    world.step();
    EXPECT_TRUE(world->input().key_up("w"));
}

TEST_F(WindowTest, F11TogglesFullscreen) {
    ASSERT_FALSE(window.fullscreen());
    push_key(SDLK_F11, true);
    world.step();
    EXPECT_TRUE(window.fullscreen());
    EXPECT_TRUE(world->input().key_down("f11"));
    // Release and press arrive in one step, and only the press may toggle. If the release toggled
    // too, the window would leave fullscreen and enter it again, and the check below would fail.
    push_key(SDLK_F11, false);
    push_key(SDLK_F11, true);
    world.step();
    EXPECT_FALSE(window.fullscreen());
}

TEST_F(WindowTest, LosingFocusTellsTheEngineAndReleasesHeldKeys) {
    push_key(SDLK_d, true);
    world.step();
    ASSERT_TRUE(world->input().key("d"));
    // No key-up follows for "d", because a window without focus gets no keyboard events. The loss
    // of focus itself has to release it.
    push_window_event(SDL_WINDOWEVENT_FOCUS_LOST);
    world.step();
    EXPECT_FALSE(world->focused());
    EXPECT_FALSE(world->input().key("d"));
    push_window_event(SDL_WINDOWEVENT_FOCUS_GAINED);
    world.step();
    EXPECT_TRUE(world->focused());
    // A fresh press must be reported, which shows that the mapper has forgotten the earlier hold
    // along with the engine.
    push_key(SDLK_d, true);
    world.step();
    EXPECT_TRUE(world->input().key_down("d"));
}

TEST_F(WindowTest, GoingToTheBackgroundSavesTheStoreAndComingBackRefocuses) {
    // The process id in the name keeps test runs that share a temporary directory from using each
    // other's file.
    const std::string path =
        ::testing::TempDir() + "bb_window_background_prefs_" + std::to_string(::getpid()) + ".json";
    std::remove(path.c_str());
    world->prefs().set_path(path);
    world->prefs().set_int("SpawnPos", 2);
    push_key(SDLK_w, true);
    world.step();
    SDL_Event e{};
    e.type = SDL_APP_WILLENTERBACKGROUND;
    push(e);
    world.step();
    EXPECT_FALSE(world->focused());
    EXPECT_FALSE(world->input().key("w"));
    // What was set before the phone took the app away is on disk, whatever happens to it next.
    engine::PreferenceStore stored(path);
    // A second store reads the file itself, so the value cannot come from the memory of the first.
    // The default of -1 would show that nothing was written.
    stored.load();
    EXPECT_EQ(stored.get_int("SpawnPos", -1), 2);
    e.type = SDL_APP_DIDENTERFOREGROUND;
    push(e);
    world.step();
    EXPECT_TRUE(world->focused());
    std::remove(path.c_str());
}

TEST_F(WindowTest, ALowMemoryWarningReachesTheEngine) {
    SDL_Event e{};
    e.type = SDL_APP_LOWMEMORY;
    push(e);
    world.step();
    // Only the start of the message is compared, because what follows depends on what the engine
    // had to drop.
    EXPECT_TRUE(world.logged_containing("engine: low memory, dropped "));
}

TEST_F(WindowTest, ClosingTheWindowOrQuittingAsksToQuit) {
    EXPECT_FALSE(window.quit_requested());
    SDL_Event q{};
    q.type = SDL_QUIT;
    push(q);
    world.step();
    EXPECT_TRUE(window.quit_requested());

    // This window is never opened, so the quit request is shown to work without a display. It is
    // declared before the services that point to it and is therefore destroyed after them.
    engine::sdl::Window other;
    engine::sdl::SdlAppServices services(&other, "com.basebreaker.game");
    EXPECT_FALSE(other.quit_requested());
    services.quit();
    EXPECT_TRUE(other.quit_requested());
    EXPECT_EQ(services.application_id(), "com.basebreaker.game");
}

TEST_F(WindowTest, OnlyWebAddressesAreHandedToTheDesktop) {
    engine::sdl::SdlAppServices services(&window, "id");
    EXPECT_FALSE(services.open_url("file:///etc/passwd")) << "a refusal is reported to the caller";
    EXPECT_TRUE(world.logged_containing("refused to open 'file:///etc/passwd'"));
}

// With no desktop opener to start a browser, the address is reported as not opened instead of vanishing.
TEST_F(WindowTest, AnAddressWithNoBrowserToOpenItIsReportedNotOpened) {
    engine::sdl::SdlAppServices services(&window, "id");
    const char* old_path = std::getenv("PATH");
    // setenv may invalidate the pointer that getenv returned, so the value is copied before PATH
    // is changed.
    const std::string kept = old_path ? old_path : "";
    ::setenv("PATH", "/nonexistent-bb-dir", 1);
    // The result is kept and checked only after PATH is restored, so the rest of the process has
    // its search path back whatever the outcome.
    const bool opened = services.open_url("https://example.com/policy");
    ::setenv("PATH", kept.c_str(), 1);
    EXPECT_FALSE(opened);
    EXPECT_TRUE(world.logged_containing("cannot open https://example.com/policy: no xdg-open"));
}

TEST_F(WindowTest, TheScreenSaverFollowsTheSleepTimeOut) {
    engine::sdl::SdlAppServices services(&window, "id");
    // -1 asks for the screen to stay on, which turns SDL's screen saver off. A positive timeout
    // turns it back on.
    services.set_screen_sleep_timeout(-1);
    EXPECT_FALSE(SDL_IsScreenSaverEnabled());
    services.set_screen_sleep_timeout(30);
    EXPECT_TRUE(SDL_IsScreenSaverEnabled());
}

TEST_F(WindowTest, GamepadsComingAndGoingThatCannotBeOpenedAreHarmless) {
    ASSERT_TRUE(window.start_gamepads());
    SDL_Event added{};
    added.type = SDL_CONTROLLERDEVICEADDED;
    // In an added event SDL's which is a device index, while in a removed event it is an instance
    // id. No device has index 42, so opening it fails, and the removal then names a pad that was
    // never opened.
    added.cdevice.which = 42;
    push(added);
    SDL_Event removed{};
    removed.type = SDL_CONTROLLERDEVICEREMOVED;
    removed.cdevice.which = 42;
    push(removed);
    world.step();
    EXPECT_EQ(window.input_mapper().gamepads_seen(), 0u);
}

// The game starts its gamepads after its first frame: a pad plugged in before then arrives as they start,
// and its buttons reach the game's input.
TEST_F(WindowTest, APadPluggedInBeforeGamepadsStartArrivesWhenTheyStart) {
    // SDL's own stand-in pad; the test holds SDL's joysticks open so it can plug one in first. A hidden
    // window never has the focus, which SDL wants before it passes a pad's buttons on.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    // SDL counts how often a subsystem is started, so this hold is separate from the window's own
    // and is given back by the SDL_QuitSubSystem at the end.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(index, 0) << SDL_GetError();
    // The index is only a place in SDL's current device list. The instance id stays with the pad,
    // so that is what is used to find it after the window has opened it.
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(index);
    world.step();
    EXPECT_FALSE(window.gamepads_started());
    EXPECT_FALSE(world.logged_containing("gamepad connected"));

    ASSERT_TRUE(window.start_gamepads());
    world.step();
    EXPECT_TRUE(world.logged_containing("input: gamepad connected"));
    // SDL returns a joystick here only if it is already open. The test has not opened it, so a
    // result that is not null shows that the window did.
    SDL_Joystick* pad = SDL_JoystickFromInstanceID(id);
    ASSERT_NE(pad, nullptr) << "the window opened the pad";
    // This sets the state of the virtual pad; the event comes out when SDL next updates its
    // joysticks, which the following step brings about.
    ASSERT_EQ(SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 1), 0) << SDL_GetError();
    world.step();
    EXPECT_TRUE(world->input().key("joystick button 0"));
    EXPECT_EQ(window.input_mapper().gamepads_seen(), 1u);

    // The button is still down when the pad goes, so the release seen after the next step comes
    // from the unplugging, not from a button event.
    EXPECT_EQ(SDL_JoystickDetachVirtual(index), 0) << SDL_GetError();
    world.step();
    EXPECT_FALSE(world->input().key("joystick button 0"));
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, nullptr);
}

} // namespace
