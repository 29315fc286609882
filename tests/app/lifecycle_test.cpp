// The phone's lifecycle through the real window: going to the background mid-level pauses it and saves
// the store, as the desktop's focus loss does; the player's setting can keep it running.
#include "app/game_hooks.h"
#include "engine/core/prefs.h"
#include "engine/scene_io/scene_io.h"
#include "engine/sdl/window.h"
#include "engine/ui/ui_system.h"
#include "game/session/game_manager.h"
#include "test_world.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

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
        app::install_game(world.engine(), app::Options{});
        auto& files = world->system<engine::SceneFiles>();
        files.set_asset_root(BB_ASSETS_DIR);
        files.register_scenes();
        world->system<engine::UiSystem>().set_screen_size({1280.0f, 720.0f});
        ASSERT_TRUE(world->load_scene_now("Gameplay", error)) << error;
        // Past the intro, in normal play.
        world.advance(16.0);
        ASSERT_GT(world->time_scale(), 0.5f);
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

} // namespace
