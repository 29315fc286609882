// AdSystem: the networks' frame pump, their claim on pointer presses and their place in the draw list.
#include "game/ads/ad_system.h"

#include "engine/ui/ui_system.h"

namespace game {

AdSystem::AdSystem(engine::Engine& engine) : engine_(engine) {
    set_services(std::make_unique<platform::ads::Simulator>());
    // An ad on screen covers the game's UI, so it sees each press first.
    engine_.system<engine::UiSystem>().set_press_filter([this](engine::Vec2 position) {
        return services_->pointer_down(position, engine_.system<engine::UiSystem>().screen_size());
    });
    // A full-screen ad takes the screen the way it does on a phone: the world waits behind it. The
    // banner is no full-screen ad and holds nothing.
    engine_.set_clock_hold([this] { return services_->takes_pointer_input(); });
}

AdSystem::~AdSystem() {
    if (auto* ui = engine_.find_system<engine::UiSystem>()) {
        ui->set_press_filter({});
    }
    engine_.set_clock_hold({});
}

void AdSystem::set_services(std::unique_ptr<platform::ads::AdServices> services) {
    if (!services) {
        return;
    }
    services_ = std::move(services);
    simulator_ = dynamic_cast<platform::ads::Simulator*>(services_.get());
    if (simulator_ && forced_policy_) {
        simulator_->set_show_policy(*forced_policy_);
    }
}

std::vector<std::string> AdSystem::apply_simulator_config(platform::ads::SimulatorConfig config) {
    if (!simulator_) {
        return {};
    }
    if (forced_policy_) {
        config.show_policy = *forced_policy_;
    }
    return simulator_->set_config(config);
}

void AdSystem::force_show_policy(std::optional<platform::ads::ShowPolicy> policy) {
    forced_policy_ = policy;
    if (simulator_ && policy) {
        simulator_->set_show_policy(*policy);
    }
}

void AdSystem::on_input() {
    services_->update(engine_.time().unscaled_delta);
    keep_clear_of_banner();
}

void AdSystem::keep_clear_of_banner() {
    auto& ui = engine_.system<engine::UiSystem>();
    const engine::Vec2 insets = services_->banner_insets(ui.screen_size());
    ui.set_safe_insets(insets.x, insets.y);
}

void AdSystem::draw(engine::UiDrawList& list, engine::Vec2 screen) const {
    services_->draw(list, screen);
}

void AdSystem::draw_over_ui(engine::Engine& engine, engine::UiDrawList& list, int width, int height) {
    if (const AdSystem* ads = engine.find_system<AdSystem>()) {
        ads->draw(list, engine::Vec2(static_cast<float>(width), static_cast<float>(height)));
    }
}

} // namespace game
