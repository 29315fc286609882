// The desktop controls in the real scenes, through the real input path: SDL events through the input
// mapper, the game's desktop keys, the UI. Pause toggles, Back closes what is on top, nothing of the
// level acts behind a panel, and a click shorter than a frame counts.
#include "app/game_hooks.h"
#include "app/options.h"
#include "engine/scene_io/scene_io.h"
#include "engine/sdl/input_mapper.h"
#include "engine/ui/button.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/ui_testing.h"
#include "game/menu/ui_customization.h"
#include "game/session/game_manager.h"
#include "test_world.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testing_support::TestWorld;

bool shown(const engine::Ref<engine::SceneObject>& r) {
    return r && r->active_in_scene();
}

class Controls : public ::testing::Test {
protected:
    void SetUp() override {
        auto& files = world->system<engine::SceneFiles>();
        files.set_asset_root(BB_ASSETS_DIR);
        files.register_scenes();
        world->system<engine::UiSystem>().set_screen_size({1280.0f, 720.0f});
        mapper.set_screen(engine::Vec2(1.0f), engine::Vec2(1280.0f, 720.0f));
        app::install_game(world.engine(), app::Options{});
        world->set_input_source([this](engine::Input& input, float) {
            mapper.begin_frame(input);
            for (const SDL_Event& e : pending) {
                mapper.handle(e, input);
            }
            pending.clear();
            app::handle_desktop_keys(world.engine());
        });
    }

    void load(const std::string& scene) {
        std::string error;
        ASSERT_TRUE(world->load_scene_now(scene, error)) << error;
        world.step();
    }
    // Into the level and past its intro, the creature under the player's control.
    void play() {
        load("Gameplay");
        gm = game::GameManager::instance.get();
        ASSERT_NE(gm, nullptr);
        // The fade after the intro covers the controls too, presses and keys alike.
        ASSERT_TRUE(world.step_until(
            [&] { return shown(gm->TpsPlayer) && shown(gm->PlayControl) && !shown(gm->FadePanel); },
            60 * 40));
        world.step(5);
    }

    // One frame with these events.
    void frame(std::vector<SDL_Event> events) {
        pending = std::move(events);
        world.step();
    }
    static SDL_Event key(SDL_Keycode code, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.sym = code;
        return e;
    }
    // A key pressed in one frame and let go in the next, as a player taps it.
    void tap(SDL_Keycode code) {
        frame({key(code, true)});
        frame({key(code, false)});
    }
    static SDL_Event pad(Uint8 button, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
        e.cbutton.which = 1;
        e.cbutton.button = button;
        return e;
    }
    void tap_pad(Uint8 button) {
        frame({pad(button, true)});
        frame({pad(button, false)});
    }
    static SDL_Event mouse(bool down, engine::Vec2 at) {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = static_cast<int>(at.x);
        e.button.y = static_cast<int>(at.y);
        return e;
    }
    // Where a click on the object lands, in window pixels.
    engine::Vec2 window_point(const std::string& path) {
        engine::SceneObject* obj = engine::ui_testing::find(world.engine(), path);
        engine::Vec2 ui{0.0f};
        EXPECT_TRUE(obj && engine::ui_testing::click_point(world.engine(), *obj, ui)) << path;
        return world->system<engine::UiSystem>().to_input_position(ui);
    }
    bool interactable(const std::string& name) {
        engine::SceneObject* o = engine::ui_testing::find(world.engine(), name);
        auto* b = o ? o->get_component<engine::Button>() : nullptr;
        return b && b->interactable;
    }
    bool active(const std::string& path) {
        engine::SceneObject* o = engine::ui_testing::find(world.engine(), path);
        return o && o->active_in_scene();
    }

    TestWorld world;
    engine::sdl::InputMapper mapper;
    std::vector<SDL_Event> pending;
    game::GameManager* gm = nullptr;
};

TEST_F(Controls, EscapePAndStartEachPauseAndResume) {
    play();
    struct Case {
        const char* what;
        bool pad;
        int code;
    };
    const Case cases[] = {
        {"Escape", false, SDLK_ESCAPE}, {"P", false, SDLK_p}, {"Start", true, SDL_CONTROLLER_BUTTON_START}};
    for (const Case& c : cases) {
        auto press = [&] {
            if (c.pad) {
                tap_pad(static_cast<Uint8>(c.code));
            } else {
                tap(c.code);
            }
        };
        press();
        EXPECT_TRUE(shown(gm->PausePanel)) << c.what << " pauses";
        EXPECT_LT(world->time_scale(), 0.01f) << c.what;
        world.step(10);
        press();
        EXPECT_FALSE(shown(gm->PausePanel)) << c.what << " resumes";
        EXPECT_FLOAT_EQ(world->time_scale(), 1.0f) << c.what;
        world.step(10);
        EXPECT_FALSE(shown(gm->PausePanel)) << c.what << " stays resumed";
    }
}

TEST_F(Controls, NoGameplayKeyActsBehindAPanel) {
    play();
    ASSERT_TRUE(interactable("StompButton"));
    ASSERT_TRUE(interactable("ZavelButton"));
    auto powers_untouched = [&](const char* what) {
        tap(SDLK_SPACE);
        tap(SDLK_q);
        world.step(5);
        EXPECT_TRUE(interactable("StompButton")) << "stomp fired behind " << what;
        EXPECT_TRUE(interactable("ZavelButton")) << "burst fired behind " << what;
    };
    tap(SDLK_ESCAPE);
    ASSERT_TRUE(shown(gm->PausePanel));
    powers_untouched("the pause panel");
    tap(SDLK_ESCAPE);

    gm->ShowObjectivePanel("show");
    world.step();
    powers_untouched("the objective panel");
    gm->ShowObjectivePanel("hide");

    game::UICustomization::Instance->CustomizeControll();
    world.step();
    powers_untouched("the layout editor");
    game::UICustomization::Instance->Exit();
    world.step();

    // The same keys work on the bare level.
    tap(SDLK_SPACE);
    world.step(2);
    EXPECT_FALSE(interactable("StompButton")) << "Space stomps while playing";
}

TEST_F(Controls, BackClosesTheTopmostPanelAndPausesOnlyTheBareLevel) {
    play();
    // The objective panel first: Back closes it and opens no pause panel beneath.
    gm->ShowObjectivePanel("show");
    world.step();
    tap(SDLK_ESCAPE);
    EXPECT_FALSE(shown(gm->ObjectivePanel));
    EXPECT_FALSE(shown(gm->PausePanel)) << "no pause panel left under the objective";
    EXPECT_FLOAT_EQ(world->time_scale(), 1.0f);
    // P does not pause over another panel.
    gm->ShowObjectivePanel("show");
    world.step();
    tap(SDLK_p);
    EXPECT_FALSE(shown(gm->PausePanel));
    tap_pad(SDL_CONTROLLER_BUTTON_B);
    EXPECT_FALSE(shown(gm->ObjectivePanel)) << "the pad's B is Back on a panel";

    // The layout editor: Back leaves it as its Cancel does.
    auto* editor = game::UICustomization::Instance.get();
    editor->CustomizeControll();
    world.step();
    ASSERT_TRUE(shown(editor->drageableUICanvas));
    tap(SDLK_ESCAPE);
    EXPECT_FALSE(shown(editor->drageableUICanvas));
    EXPECT_TRUE(shown(editor->playerControllCanvas));
    EXPECT_FALSE(shown(gm->PausePanel));
    EXPECT_FLOAT_EQ(world->time_scale(), 1.0f);

    // On the bare level the pad's B stays the pickup and does not pause.
    tap_pad(SDL_CONTROLLER_BUTTON_B);
    EXPECT_FALSE(shown(gm->PausePanel));

    // The fail panel waits for a choice.
    gm->GameFail();
    world.step();
    tap(SDLK_ESCAPE);
    EXPECT_TRUE(shown(gm->FailPanel));
    EXPECT_FALSE(shown(gm->PausePanel));
}

TEST_F(Controls, BackInTheMenuAsksBeforeQuittingAndClosesEachPanel) {
    load("MainMenu");
    world.step(2);
    tap(SDLK_ESCAPE);
    EXPECT_TRUE(active("Canvas/ExitPanel")) << "Escape on the hub asks before quitting";
    EXPECT_FALSE(active("Canvas/MainMenuPanel"));
    tap(SDLK_ESCAPE);
    EXPECT_FALSE(active("Canvas/ExitPanel"));
    EXPECT_TRUE(active("Canvas/MainMenuPanel"));

    // A click whose press and release land in one frame (a touchpad tap) opens the settings.
    const engine::Vec2 at = window_point("Canvas/MainMenuPanel/Settings");
    frame({mouse(true, at), mouse(false, at)});
    ASSERT_TRUE(active("Canvas/SettingPanel")) << "the instant click counted";
    tap_pad(SDL_CONTROLLER_BUTTON_B);
    EXPECT_FALSE(active("Canvas/SettingPanel"));
    EXPECT_TRUE(active("Canvas/MainMenuPanel"));
    EXPECT_FALSE(active("Canvas/ExitPanel"));
}

} // namespace
