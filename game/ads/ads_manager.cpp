// AdsManager: start-up and consent, the single-instance lookup, the ad formats of both networks, their
// handlers and the reward hand-off.
#include "game/ads/ads_manager.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "game/ads/ad_system.h"
#include "game/profile/constants.h"
#include "game/profile/pref_keys.h"

#include <cctype>
#include <utility>

namespace game {

namespace {

using namespace platform::ads;

// Runs two ad networks behind one component that outlives scene changes. Creation starts network B
// and settles consent; the first frame initializes network A, whose completion requests its
// banner, interstitial and rewarded ads. Callbacks from both networks are posted to the main
// thread, where they change the ready flags, reload records and held ads. The general show calls
// try a ready network B placement first, then a loaded network A ad. The reward type and amount
// are stored when a rewarded show is asked for and handed to Constants::RewardedAd once the
// network reports it earned.
constexpr float kNetworkBLoadDelay = 10.0f;
constexpr float kNextSceneDelay = 1.0f;

// Android toolchains define __linux__ as well as __ANDROID__, so Android has to be tested first or
// it would report "Linux".
const char* platform_name() {
#if defined(__ANDROID__)
    return "Android";
#elif defined(__linux__)
    return "Linux";
#elif defined(_WIN32)
    return "Windows";
#elif defined(__APPLE__)
    return "Apple";
#else
    return "an unknown platform";
#endif
}

// Accepts exactly 32 characters, each 0-9 or A-F; lower-case letters fail. The result only decides
// whether a warning is logged.
bool is_test_device_id(const std::string& id) {
    if (id.size() != 32) {
        return false;
    }
    for (char c : id) {
        // isdigit is undefined for negative values, which a plain char can hold for non-ASCII
        // bytes, hence the cast.
        if (!std::isdigit(static_cast<unsigned char>(c)) && !(c >= 'A' && c <= 'F')) {
            return false;
        }
    }
    return true;
}

// One event list is exposed as two fields, targets and methods, each under its own key.
void visit_events(engine::FieldVisitor& v, const char* targets, const char* methods, EditorEventList& list) {
    v.field(targets, list.targets);
    v.field(methods, list.methods);
}

} // namespace

AdsManager::AdsManager()
    : ShowDebugLogs(true), nextSceneName("LoadNextScene"), timeToLoadNextScene(3.0f), _testMode(true),
      _enablePerPlacementMode(true), dontShowDB(true), TargetingKeyword("game"),
      RewardedInterstitialID("bb-test-rewarded-interstitial"),
      TestDeviceID("5F4030E5D1D5482E890F146C29FBCC5F") {}

AdsManager::~AdsManager() = default;

// The strings are the keys a visitor sees, so renaming one cuts the member off from data stored
// under the old key.
void AdsManager::visit(engine::FieldVisitor& v) {
    v.field("AppId", AppId);
    v.field("BannerID", BannerID);
    v.field("InterstitialID", InterstitialID);
    v.field("RewardedVideoID", RewardedVideoID);
    v.field("PlacementGameID", PlacementGameID);
    v.field("ShowDebugLogs", ShowDebugLogs);
    v.field("moreGamesLink", moreGamesLink);
    v.field("RateUsLink", RateUsLink);
    v.field("PrivacyPolicyLink", PrivacyPolicyLink);
    v.field("deltaTime", deltaTime);
    v.field("adsConcentPopup", adsConcentPopup, engine::Need::Required);
    v.field("nextSceneName", nextSceneName);
    v.field("timeToLoadNextScene", timeToLoadNextScene);
    visit_events(v, "OnAdLoadedEventTargets", "OnAdLoadedEventMethods", OnAdLoadedEvent);
    visit_events(v, "OnAdFailedToLoadEventTargets", "OnAdFailedToLoadEventMethods", OnAdFailedToLoadEvent);
    visit_events(v, "OnAdOpeningEventTargets", "OnAdOpeningEventMethods", OnAdOpeningEvent);
    visit_events(v, "OnAdFailedToShowEventTargets", "OnAdFailedToShowEventMethods", OnAdFailedToShowEvent);
    visit_events(v, "OnUserEarnedRewardEventTargets", "OnUserEarnedRewardEventMethods",
                 OnUserEarnedRewardEvent);
    visit_events(v, "OnAdClosedEventTargets", "OnAdClosedEventMethods", OnAdClosedEvent);
    v.field("_testMode", _testMode);
    v.field("_enablePerPlacementMode", _enablePerPlacementMode);
    v.field("InterstitialPlacementID", InterstitialPlacementID);
    v.field("RewardedPlacementID", RewardedPlacementID);
    v.field("dontShowDB", dontShowDB);
    v.field("TargetingKeyword", TargetingKeyword);
    v.field("RewardedInterstitialID", RewardedInterstitialID);
    v.field("TestDeviceID", TestDeviceID);
    // The simulator settings go through the same visitor directly, not under a field of their own,
    // so their keys must not clash with those above.
    simulator.visit(v);
}

// Three of these names, LoadNextScene, LoadAdInterstitial and LoadAdRewarded, are also passed to
// invoke in this file; a rename has to change both places.
void AdsManager::methods(engine::MethodTable& m) {
    m.add("InitializeAds", &AdsManager::InitializeAds);
    m.add("AcceptConsent", &AdsManager::AcceptConsent);
    m.add("RejectConsent", &AdsManager::RejectConsent);
    m.add("LogEvent", &AdsManager::LogEvent);
    m.add("LoadNextScene", &AdsManager::LoadNextScene);
    m.add("ShowAds", &AdsManager::ShowAds);
    m.add("RequestBannerAd", &AdsManager::RequestBannerAd);
    m.add("DestroyBannerAd", &AdsManager::DestroyBannerAd);
    m.add("HideBanner", &AdsManager::HideBanner);
    m.add("RequestAndLoadInterstitialAd", &AdsManager::RequestAndLoadInterstitialAd);
    m.add("ShowInterstitialAd", &AdsManager::ShowInterstitialAd);
    m.add("DestroyInterstitialAd", &AdsManager::DestroyInterstitialAd);
    m.add("RequestAndLoadRewardedAd", &AdsManager::RequestAndLoadRewardedAd);
    // ShowRewardedAd is overloaded; the cast picks the version without arguments, since the name
    // alone would be ambiguous.
    m.add("ShowRewardedAd", static_cast<void (AdsManager::*)()>(&AdsManager::ShowRewardedAd));
    m.add("ShowRewardBasedVideo", &AdsManager::ShowRewardBasedVideo);
    m.add("RequestAndLoadRewardedInterstitialAd", &AdsManager::RequestAndLoadRewardedInterstitialAd);
    m.add("ShowRewardedInterstitialAd", &AdsManager::ShowRewardedInterstitialAd);
    m.add("LoadAdInterstitial", &AdsManager::LoadAdInterstitial);
    m.add("LoadAdRewarded", &AdsManager::LoadAdRewarded);
    m.add("ShowAd", &AdsManager::ShowAd);
}

// [SECTION] Networks and the main thread

void AdsManager::MainThreadPost::operator()(std::function<void(AdsManager&)> work) const {
    // Without an executor the work is dropped. services() fills in the executor and target on its
    // first call, so it must run before anything is posted.
    if (!executor) {
        return;
    }
    // The target is looked up when the work runs, not when it is queued, so work still waiting
    // after the manager has gone does nothing.
    executor->post([target = target, work = std::move(work)] {
        if (AdsManager* manager = target.get()) {
            work(*manager);
        }
    });
}

// Besides returning the networks, the first call prepares post_, which every network callback here
// relies on. Later calls leave it unchanged.
AdServices& AdsManager::services() {
    AdServices& ads = engine().system<AdSystem>().services();
    if (!post_.executor) {
        post_.executor = &ads.network_a().main_thread_executor();
        post_.target = this;
    }
    return ads;
}

NetworkA& AdsManager::network_a() {
    return services().network_a();
}

NetworkB& AdsManager::network_b() {
    return services().network_b();
}

// Connects an event to a handler without arguments; whatever the event carries is discarded. The
// closure holds a copy of post_ instead of `this`, so an event that fires after the manager is
// gone touches nothing. Call it only after services() or network_a() has filled post_, because the
// copy is taken here.
template <class... Args> void AdsManager::attach(AdEvent<Args...>& event, void (AdsManager::*handler)()) {
    event.add([post = post_, handler](Args...) { post([handler](AdsManager& m) { (m.*handler)(); }); });
}

// Only the pointer to `line` is kept, so it must outlive the event; the callers pass string
// literals. ShowDebugLogs is read when the log is due, so changing it later affects events already
// connected.
template <class... Args> void AdsManager::log_on(AdEvent<Args...>& event, const char* line) {
    event.add([post = post_, line](Args...) {
        post([line](AdsManager& m) {
            if (m.ShowDebugLogs) {
                engine::log(line);
            }
        });
    });
}

// [SECTION] Lifecycle

void AdsManager::on_created() {
    engine::Engine& e = engine();
    AdSystem& ads = e.system<AdSystem>();
    // Called for its side effect: post_ has to be ready before InitializeAds hands this object to
    // network B as a listener.
    services();
    for (const std::string& line : ads.apply_simulator_config(simulator)) {
        engine::log_warning(describe() + ": " + line);
    }

    // Tests that an answer exists, not what it was: a stored 0 (rejected) also skips the popup,
    // just as a stored 1 does.
    const bool asked = pref::has(e.prefs(), pref::isConsentYes);
    InitializeAds();
    // Network B's first loads wait a while whatever its initialization does; they fail on their own if it
    // never comes up.
    invoke("LoadAdInterstitial", kNetworkBLoadDelay);
    invoke("LoadAdRewarded", kNetworkBLoadDelay);
    if (ShowDebugLogs) {
        engine::log(std::string("Ads: Basebreaker engine on ") + platform_name());
    }
    if (asked) {
        LoadNextScene();
    } else if (engine::SceneObject* popup = adsConcentPopup.get()) {
        // The flow pauses here until AcceptConsent or RejectConsent runs; both store the answer
        // and schedule the next scene.
        popup->set_active(true);
    } else {
        // Only a manager built in code can lack the popup (scene files require it). Nothing is stored, so the
        // next launch asks again; until then network B hears "false".
        engine::log_warning(describe() + ": adsConcentPopup is not set: consent cannot be asked, going on");
        LoadNextScene();
    }
    // The scene change asked for above happens at the end of the frame, after this mark.
    object()->set_survives_scene_change(true);
    if (object()->parent()) {
        engine::log_warning(describe() + ": not a root object, so it will not survive scene changes");
    }
    e.set_time_scale(1.0f);
}

// Network A gets its request configuration before it is initialized, so the settings are in place
// when completion triggers the first ad requests.
void AdsManager::on_first_frame() {
    NetworkA& a = network_a();
    a.set_ios_app_pause_on_background(true);
    RequestConfiguration configuration;
    configuration.tag_for_child_directed_treatment = ChildDirectedTreatment::Unspecified;
    // A malformed id is reported but still passed on below; start-up does not stop for it.
    if (!is_test_device_id(TestDeviceID)) {
        engine::log_warning(describe() + ": TestDeviceID '" + TestDeviceID +
                            "' is not 32 upper-case hexadecimal digits");
    }
    configuration.test_device_ids = {"SIMULATOR", TestDeviceID};
    a.set_request_configuration(configuration);
    // The callback captures a copy of post_ and no `this`, which is why HandleInitCompleteAction
    // takes the poster as a parameter.
    a.initialize(
        [post = post_](const InitializationStatus& status) { HandleInitCompleteAction(post, status); });
}

void AdsManager::on_removed() {
    // A run's end: no callback may reach the manager or the ads it holds after this.
    if (AdSystem* ads = engine().find_system<AdSystem>()) {
        // The listener is released before any ad is torn down. The lookup uses find_system because
        // the ad system may already be gone when a run ends.
        ads->services().network_b().release_listener(this);
    }
    DestroyBannerAd();
    DestroyInterstitialAd();
    if (rewardedAd) {
        rewardedAd->destroy();
        rewardedAd.reset();
    }
    // Rewarded ads replaced by RequestAndLoadRewardedAd are kept alive until this point and
    // destroyed together.
    for (auto& dropped : dropped_rewarded_) {
        dropped->destroy();
    }
    dropped_rewarded_.clear();
    if (rewardedInterstitialAd) {
        rewardedInterstitialAd->destroy();
        rewardedInterstitialAd.reset();
    }
}

// Gives the cached manager while it exists, even if it has since been disabled; only the search
// below asks for an active and enabled one. With none found the result is null and nothing is
// cached, so the next call searches again.
AdsManager* AdsManager::Instance(engine::Engine& engine) {
    // The cached single instance, one per engine.
    engine::Ref<AdsManager>& instance = engine.system<engine::SceneInstance<AdsManager>>().instance;
    if (AdsManager* live = instance.get()) {
        return live;
    }
    instance.reset();
    // The manager never registers itself: the first lookup after it appears finds it.
    for (const auto& root : engine.roots()) {
        for (AdsManager* m : root->get_components_in_children<AdsManager>()) {
            if (m->is_active_and_enabled()) {
                instance = m;
                return m;
            }
        }
    }
    return nullptr;
}

// [SECTION] Start-up and consent

void AdsManager::InitializeAds() {
    // _gameId is taken from the setting here and is what the later load and show log lines print.
    // `this` becomes network B's listener until on_removed releases it.
    _gameId = PlacementGameID;
    network_b().initialize(_gameId, _testMode, this);
}

void AdsManager::HandleInitCompleteAction(const MainThreadPost& post,
                                          const InitializationStatus& initstatus) {
    // Every completion counts as ready: network A loads on its own terms either way.
    (void)initstatus;
    post([](AdsManager& m) { m.ContinueAfterNetworkA(); });
}

// Runs on the main thread once network A reports completion. Each request replaces the ad held
// before it, and the stored consent is sent to network B once more.
void AdsManager::ContinueAfterNetworkA() {
    RequestBannerAd();
    RequestAndLoadInterstitialAd();
    RequestAndLoadRewardedAd();
    SetConsentYes();
    LogEvent("Splash_Scene");
}

void AdsManager::AcceptConsent() {
    StoreConsent(1);
}

void AdsManager::RejectConsent() {
    StoreConsent(0);
}

// Shared end of both consent answers: 1 for accepted, 0 for rejected. Either value makes the key
// exist, which is what on_created checks at the next launch.
void AdsManager::StoreConsent(int32_t value) {
    pref::write_int(engine().prefs(), pref::isConsentYes, value);
    object()->set_active(true);
    // Each press schedules its own load: a second press within the second loads the scene twice.
    invoke("LoadNextScene", kNextSceneDelay);
    // Network B hears the new answer at once, without waiting for the scene load or the next
    // launch.
    SetConsentYes();
}

// Sends the stored answer, whichever it is: 1 becomes "true" and any other value "false". After
// RejectConsent the stored 0 therefore goes out as "false".
void AdsManager::SetConsentYes() {
    const int32_t value = pref::read_int(engine().prefs(), pref::isConsentYes);
    MetaData gdpr("gdpr");
    gdpr.set("consent", value == 1 ? "true" : "false");
    network_b().set_metadata(gdpr);
}

void AdsManager::LoadNextScene() {
    engine().load_scene(nextSceneName);
}

void AdsManager::LogEvent(const std::string& Information) {
    (void)Information;
    if (ShowDebugLogs) {
        engine::log("LogSentBydrel");
    }
}

// [SECTION] Network B listener: posted, then applied on the main thread

void AdsManager::OnInitializationComplete() {
    post_([](AdsManager&) { engine::log("Ads: network B initialization complete"); });
}

void AdsManager::OnInitializationFailed(InitializationError error, const std::string& message) {
    // The error name and message are copied into the closure, because the caller's strings need
    // not live until the posted work runs.
    post_([name = std::string(initialization_error_name(error)), message](AdsManager&) {
        engine::log("Ads: network B initialization failed: " + name + " - " + message);
    });
}

// The id is captured by value for the same reason; the state change itself waits for the main
// thread in ApplyPlacementLoaded.
void AdsManager::OnPlacementAdLoaded(const std::string& adUnitId) {
    post_([adUnitId](AdsManager& m) { m.ApplyPlacementLoaded(adUnitId); });
}

void AdsManager::OnPlacementFailedToLoad(const std::string& adUnitId, LoadError error,
                                         const std::string& message) {
    post_([adUnitId, error, message](AdsManager& m) {
        m.ApplyPlacementFailedToLoad(adUnitId, error, message);
    });
}

void AdsManager::OnPlacementShowFailure(const std::string& adUnitId, ShowError error,
                                        const std::string& message) {
    post_(
        [adUnitId, error, message](AdsManager& m) { m.ApplyPlacementShowFailure(adUnitId, error, message); });
}

// Nothing to record at the start of a show: ShowPlacement already lowered the ready flag when it
// asked for it.
void AdsManager::OnPlacementShowStart(const std::string& adUnitId) {
    (void)adUnitId;
}

void AdsManager::OnPlacementShowClick(const std::string& adUnitId) {
    (void)adUnitId;
}

void AdsManager::OnPlacementShowComplete(const std::string& adUnitId,
                                         ShowCompletionState showCompletionState) {
    post_([adUnitId, showCompletionState](AdsManager& m) {
        m.ApplyPlacementShowComplete(adUnitId, showCompletionState);
    });
}

void AdsManager::ApplyPlacementLoaded(const std::string& adUnitId) {
    // An empty identifier names no placement, even when a placement setting is left empty.
    if (adUnitId.empty()) {
        return;
    }
    // A successful load ends the retry cycle. Erasing the record also clears the failure count, so
    // the next failure starts again from the shortest wait.
    reloads_.erase(adUnitId);
    if (adUnitId == InterstitialPlacementID) {
        PlacementInterAdsReady = true;
    } else if (adUnitId == RewardedPlacementID) {
        PlacementRewardedAdsReady = true;
    }
}

void AdsManager::ApplyPlacementFailedToLoad(const std::string& adUnitId, LoadError error,
                                            const std::string& message) {
    const std::string name = load_error_name(error);
    engine::log("Error loading Ad Unit " + adUnitId + ": " + name + " - " + message);
    engine::log_error("Error" + name);
    if (adUnitId.empty()) {
        return;
    }
    // The first loads are not retried; a reload after a show is, with a growing wait.
    auto reload = reloads_.find(adUnitId);
    if (reload != reloads_.end() && reload->second.active) {
        // The pending load has just been answered, so the mark must come off first; otherwise
        // ReloadPlacement would return early and the retry would never be scheduled.
        reload->second.waiting = false;
        ReloadPlacement(adUnitId, true);
    }
    if (adUnitId == InterstitialPlacementID) {
        PlacementInterAdsReady = false;
    } else if (adUnitId == RewardedPlacementID) {
        PlacementRewardedAdsReady = false;
    }
}

void AdsManager::ApplyPlacementShowFailure(const std::string& adUnitId, ShowError error,
                                           const std::string& message) {
    engine::log("Error showing Ad Unit " + adUnitId + ": " + show_error_name(error) + " - " + message);
    // Every other error leads to a delayed reload. AlreadyShowing needs none, and the branch below
    // only restores the flag that ShowPlacement lowered.
    if (error != ShowError::AlreadyShowing) {
        ReloadPlacement(adUnitId, true);
    }
    // Refused because another ad was on screen: the placement was never used, so it is still loaded.
    if (error == ShowError::AlreadyShowing && !adUnitId.empty()) {
        if (adUnitId == InterstitialPlacementID) {
            PlacementInterAdsReady = true;
        } else if (adUnitId == RewardedPlacementID) {
            PlacementRewardedAdsReady = true;
        }
    }
}

void AdsManager::ApplyPlacementShowComplete(const std::string& adUnitId, ShowCompletionState state) {
    // Pays only for the rewarded placement and only when it was watched to completion; a skipped
    // ad or an interstitial goes straight to the reload.
    if (!adUnitId.empty() && adUnitId == RewardedPlacementID && state == ShowCompletionState::Completed) {
        engine::log("Ads: network B ad completed");
        engine::log("Reward Area");
        Constants::RewardedAd(rewardType, reward);
    }
    // Completed or skipped, the placement's ad is used up.
    ReloadPlacement(adUnitId, false);
}

// [SECTION] Flow points

void AdsManager::ShowPlacement(const std::string& placement_id, bool& ready_flag) {
    // `ready_flag` must be the flag that belongs to `placement_id`. Answers from the network
    // arrive through posted work, so an AlreadyShowing refusal raises the flag after it has been
    // lowered here.
    network_b().show(placement_id, this);
    // The shown ad is used up; the manager loads the placement again once the show ends (ReloadPlacement),
    // and the loaded callback sets the flag again.
    ready_flag = false;
}

// Schedules the next load of a placement once its show has ended or a reload has failed. Empty ids
// and ids other than the two configured placements are ignored, so no record is made for them.
void AdsManager::ReloadPlacement(const std::string& placement_id, bool after_failure) {
    if (placement_id.empty() ||
        (placement_id != InterstitialPlacementID && placement_id != RewardedPlacementID)) {
        return;
    }
    // A first reload creates the record here. Its active mark is what lets
    // ApplyPlacementFailedToLoad tell a reload, which is retried, from a first load, which is not.
    PlacementReload& r = reloads_[placement_id];
    r.active = true;
    if (r.waiting) {
        return; // one load at a time; its answer decides what follows
    }
    r.waiting = true;
    // After a normal end the placement loads at once and the failure count stays as it is; only
    // failures wait.
    if (!after_failure) {
        LoadPlacement(placement_id);
        return;
    }
    constexpr double kMaxWait = 60.0;
    // With a count starting at 0 the waits are 1, 2, 4, 8, 16 and 32 seconds, then 60: the
    // exponent stops at 6, giving 64, which the cap cuts to 60. Bounding the exponent also keeps
    // the shift from overflowing after many failures.
    const double wait = std::min(kMaxWait, static_cast<double>(1 << std::min(r.failures, 6)));
    ++r.failures;
    start_routine(ReloadLater(placement_id, wait));
}

// The id is taken by value on purpose: the coroutine resumes after its caller has returned, when a
// reference could point to a string that no longer exists.
engine::Routine AdsManager::ReloadLater(std::string placement_id, double seconds) {
    co_await engine::wait_realtime(seconds);
    LoadPlacement(placement_id);
}

void AdsManager::LoadPlacement(const std::string& placement_id) {
    if (placement_id == InterstitialPlacementID) {
        LoadAdInterstitial();
    } else if (placement_id == RewardedPlacementID) {
        LoadAdRewarded();
    }
}

// Shows at most one interstitial: network B's placement if ready, else network A's ad if loaded.
// When neither can be shown, the call only requests a new network A ad, and a later call has to
// show it.
void AdsManager::ShowAds() {
    if (PlacementInterAdsReady) {
        ShowPlacement(InterstitialPlacementID, PlacementInterAdsReady);
        return;
    }
    if (interstitialAd && interstitialAd->is_loaded()) {
        interstitialAd->show();
        return;
    }
    RequestAndLoadInterstitialAd();
    engine::log("Interstitial is not ready yet.");
    LogEvent("Add_Miss_ShowAd");
}

// Checks the same two sources, in the same order, as the ShowRewardedAd overload with arguments,
// without requesting or showing anything.
bool AdsManager::IsRewardedAd() {
    if (PlacementRewardedAdsReady || (rewardedAd && rewardedAd->is_loaded())) {
        return true;
    }
    if (ShowDebugLogs) {
        engine::log("No RewardedVideo Available");
    }
    return false;
}

bool AdsManager::ShowRewardedAd(const std::string& _rewardType, int32_t _reward) {
    // The pair is stored before availability is known, so it is replaced even when the call
    // returns false. True means a show was requested, not that a reward was earned; the payout
    // comes later from the completion handlers.
    rewardType = _rewardType;
    reward = _reward;
    if (PlacementRewardedAdsReady) {
        ShowPlacement(RewardedPlacementID, PlacementRewardedAdsReady);
        return true;
    }
    if (rewardedAd && rewardedAd->is_loaded()) {
        rewardedAd->show();
        return true;
    }
    RequestAndLoadRewardedAd();
    if (ShowDebugLogs) {
        engine::log("rewarded Ad not available");
    }
    return false;
}

// [SECTION] Network A formats

AdRequest AdsManager::CreateAdRequest() const {
    AdRequest request;
    request.add_keyword(TargetingKeyword);
    return request;
}

void AdsManager::RequestBannerAd() {
    // network_a() also makes sure post_ is filled, which the log_on calls below copy.
    NetworkA& a = network_a();
    DestroyBannerAd();
    bannerView = a.create_banner_view(BannerID, AdSize::smart_banner(), AdPosition::Bottom);
    if (!bannerView) {
        return;
    }
    log_on(bannerView->on_ad_loaded, "On_Banner_Ad_Loaded");
    log_on(bannerView->on_ad_failed_to_load, "On_Banner_Ad_Failed_Loading");
    log_on(bannerView->on_ad_opening, "On_Banner_Ad_Opening");
    log_on(bannerView->on_ad_closed, "On_Banner_Ad_Closed");
    // The load starts only after the handlers are connected, so an early answer is not missed. The
    // interstitial and rewarded requests keep the same order.
    bannerView->load_ad(CreateAdRequest());
}

void AdsManager::DestroyBannerAd() {
    if (bannerView) {
        bannerView->destroy();
        bannerView.reset();
    }
}

// Hiding destroys the banner and leaves nothing to show again; bringing it back takes a new
// RequestBannerAd.
void AdsManager::HideBanner() {
    DestroyBannerAd();
}

void AdsManager::RequestAndLoadInterstitialAd() {
    NetworkA& a = network_a();
    // The old interstitial is destroyed before its replacement is created, unlike a rewarded ad,
    // which is set aside.
    DestroyInterstitialAd();
    interstitialAd = a.create_interstitial_ad(InterstitialID);
    if (!interstitialAd) {
        return;
    }
    log_on(interstitialAd->on_ad_loaded, "On_Interstitial_Ad_Loaded");
    log_on(interstitialAd->on_ad_failed_to_load, "On_Interstitial_Ad_Failed_Loading");
    log_on(interstitialAd->on_ad_opening, "On_Interstitial_Ad_Opening");
    log_on(interstitialAd->on_ad_closed, "On_Interstitial_Ad_Closed");
    interstitialAd->load_ad(CreateAdRequest());
}

// Does nothing when no ad is loaded, and unlike ShowAds it neither requests one nor tries network
// B.
void AdsManager::ShowInterstitialAd() {
    if (interstitialAd && interstitialAd->is_loaded()) {
        interstitialAd->show();
    }
}

void AdsManager::DestroyInterstitialAd() {
    if (interstitialAd) {
        interstitialAd->destroy();
        interstitialAd.reset();
    }
}

void AdsManager::RequestAndLoadRewardedAd() {
    NetworkA& a = network_a();
    if (rewardedAd) {
        // The replaced ad is kept with its handlers connected instead of being destroyed, so a
        // reward it still reports can be handed off. on_removed destroys the ones set aside.
        dropped_rewarded_.push_back(std::move(rewardedAd));
    }
    rewardedAd = a.create_rewarded_ad(RewardedVideoID);
    if (!rewardedAd) {
        return;
    }
    log_on(rewardedAd->on_ad_loaded, "Rewarded_Ad_Loaded");
    log_on(rewardedAd->on_ad_failed_to_load, "Rewarded_Ad_Load_Failed");
    log_on(rewardedAd->on_ad_opening, "Rewarded_Ad_Opening");
    log_on(rewardedAd->on_ad_failed_to_show, "Rewarded_Ad_Show_Fail");
    log_on(rewardedAd->on_ad_closed, "Rewarded_Ad_Closed");
    // This is the one handler here that does more than log: it pays the reward.
    attach(rewardedAd->on_user_earned_reward, &AdsManager::OnRewardedAdEarnedRewardEvent);
    rewardedAd->load_ad(CreateAdRequest());
}

// Asks the ad to show without checking that it is loaded; ShowRewardBasedVideo checks first.
// Neither sets a reward pair, so a payout uses the one stored by the last ShowRewardedAd call with
// arguments.
void AdsManager::ShowRewardedAd() {
    if (rewardedAd) {
        rewardedAd->show();
    }
}

void AdsManager::ShowRewardBasedVideo() {
    if (rewardedAd && rewardedAd->is_loaded()) {
        rewardedAd->show();
    } else {
        engine::log("Reward based video ad is not ready yet");
    }
}

void AdsManager::RequestAndLoadRewardedInterstitialAd() {
    network_a().load_rewarded_interstitial_ad(
        RewardedInterstitialID, CreateAdRequest(),
        [post = post_](std::unique_ptr<RewardedInterstitialAd> ad, const std::optional<AdError>& error) {
            // A failed load returns here, so a rewarded interstitial already held stays in place.
            if (error || !ad) {
                return;
            }
            // Actions are copied around, so the ad travels in a shared box to the main thread.
            auto box = std::make_shared<std::unique_ptr<RewardedInterstitialAd>>(std::move(ad));
            post([box](AdsManager& m) { m.StoreRewardedInterstitial(std::move(*box)); });
        });
}

// `ad` must not be null, because its events are used right away; the loader filters out null
// before posting.
void AdsManager::StoreRewardedInterstitial(std::unique_ptr<RewardedInterstitialAd> ad) {
    if (rewardedInterstitialAd) {
        rewardedInterstitialAd->destroy();
    }
    rewardedInterstitialAd = std::move(ad);
    // The number ties the cleanup to this particular ad. If ad 1 is replaced by ad 2 and its
    // dismissal arrives late, 1 no longer equals the current 2 and the newer ad is left alone.
    const uint64_t serial = ++rewarded_interstitial_serial_;
    auto clear = [post = post_, serial] {
        // The cleanup is posted instead of run in place, so the ad is not destroyed directly from
        // inside its own event.
        post([serial](AdsManager& m) {
            if (m.rewarded_interstitial_serial_ == serial && m.rewardedInterstitialAd) {
                m.rewardedInterstitialAd->destroy();
                m.rewardedInterstitialAd.reset();
            }
        });
    };
    rewardedInterstitialAd->on_ad_did_dismiss.add(clear);
    rewardedInterstitialAd->on_ad_failed_to_present.add([clear](const AdError&) { clear(); });
}

void AdsManager::ShowRewardedInterstitialAd() {
    if (rewardedInterstitialAd) {
        rewardedInterstitialAd->show([](const Reward&) {});
    }
}

// [SECTION] Network B placements

void AdsManager::LoadAdInterstitial() {
    engine::log("Loading Ad Interstitial: " + _gameId);
    // The answer comes back through OnPlacementAdLoaded or OnPlacementFailedToLoad, and the ready
    // flag changes only there.
    network_b().load(InterstitialPlacementID, this);
}

void AdsManager::LoadAdRewarded() {
    engine::log("Loading Ad Rewarded: " + _gameId);
    network_b().load(RewardedPlacementID, this);
}

void AdsManager::ShowAd() {
    engine::log("Showing Ad: " + _gameId);
    // Requests the show without looking at the ready flag, unlike ShowAds. A refusal is handled in
    // ApplyPlacementShowFailure.
    ShowPlacement(InterstitialPlacementID, PlacementInterAdsReady);
}

// [SECTION] Network A handlers, applied on the main thread

void AdsManager::OnRewardedAdEarnedRewardEvent() {
    // What the network says was earned is ignored: the pair stored by ShowRewardedAd is handed off.
    Constants::RewardedAd(rewardType, reward);
    if (ShowDebugLogs) {
        engine::log("Ads: network A rewarded ad shown successfully");
        engine::log("Rewarded_Ad_Rewards_Event");
    }
}

} // namespace game
