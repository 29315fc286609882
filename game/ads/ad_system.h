// AdSystem: the ad networks of a run as an engine system: pumps them once a frame, lets a shown ad take the
// pointer before the game's UI, and draws the banner and full-screen ads above the game's UI.
#pragma once

#include "engine/core/engine.h"
#include "engine/core/ui_draw.h"
#include "platform/ads/ad_services.h"
#include "platform/ads/simulator.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace game {

// Reached through engine.system<AdSystem>(). It starts with the test-mode simulator; a build with real
// networks hands its adapters to set_services before the start scene loads.
class AdSystem : public engine::EngineSystem {
public:
    explicit AdSystem(engine::Engine& engine);
    ~AdSystem() override;

    platform::ads::AdServices& services() { return *services_; }
    // The simulator when that is what runs, else nullptr.
    platform::ads::Simulator* simulator() { return simulator_; }
    void set_services(std::unique_ptr<platform::ads::AdServices> services);

    // The start scene's simulator settings; returns the lines naming fields that had to be fixed. A policy
    // forced by the run (headless, autoplay) wins over the scene's.
    std::vector<std::string> apply_simulator_config(platform::ads::SimulatorConfig config);
    // How shown ads end for the rest of the run, whatever the scene says; nullopt lets the scene's settings
    // decide again from their next apply.
    void force_show_policy(std::optional<platform::ads::ShowPolicy> policy);

    // Once a frame, with the real frame time: network callbacks posted to the main thread run here, and
    // the UI is told which strip the banner covers, so the game's controls sit clear of it.
    void on_input() override;
    void keep_clear_of_banner();

    // Appends the banner and any full-screen ad for a screen of `screen` pixels.
    void draw(engine::UiDrawList& list, engine::Vec2 screen) const;
    // The same for the app's frame, when the engine has ad networks at all.
    static void draw_over_ui(engine::Engine& engine, engine::UiDrawList& list, int width, int height);

private:
    engine::Engine& engine_;
    std::unique_ptr<platform::ads::AdServices> services_;
    platform::ads::Simulator* simulator_ = nullptr;
    std::optional<platform::ads::ShowPolicy> forced_policy_;
};

} // namespace game
