// The phone's lifecycle through the real window: going to the background mid-level pauses it and saves
// the store, as the desktop's focus loss does; the player's setting can keep it running; a replay loses
// the focus where its run did. And the scripted player keeps playing in a window that lost the focus.
#include "app/autoplay.h"
#include "app/game_hooks.h"
#include "app/input_log.h"
#include "engine/core/prefs.h"
#include "engine/scene_io/scene_io.h"
#include "engine/sdl/window.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/ui_testing.h"
#include "game/session/game_manager.h"
#include "test_world.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <unistd.h>

namespace {

// Queues a window event, read by the window's next pump.
void push_window_event(Uint8 event) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

class Lifecycle : public ::testing::Test {
protected:
    void SetUp() override {
        engine::sdl::WindowOptions o;
        o.hidden = true;
        o.width = 320;
        o.height = 200;
        o.vsync = false;
        std::string error;
        if (!window.open(o, error)) {
            GTEST_SKIP() << "no display can be opened (" << error
                         << "); scripts/test runs these under xvfb-run";
        }
        // ctest runs each case in a process of its own, side by side: one file each.
        prefs_path = ::testing::TempDir() + "bb_lifecycle_prefs_" + std::to_string(::getpid()) + ".json";
        std::remove(prefs_path.c_str());
        world->prefs().set_path(prefs_path);
        window.attach_input(world.engine());
        ASSERT_NO_FATAL_FAILURE(start_level(world));
    }
    // The game's wiring and the real level, past the intro, in normal play.
    static void start_level(testing_support::TestWorld& w) {
        app::install_game(w.engine(), app::Options{});
        auto& files = w->system<engine::SceneFiles>();
        files.set_asset_root(BB_ASSETS_DIR);
        files.register_scenes();
        w->system<engine::UiSystem>().set_screen_size({1280.0f, 720.0f});
        std::string error;
        ASSERT_TRUE(w->load_scene_now("Gameplay", error)) << error;
        w.advance(16.0);
        ASSERT_GT(w->time_scale(), 0.5f);
    }
    void TearDown() override { std::remove(prefs_path.c_str()); }

    void send(Uint32 type) {
        SDL_Event e{};
        e.type = type;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
        world.step();
    }
    bool paused() {
        auto& gm = *game::GameManager::instance.get();
        return gm.PausePanel && gm.PausePanel->active_in_scene() && world->time_scale() < 0.5f;
    }

    testing_support::TestWorld world;
    engine::sdl::Window window;
    std::string prefs_path;
};

TEST_F(Lifecycle, GoingToTheBackgroundMidLevelPausesAndSaves) {
    world->prefs().set_int("SpawnPos", 1);
    send(SDL_APP_WILLENTERBACKGROUND);
    EXPECT_TRUE(paused());
    engine::PreferenceStore stored(prefs_path);
    stored.load();
    EXPECT_EQ(stored.get_int("SpawnPos", -1), 1);
    // Back in front, the level waits on its pause panel for the player.
    send(SDL_APP_DIDENTERFOREGROUND);
    EXPECT_TRUE(world->focused());
    EXPECT_TRUE(paused());
}

TEST_F(Lifecycle, WithPauseOnFocusLossOffTheLevelRunsOn) {
    world->prefs().set_int("PauseOnFocusLoss", 0);
    send(SDL_APP_WILLENTERBACKGROUND);
    EXPECT_FALSE(world->focused());
    EXPECT_FALSE(paused());
    engine::PreferenceStore stored(prefs_path);
    stored.load();
    EXPECT_EQ(stored.get_int("PauseOnFocusLoss", -1), 0) << "saved all the same";
}

// A run recorded across a focus loss replays the same, with no window's focus of its own: the button held
// when the focus went is let go without its click, and the level pauses where the run paused.
class ReplayedFocus : public Lifecycle {
protected:
    // A finger, which the window's mouse never moves.
    static constexpr int kTouch = 5;
    // Records this many frames of the fixture's windowed level, `script` pressing the pointer, to a log.
    void record(int frames, const std::function<void(int, engine::Input&)>& script) {
        log_path = ::testing::TempDir() + "bb_focus_replay_" + std::to_string(::getpid()) + ".txt";
        std::string error;
        app::ReplayHeader header;
        header.scene = "Gameplay";
        ASSERT_TRUE(recorder.open(log_path, header, error)) << error;
        int frame = 0;
        world->set_input_source([&](engine::Input& input, float dt) {
            window.pump_events(world.engine());
            script(frame, input);
            ASSERT_TRUE(recorder.write(app::capture_input(input, dt, world->focused())));
        });
        for (; frame < frames; ++frame) {
            world.step();
        }
        world->set_input_source({});
        ASSERT_TRUE(recorder.finish());
    }
    // Plays the log in a second world set up as the fixture's, without a window; true when it ends paused.
    bool replay_paused(int pause_on_focus_loss) {
        std::string error;
        app::InputReplay replay;
        EXPECT_TRUE(replay.load(log_path, error)) << error;
        testing_support::TestWorld other;
        const std::string prefs = prefs_path + ".replay";
        other->prefs().set_path(prefs);
        other->prefs().set_int("PauseOnFocusLoss", pause_on_focus_loss);
        start_level(other);
        size_t next = 0;
        std::vector<std::string> held;
        other->set_input_source([&](engine::Input&, float) {
            if (const app::InputFrame* f = replay.frame(next++)) {
                app::apply_frame(other.engine(), *f, held);
            }
        });
        other.step(static_cast<int>(replay.frame_count()));
        EXPECT_FALSE(other->focused()) << "the run ended unfocused";
        const bool result = paused_in(other.engine());
        std::remove(prefs.c_str());
        return result;
    }
    static bool paused_in(engine::Engine& engine) {
        auto* gm = game::GameManager::instance.get();
        return gm && gm->PausePanel && gm->PausePanel->active_in_scene() && engine.time_scale() < 0.5f;
    }
    void TearDown() override {
        std::remove(log_path.c_str());
        Lifecycle::TearDown();
    }
    void lose_focus_now() { push_window_event(SDL_WINDOWEVENT_FOCUS_LOST); }

    app::InputRecorder recorder;
    std::string log_path;
};

TEST_F(ReplayedFocus, TheButtonHeldWhenTheFocusWentIsNotClicked) {
    world->prefs().set_int("PauseOnFocusLoss", 0);
    engine::SceneObject* button = world->find("PauseButton");
    ASSERT_NE(button, nullptr);
    engine::Vec2 ui{0.0f};
    ASSERT_TRUE(engine::ui_testing::click_point(world.engine(), *button, ui));
    const engine::Vec2 at = world->system<engine::UiSystem>().to_input_position(ui);
    record(30, [&](int frame, engine::Input& input) {
        if (frame == 2) {
            input.set_pointer(kTouch, at, true);
        } else if (frame == 10) {
            lose_focus_now(); // read with the next frame's events
        }
    });
    ASSERT_FALSE(world->focused());
    ASSERT_FALSE(paused()) << "the held pause button was let go, not clicked";
    EXPECT_FALSE(replay_paused(0)) << "the replay clicked the pause button the run let go of";
}

TEST_F(ReplayedFocus, TheLevelPausesWhereTheRunLostTheFocus) {
    record(30, [&](int frame, engine::Input&) {
        if (frame == 10) {
            lose_focus_now();
        }
    });
    ASSERT_FALSE(world->focused());
    ASSERT_TRUE(paused()) << "the default pauses on focus loss";
    EXPECT_TRUE(replay_paused(1)) << "the replay ran on where the run paused";
}

// The scripted player in a window that another window took the focus from, as on a display shared with
// other tests: every tap it makes after that must still land.
class UnfocusedAutoplay : public ::testing::Test {
protected:
    void SetUp() override {
        engine::sdl::WindowOptions o;
        o.hidden = true;
        o.width = 640;
        o.height = 360;
        o.vsync = false;
        std::string error;
        if (!window.open(o, error)) {
            GTEST_SKIP() << "no display can be opened (" << error
                         << "); scripts/test runs these under xvfb-run";
        }
        prefs_path = ::testing::TempDir() + "bb_unfocused_prefs_" + std::to_string(::getpid()) + ".json";
        std::remove(prefs_path.c_str());
        world->prefs().set_path(prefs_path);
        app::install_game(world.engine(), app::Options{});
        auto& files = world->system<engine::SceneFiles>();
        files.set_asset_root(BB_ASSETS_DIR);
        files.register_scenes();
        world->system<engine::UiSystem>().set_screen_size({640.0f, 360.0f});
        autoplay.verbose = false;
        // The executable's order: the window's events, then the scripted player, then the desktop keys.
        world->set_input_source([this](engine::Input& input, float) {
            window.pump_events(world.engine());
            autoplay.drive(world.engine(), input);
            app::handle_desktop_keys(world.engine());
        });
    }
    void TearDown() override { std::remove(prefs_path.c_str()); }

    void lose_focus() {
        ASSERT_NO_FATAL_FAILURE(push_window_event(SDL_WINDOWEVENT_FOCUS_LOST));
        world.step();
        ASSERT_FALSE(world->focused());
    }

    testing_support::TestWorld world{15.0f};
    engine::sdl::Window window;
    app::Autoplay autoplay{false};
    std::string prefs_path;
};

TEST_F(UnfocusedAutoplay, AcceptsTheConsentPrompt) {
    std::string error;
    ASSERT_TRUE(world->load_scene_now("Splash", error)) << error;
    lose_focus();
    // Well before the scripted player would try a lost tap again (8 s at 15 frames a second).
    EXPECT_TRUE(world.step_until([&] { return world->scene_name() != "Splash"; }, 120))
        << "still on the consent prompt";
    EXPECT_FALSE(world->focused());
}

TEST_F(UnfocusedAutoplay, ResumesTheLevelThatLosingFocusPaused) {
    std::string error;
    ASSERT_TRUE(world->load_scene_now("Gameplay", error)) << error;
    auto* gm = game::GameManager::instance.get();
    ASSERT_NE(gm, nullptr);
    auto playing = [&] { return gm->PlayControl && gm->PlayControl->active_in_scene(); };
    // During the intro, then in play: each time the pause panel the focus loss brought goes away again.
    world.advance(2.0);
    ASSERT_FALSE(playing()) << "still in the intro";
    lose_focus();
    ASSERT_TRUE(gm->PausePanel->active_in_scene()) << "the player's default pauses on focus loss";
    ASSERT_TRUE(world.step_until(playing, 900)) << "the intro did not go on";
    EXPECT_FALSE(gm->PausePanel->active_in_scene());
    ASSERT_NO_FATAL_FAILURE(push_window_event(SDL_WINDOWEVENT_FOCUS_GAINED));
    world.step();
    lose_focus();
    ASSERT_TRUE(gm->PausePanel->active_in_scene());
    world.advance(2.0);
    EXPECT_FALSE(gm->PausePanel->active_in_scene());
    EXPECT_GT(world->time_scale(), 0.5f);
    EXPECT_EQ(autoplay.outcome(), app::Autoplay::Outcome::Running);
}

} // namespace
