// The test-mode simulator of ad networks A and B: configurable fill, latency and failures, callbacks from
// a worker thread, shown ads as a full-screen overlay with a countdown, the banner as a strip at the bottom.
#pragma once

#include "platform/ads/ad_overlay.h"
#include "platform/ads/ad_services.h"
#include "platform/ads/simulator_config.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::ads {

namespace detail {
class SimCore;
class SimulatedNetworkA;
class SimulatedNetworkB;
} // namespace detail

enum class AdFormat { Banner, Interstitial, Rewarded, RewardedInterstitial, Placement };

// One load asked of a network, as the simulator saw it (placements are network B's).
struct LoadRecord {
    AdFormat format = AdFormat::Banner;
    std::string ad_unit_id;
    std::vector<std::string> keywords;
};

// The banner on screen.
struct BannerStrip {
    std::string ad_unit_id;
    ScreenRect rect;
};

class Simulator final : public AdServices {
public:
    // The settings are range-checked; set_config says what it had to fix.
    explicit Simulator(SimulatorConfig config = {});
    // Stops the worker; ad objects still held elsewhere go quiet.
    ~Simulator() override;
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    NetworkA& network_a() override;
    NetworkB& network_b() override;
    void update(float real_dt) override;
    bool takes_pointer_input() const override;
    bool pointer_down(engine::Vec2 position, engine::Vec2 screen) override;
    void draw(engine::UiDrawList& list, engine::Vec2 screen) const override;
    engine::Vec2 banner_insets(engine::Vec2 screen) const override;

    // [Controls] main thread
    SimulatorConfig config() const;
    // Applies the settings after range checks; returns the lines naming fields that were fixed.
    std::vector<std::string> set_config(SimulatorConfig config);
    void set_show_policy(ShowPolicy policy);
    AdOverlay& overlay();
    const AdOverlay& overlay() const;
    // Blocks until the callbacks due by the simulator's clock have run on the worker.
    void wait_idle();
    // Seconds of real time fed to update() so far.
    double clock() const;

    // [Inspection] what the game asked of the networks
    bool pause_on_background() const;
    RequestConfiguration request_configuration() const;
    std::vector<LoadRecord> load_history() const;
    std::string game_id() const;
    bool test_mode() const;
    std::vector<MetaData> metadata_history() const;
    // The latest "consent" value of a "gdpr" record.
    std::optional<std::string> consent() const;
    // Network B: loaded and not shown since.
    bool placement_ready(const std::string& placement_id) const;
    std::optional<BannerStrip> banner(engine::Vec2 screen) const;

private:
    std::shared_ptr<detail::SimCore> core_;
    std::unique_ptr<detail::SimulatedNetworkA> a_;
    std::unique_ptr<detail::SimulatedNetworkB> b_;
};

} // namespace platform::ads
