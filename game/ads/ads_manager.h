// AdsManager: the one advertising component of a run. It starts both ad networks from the start scene, asks
// for consent on the first launch, survives every scene change, shows the flow-point interstitial and the
// rewarded ad, and hands earned rewards to Constants::RewardedAd.
#pragma once

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "platform/ads/ad_services.h"
#include "platform/ads/network_a.h"
#include "platform/ads/network_b.h"
#include "platform/ads/simulator_config.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace game {

// An event list set in the editor: handlers by target and method name. The manager keeps them with the
// scene but raises none of them.
struct EditorEventList {
    std::vector<engine::Ref<engine::Component>> targets;
    std::vector<std::string> methods;
};

// Network callbacks may arrive on a network thread. Every one of them, log-only ones included, is posted to
// network A's main-thread executor, so the manager's state, the game and the log see them on the main
// thread in the order they arrived; a callback that lands after the manager is gone does nothing.
class AdsManager : public engine::Component,
                   public platform::ads::InitializationListener,
                   public platform::ads::LoadListener,
                   public platform::ads::ShowListener {
    BB_COMPONENT(AdsManager)
public:
    AdsManager();
    ~AdsManager() override;

    void visit(engine::FieldVisitor& v) override;
    static void methods(engine::MethodTable& m);

    // Creation: network B, its delayed loads, consent or the next scene, survival, normal speed.
    void on_created() override;
    // Before the first frame: network A's options, request configuration and initialization.
    void on_first_frame() override;
    // Lets go of the networks' callbacks and the ads the manager holds.
    void on_removed() override;

    // [Lookup] The live manager of `engine`, found in its loaded scenes on first use and kept for that
    // engine; none when no scene holds one, and every caller then skips its ad step.
    static AdsManager* Instance(engine::Engine& engine);

    // [Start-up and consent]
    void InitializeAds();
    void AcceptConsent();
    void RejectConsent();
    // Analytics entry point: under ShowDebugLogs one fixed line; the event name is neither logged nor kept.
    void LogEvent(const std::string& Information);

    // [Network B initialization listener]
    void OnInitializationComplete() override;
    void OnInitializationFailed(platform::ads::InitializationError error,
                                const std::string& message) override;

    // [Network B load and show listener]
    void OnPlacementAdLoaded(const std::string& adUnitId) override;
    void OnPlacementFailedToLoad(const std::string& adUnitId, platform::ads::LoadError error,
                                 const std::string& message) override;
    void OnPlacementShowFailure(const std::string& adUnitId, platform::ads::ShowError error,
                                const std::string& message) override;
    void OnPlacementShowStart(const std::string& adUnitId) override;
    void OnPlacementShowClick(const std::string& adUnitId) override;
    void OnPlacementShowComplete(const std::string& adUnitId,
                                 platform::ads::ShowCompletionState showCompletionState) override;

    // [Flow points] Each returns at once; showing is asynchronous.
    // Interstitial: network B's placement first, then network A's, else a new network A request.
    void ShowAds();
    // A rewarded ad can be shown now. Requests nothing.
    bool IsRewardedAd();
    // Stores the reward to hand off, then starts a rewarded ad; true when one was started.
    bool ShowRewardedAd(const std::string& _rewardType, int32_t _reward);

    // [Network A formats] available to controls
    void RequestBannerAd();
    void DestroyBannerAd();
    void HideBanner();
    void RequestAndLoadInterstitialAd();
    void ShowInterstitialAd();
    void DestroyInterstitialAd();
    void RequestAndLoadRewardedAd();
    // Shows network A's rewarded ad whenever one was requested, loaded or not.
    void ShowRewardedAd();
    void ShowRewardBasedVideo();
    void RequestAndLoadRewardedInterstitialAd();
    void ShowRewardedInterstitialAd();

    // [Network B placements]
    void LoadAdInterstitial();
    void LoadAdRewarded();
    // Shows the interstitial placement without asking whether it is loaded.
    void ShowAd();

    // Fields, in the order the game's editor lists them.
    std::string AppId;
    std::string BannerID;
    std::string InterstitialID;
    std::string RewardedVideoID;
    std::string PlacementGameID;
    bool ShowDebugLogs = true;
    std::unique_ptr<platform::ads::InterstitialAd> interstitialAd;
    std::string moreGamesLink;
    std::string RateUsLink;
    std::string PrivacyPolicyLink;
    std::unique_ptr<platform::ads::BannerView> bannerView;
    std::unique_ptr<platform::ads::RewardedAd> rewardedAd;
    std::unique_ptr<platform::ads::RewardedInterstitialAd> rewardedInterstitialAd;
    float deltaTime = 0.0f;
    static inline std::string outputMessage;
    engine::Ref<engine::SceneObject> adsConcentPopup;
    std::string nextSceneName;
    float timeToLoadNextScene = 0.0f;
    // The reward of the latest rewarded request, shared by every caller and never cleared.
    static inline std::string rewardType;
    static inline int32_t reward = 0;
    EditorEventList OnAdLoadedEvent;
    EditorEventList OnAdFailedToLoadEvent;
    EditorEventList OnAdOpeningEvent;
    EditorEventList OnAdFailedToShowEvent;
    EditorEventList OnUserEarnedRewardEvent;
    EditorEventList OnAdClosedEvent;
    bool _testMode = false;
    bool _enablePerPlacementMode = false;
    std::string _gameId;
    std::string InterstitialPlacementID;
    std::string RewardedPlacementID;
    bool PlacementInterAdsReady = false;
    bool PlacementRewardedAdsReady = false;
    bool dontShowDB = false;

    // Settings for what would otherwise be built into the code, each defaulting to the value it replaces:
    // the one keyword every network A request carries, network A's rewarded-interstitial ad unit, and the
    // test device registered with network A next to "SIMULATOR" (32 upper-case hexadecimal digits).
    std::string TargetingKeyword;
    std::string RewardedInterstitialID;
    std::string TestDeviceID;
    // The simulated networks' settings (fields "Sim..."), applied at creation when the simulator runs.
    platform::ads::SimulatorConfig simulator;

private:
    // Runs work on the main thread during a later frame, unless the manager is gone by then. Copied into
    // network callbacks, which may run on any thread: it reaches the manager only from the main thread.
    struct MainThreadPost {
        platform::ads::MainThreadExecutor* executor = nullptr;
        engine::Ref<AdsManager> target;
        void operator()(std::function<void(AdsManager&)> work) const;
    };

    void SetConsentYes();
    void LoadNextScene();
    // Network A's completion callback. Static, since it may run after the manager is gone: it ignores the
    // status and only posts the continuation.
    static void HandleInitCompleteAction(const MainThreadPost& post,
                                         const platform::ads::InitializationStatus& initstatus);
    // The continuation, on the main thread: the first network A ads, the consent, the start event.
    void ContinueAfterNetworkA();
    void StoreConsent(int32_t value);
    void StoreRewardedInterstitial(std::unique_ptr<platform::ads::RewardedInterstitialAd> ad);
    platform::ads::AdRequest CreateAdRequest() const;

    // Network A event handlers: one line each under ShowDebugLogs.
    void OnBannerAdLoaded();
    void OnBannerAdFailedToLoad();
    void OnBannerAdOpening();
    void OnBannerAdClosed();
    void OnInterstitialAdLoaded();
    void OnInterstitialAdFailedToLoad();
    void OnInterstitialAdOpening();
    void OnInterstitialAdClosed();
    void OnRewardedAdLoaded();
    void OnRewardedLoadFailed();
    void OnRewardedAdOpening();
    void OnRewardedAdFailedToShowEvent();
    void OnRewardedAdClosed();
    void OnRewardedAdEarnedRewardEvent();

    // The main-thread halves of the network B callbacks.
    void ApplyPlacementLoaded(const std::string& adUnitId);
    void ApplyPlacementFailedToLoad(const std::string& adUnitId, platform::ads::LoadError error,
                                    const std::string& message);
    void ApplyPlacementShowFailure(const std::string& adUnitId, platform::ads::ShowError error,
                                   const std::string& message);
    void ApplyPlacementShowComplete(const std::string& adUnitId, platform::ads::ShowCompletionState state);

    // Binds a network A event to a handler through an adapter that drops the event's arguments.
    template <class... Args>
    void attach(platform::ads::AdEvent<Args...>& event, void (AdsManager::*handler)());
    // Starts a network B show and counts the placement as used until it loads again.
    void ShowPlacement(const std::string& placement_id, bool& ready_flag);

    // The run's networks; the first use also readies post_, before any callback can need it.
    platform::ads::NetworkA& network_a();
    platform::ads::NetworkB& network_b();
    platform::ads::AdServices& services();

    MainThreadPost post_;
    // Rewarded ads replaced by a new request are dropped, not destroyed: a late reward of theirs still
    // counts, so they are kept until the manager goes.
    std::vector<std::unique_ptr<platform::ads::RewardedAd>> dropped_rewarded_;
    // Numbers each stored rewarded interstitial, so a late dismissal of an earlier one leaves the one held
    // now alone.
    uint64_t rewarded_interstitial_serial_ = 0;
};

} // namespace game
