// The game's wiring into the engine for the executable.
#include "app/game_hooks.h"

#include "engine/core/component.h"
#include "engine/gfx/world_ui.h"
#include "engine/ui/back_stack.h"
#include "engine/ui/navigation.h"
#include "game/ads/ad_system.h"
#include "game/cutscene/intro_skip.h"
#include "game/menu/player_settings.h"
#include "game/menu/settings_pages.h"
#include "game/profile/pref_keys.h"
#include "game/registration.h"
#include "game/scenes.h"
#include "game/session/game_manager.h"
#include "game/world/sound_cues.h"

namespace app {
namespace {

platform::ads::AdOverlay* shown_ad(engine::Engine& engine) {
    auto* ads = engine.find_system<game::AdSystem>();
    auto* sim = ads ? ads->simulator() : nullptr;
    return sim && sim->overlay().takes_pointer_input() ? &sim->overlay() : nullptr;
}

bool shown(const engine::Ref<engine::SceneObject>& r) {
    return r && r->active_in_scene();
}

} // namespace

void install_game(engine::Engine& engine, const Options& options) {
    game::register_all_components(engine::ComponentRegistry::get());
    // The player's controls, volumes, display and UI scale, as stored.
    game::settings::load_and_apply(engine);
    game::cues::install_button_clicks(engine);
    // Floating bars over structures follow the camera the scene is drawn with.
    engine::gfx::install_world_ui_projection(engine);
    // Nobody is there to press an ad's close control in a headless or scripted run: shown ads play
    // to their end (a rewarded one then pays out).
    if (options.ads_play_through) {
        engine.system<game::AdSystem>().force_show_policy(platform::ads::ShowPolicy::Complete);
    }
    // Buttons by d-pad and A in menus and on the panels that freeze the level, never mid-play (where
    // the same keys walk and stomp) and never under a shown ad.
    engine.system<engine::UiNavigation>().set_enabled_when([&engine] {
        return !shown_ad(engine) &&
               (engine.scene_name() != game::kGameplayScene || engine.time_scale() < game::kFrozenBelow);
    });
    engine.add_focus_listener([&engine](bool focused) {
        if (focused || game::pref::read_int(engine.prefs(), game::pref::PauseOnFocusLoss) == 0 ||
            engine.scene_name() != game::kGameplayScene) {
            return;
        }
        auto* gm = game::GameManager::instance.get();
        // Only from normal play: a panel that already froze the game stays as it is.
        if (!gm || shown(gm->PausePanel) || shown(gm->FailPanel) || shown(gm->CompletePanel) ||
            shown(gm->ObjectivePanel) || engine.time_scale() < game::kFrozenBelow) {
            return;
        }
        gm->GamePause();
    });
}

void handle_desktop_keys(engine::Engine& engine) {
    const engine::Input& in = engine.input();
    // A shown ad closes from the keyboard or a gamepad too, once its close control is on.
    if (auto* ad = shown_ad(engine)) {
        if (in.key_down("escape") || in.key_down("return") || in.key_down("joystick button 0") ||
            in.key_down("joystick button 1")) {
            ad->close();
        }
        return;
    }
    // An open options panel goes back first (a rebinding that waits gets the key instead).
    if ((in.key_down("escape") || in.key_down("joystick button 6") || in.action_down("Pause")) &&
        game::SettingsPages::back()) {
        return;
    }
    // While a skippable intro plays, Escape is held to skip it, not to pause.
    if (game::IntroSkip::taking_input()) {
        return;
    }
    auto& back = engine.system<engine::BackStack>();
    const bool in_level = engine.scene_name() == game::kGameplayScene;
    // The pad's B is Back wherever a panel or a menu is up; on the bare level it stays the pickup.
    const bool pad_back = in.key_down("joystick button 1") && (!in_level || back.panel_shown());
    if (in.key_down("escape") || pad_back) {
        back.back();
        return;
    }
    // P and Start toggle the pause: they pause the bare level and close the pause panel, nothing else.
    if (in_level && (in.key_down("p") || in.key_down("joystick button 7") || in.action_down("Pause"))) {
        auto* gm = game::GameManager::instance.get();
        engine::SceneObject* top = back.top_panel();
        if (!top || (gm && top == gm->PausePanel.get())) {
            back.back();
        }
    }
}

std::string level_state(engine::Engine& engine) {
    auto* gm = game::GameManager::instance.get();
    if (engine.scene_name() != game::kGameplayScene || !gm) {
        return "not in the level";
    }
    if (shown(gm->CompletePanel)) {
        return "complete";
    }
    return shown(gm->FailPanel) ? "failed" : "playing";
}

void draw_overlays(engine::Engine& engine, engine::UiDrawList& list, int width, int height) {
    game::AdSystem::draw_over_ui(engine, list, width, height);
}

} // namespace app
