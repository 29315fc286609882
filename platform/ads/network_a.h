// Ad network A as the game calls it: options, request configuration, initialization, the banner,
// interstitial, rewarded and rewarded-interstitial formats, and the main-thread executor.
// Every call is made on the main thread; events and callbacks may arrive on a network thread, so
// handlers that change game state post their work to main_thread_executor().
#pragma once

#include "platform/ads/ad_event.h"
#include "platform/ads/main_thread_executor.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::ads {

enum class AdErrorCode {
    Internal,
    InvalidRequest,
    NetworkError,
    NoFill,
    NotInitialized,
    NotReady,
    AlreadyShowing,
    ShowFailed
};

const char* ad_error_code_name(AdErrorCode code);

struct AdError {
    AdErrorCode code = AdErrorCode::Internal;
    std::string message;
};

// What a rewarded format says the viewer earned.
struct Reward {
    std::string type;
    double amount = 0.0;
};

// One ad request: targeting keywords, nothing else.
class AdRequest {
public:
    AdRequest& add_keyword(std::string keyword);
    const std::vector<std::string>& keywords() const { return keywords_; }

private:
    std::vector<std::string> keywords_;
};

enum class ChildDirectedTreatment { Unspecified, ChildDirected, NotChildDirected };

struct RequestConfiguration {
    ChildDirectedTreatment tag_for_child_directed_treatment = ChildDirectedTreatment::Unspecified;
    std::vector<std::string> test_device_ids;
};

enum class AdPosition { Top, Bottom };

// A banner size in pixels; the smart banner spans the screen width and picks its height from the
// screen height.
struct AdSize {
    int width = 320;
    int height = 50;
    bool smart = false;

    static AdSize smart_banner() { return AdSize{0, 0, true}; }
};

struct InitializationStatus {
    bool initialized = false;
    std::string description;
};

// Banner: shown by the network as soon as it has loaded, until destroyed.
class BannerView {
public:
    virtual ~BannerView() = default;
    virtual void load_ad(const AdRequest& request) = 0;
    // Takes the banner off the screen for good; no event of it runs after this returns.
    virtual void destroy() = 0;

    AdEvent<> on_ad_loaded;
    AdEvent<const AdError&> on_ad_failed_to_load;
    AdEvent<> on_ad_opening;
    AdEvent<> on_ad_closed;
};

class InterstitialAd {
public:
    virtual ~InterstitialAd() = default;
    virtual void load_ad(const AdRequest& request) = 0;
    // True from the loaded report until the ad is shown.
    virtual bool is_loaded() const = 0;
    virtual void show() = 0;
    // No event of it runs after this returns (a destroyed ad also stops when it is deleted).
    virtual void destroy() = 0;

    AdEvent<> on_ad_loaded;
    AdEvent<const AdError&> on_ad_failed_to_load;
    AdEvent<> on_ad_opening;
    AdEvent<> on_ad_closed;
    AdEvent<const AdError&> on_ad_failed_to_show;
};

class RewardedAd {
public:
    virtual ~RewardedAd() = default;
    virtual void load_ad(const AdRequest& request) = 0;
    // True from the loaded report until the ad is shown.
    virtual bool is_loaded() const = 0;
    virtual void show() = 0;
    virtual void destroy() = 0;

    AdEvent<> on_ad_loaded;
    AdEvent<const AdError&> on_ad_failed_to_load;
    AdEvent<> on_ad_opening;
    AdEvent<const AdError&> on_ad_failed_to_show;
    AdEvent<> on_ad_closed;
    // Raised once the viewer has watched enough, before the ad closes.
    AdEvent<const Reward&> on_user_earned_reward;
};

// Handed over already loaded by NetworkA::load_rewarded_interstitial_ad; shows once.
class RewardedInterstitialAd {
public:
    virtual ~RewardedInterstitialAd() = default;
    virtual void show(std::function<void(const Reward&)> on_reward) = 0;
    virtual void destroy() = 0;

    AdEvent<> on_ad_did_present;
    AdEvent<> on_ad_did_dismiss;
    AdEvent<const AdError&> on_ad_failed_to_present;
};

// Receives the loaded ad, or nullptr and the error.
using RewardedInterstitialLoadCallback =
    std::function<void(std::unique_ptr<RewardedInterstitialAd> ad, std::optional<AdError> error)>;

class NetworkA {
public:
    virtual ~NetworkA() = default;

    // Pauses the app while a full-screen ad is up; an option that only applies on iOS.
    virtual void set_ios_app_pause_on_background(bool pause) = 0;
    virtual void set_request_configuration(const RequestConfiguration& configuration) = 0;
    // Starts the network; `on_complete` runs once, on a network thread, whatever the outcome.
    // Loads asked for before it completes wait for it.
    virtual void initialize(std::function<void(const InitializationStatus&)> on_complete) = 0;

    virtual std::unique_ptr<BannerView> create_banner_view(const std::string& ad_unit_id, AdSize size,
                                                           AdPosition position) = 0;
    virtual std::unique_ptr<InterstitialAd> create_interstitial_ad(const std::string& ad_unit_id) = 0;
    virtual std::unique_ptr<RewardedAd> create_rewarded_ad(const std::string& ad_unit_id) = 0;
    // `on_loaded` runs on a network thread, as long as the network is running.
    virtual void load_rewarded_interstitial_ad(const std::string& ad_unit_id, const AdRequest& request,
                                               RewardedInterstitialLoadCallback on_loaded) = 0;

    virtual MainThreadExecutor& main_thread_executor() = 0;
};

} // namespace platform::ads
