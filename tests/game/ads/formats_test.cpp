// The ad formats: the flow-point interstitial and its order of networks, rewarded readiness and shows, the
// reward hand-off of both networks, network B's callbacks, the banner, the rewarded interstitial and the
// network A handler lines.
#include "ads_fixture.h"

#include <algorithm>

namespace ads_tests {
namespace {

using platform::ads::AdFormat;
using platform::ads::ShowPolicy;
using Lines = std::vector<std::string>;

// Tests here read the simulator's overlay to see which network's ad is up, and its load history to
// see what was requested. The waits are sums of quick_sim()'s times: a network B show takes 1.5 s,
// a network A rewarded show 2 s, and a load 0.5 s.
class AdsFormats : public AdsFixture {
protected:
    // Network B finds no fill, so only network A holds ads once the first loads are done.
    game::AdsManager& start_only_network_a() {
        StartScene setup{.stored_consent = 1};
        // Set before start(), so network B's very first loads already fail; network A keeps its
        // own fill rate and loads as usual.
        setup.sim.b.fill_rate = 0.0f;
        game::AdsManager& ads = start(setup);
        run_for(11.0);
        return ads;
    }
    const platform::ads::OverlayState& overlay() { return sim().overlay().state(); }
};

TEST_F(AdsFormats, BothNetworksLoadedShowAdsShowsNetworkBAndThePlacementComesBack) {
    game::AdsManager& ads = start_all_loaded();
    ASSERT_TRUE(ads.PlacementInterAdsReady);
    ASSERT_TRUE(ads.interstitialAd->is_loaded());

    ads.ShowAds();
    EXPECT_TRUE(overlay().visible);
    EXPECT_EQ(overlay().network, "B");
    EXPECT_EQ(overlay().ad_unit_id, kInterPlacement);
    EXPECT_TRUE(ads.interstitialAd->is_loaded()) << "network A's interstitial stays loaded";
    EXPECT_FALSE(ads.PlacementInterAdsReady) << "a shown placement is used up";

    // Counted while the ad is still up, so the one extra load below can only come from its
    // closing. The 2.5 s cover the 1.5 s show and the 0.5 s reload, with 0.5 s to spare.
    const int loads = loads_of(AdFormat::Placement);
    run_for(2.5);
    EXPECT_FALSE(overlay().visible);
    EXPECT_EQ(loads_of(AdFormat::Placement), loads + 1) << "loaded again once it closed";
    EXPECT_TRUE(ads.PlacementInterAdsReady);
    EXPECT_FALSE(world.logged("Reward Area")) << "a completed interstitial placement rewards nothing";
    EXPECT_FALSE(world.logged_containing("Video Complete"));
}

// The simulated network B does not load a shown placement again by itself (as a real adapter would not):
// the manager asks, so network B keeps serving both formats flow point after flow point.
TEST_F(AdsFormats, NetworkBKeepsServingAcrossFiveFlowPointsWithoutReloadingItself) {
    game::AdsManager& ads = start_all_loaded();
    // The reward type is static and outlives the manager, so a value left by an earlier test is
    // cleared before any show can complete.
    game::AdsManager::rewardType.clear();
    for (int point = 1; point <= 5; ++point) {
        SCOPED_TRACE("flow point " + std::to_string(point));
        ASSERT_TRUE(ads.PlacementInterAdsReady);
        ads.ShowAds();
        EXPECT_EQ(overlay().network, "B");
        EXPECT_EQ(overlay().ad_unit_id, kInterPlacement);
        // Long enough for the show to end and the placement to load again (1.5 s + 0.5 s);
        // otherwise the readiness assertion of the next round would fail.
        run_for(2.5);
        ASSERT_FALSE(overlay().visible);
        ASSERT_TRUE(ads.PlacementRewardedAdsReady);
        // Emptied in each round so that the count of "Reward Area" below covers this rewarded show
        // alone and not those of earlier flow points.
        world.clear_log();
        EXPECT_TRUE(ads.ShowRewardedAd("revive", 0));
        EXPECT_EQ(overlay().ad_unit_id, kRewardedPlacement);
        run_for(2.5);
        EXPECT_EQ(world.count_logged("Reward Area"), 1);
    }
    // The single load is the one made at start-up. A fall back to network A would have used that
    // ad up or asked for another.
    EXPECT_EQ(loads_of(AdFormat::Interstitial), 1) << "network A was never needed";
}

TEST_F(AdsFormats, FailingReloadsWaitLongerEachTimeUpToAMinute) {
    game::AdsManager& ads = start_all_loaded();
    platform::ads::SimulatorConfig dry = quick_sim();
    dry.b.fill_rate = 0.0f;
    // Changed only after the first loads: the placement already loaded can still be shown, and it
    // is the reload after it that finds nothing.
    sim().set_config(dry);
    const int first = loads_of(AdFormat::Placement);
    ads.ShowAds();
    run_for(1.6); // the show ends and the reload is asked for at once; it finds no fill
    EXPECT_EQ(loads_of(AdFormat::Placement), first + 1);
    // Retries after 1, 2, 4, 8, 16, 32, then every 60 s of real time.
    double elapsed = 0.0;
    std::vector<double> asked_at;
    int seen = loads_of(AdFormat::Placement);
    // Counted from here, the asks fall at about 1.4, 3.9, 8.4, 16.9, 33.4, 65.9, 126.4, 186.9 and
    // 247.4 s. The next would come near 308 s, so 260 s holds exactly nine asks and eight gaps.
    while (elapsed < 260.0) {
        run_for(0.05);
        elapsed += 0.05;
        if (loads_of(AdFormat::Placement) > seen) {
            seen = loads_of(AdFormat::Placement);
            asked_at.push_back(elapsed);
        }
    }
    // Between two asks: the 0.5 s the failing load takes, then the wait.
    const std::vector<double> gaps = {2.5, 4.5, 8.5, 16.5, 32.5, 60.5, 60.5, 60.5};
    // Must stop the test on a mismatch, since the loop below reads asked_at[i + 1] for each gap.
    // The list starts at 2.5 because the first wait of 1 s lies before the first recorded ask.
    ASSERT_EQ(asked_at.size(), gaps.size() + 1);
    for (size_t i = 0; i < gaps.size(); ++i) {
        // Asks are noticed only at the end of a 0.05 s slice, so each of the two times can be late
        // by up to a slice; 0.1 s allows for both.
        EXPECT_NEAR(asked_at[i + 1] - asked_at[i], gaps[i], 0.1) << "retry " << i + 2;
    }
    EXPECT_FALSE(ads.PlacementInterAdsReady);
    sim().set_config(quick_sim());
    // Whatever part of a wait is left when fill returns, it is at most 60 s, and the load adds 0.5
    // s: 60.5 s fits in 61.
    run_for(61.0);
    EXPECT_TRUE(ads.PlacementInterAdsReady) << "a network that recovers serves again";
}

TEST_F(AdsFormats, OnlyNetworkALoadedShowsOnceThenMissesAndRequestsAgain) {
    game::AdsManager& ads = start_only_network_a();
    EXPECT_FALSE(ads.PlacementInterAdsReady);
    EXPECT_TRUE(world.logged(std::string("Error loading Ad Unit ") + kInterPlacement +
                             ": NoFill - no ad to show (simulated no fill)"));
    // One error for each of network B's two placements, the interstitial and the rewarded one.
    EXPECT_EQ(std::count(world.error_lines().begin(), world.error_lines().end(), "ErrorNoFill"), 2);

    ads.ShowAds();
    EXPECT_TRUE(overlay().visible);
    EXPECT_EQ(overlay().network, "A");
    EXPECT_EQ(loads_of(AdFormat::Interstitial), 1);
    // Cleared between the two calls so that the exact comparison at the end sees only what the
    // second call logs.
    world.clear_log();

    // Made while the first ad is still up. Network A's only interstitial has been used by then, so
    // this call takes the not-ready path, which logs and requests a new one.
    ads.ShowAds();
    EXPECT_EQ(overlay().ad_unit_id, kInterstitialId) << "still the first ad: the second call shows nothing";
    EXPECT_EQ(loads_of(AdFormat::Interstitial), 2);
    EXPECT_EQ(world.log_lines(), (Lines{"Interstitial is not ready yet.", "LogSentBydrel"}));
}

TEST_F(AdsFormats, ShowAdsBeforeNetworkAIsReadyShowsNothingAndRequestsAtOnce) {
    game::AdsManager& ads = start({.stored_consent = 1});
    // One frame starts the manager but stays well short of the 0.25 s network A needs to get
    // ready, so no start-up load has been made. The load counted below therefore comes from
    // ShowAds itself.
    world.step();
    ASSERT_EQ(loads_of(AdFormat::Interstitial), 0);
    ads.ShowAds();
    EXPECT_FALSE(overlay().visible);
    EXPECT_EQ(loads_of(AdFormat::Interstitial), 1);
    EXPECT_TRUE(world.logged("Interstitial is not ready yet."));
}

// `rewarded` is the expected outcome; the other fields choose the network that serves the ad and
// how its show ends.
struct RewardCase {
    const char* name;
    bool network_b;
    ShowPolicy policy;
    bool rewarded;
};
// googletest finds this by argument-dependent lookup and prints the case name on a failure instead
// of the struct's raw bytes.
void PrintTo(const RewardCase& c, std::ostream* os) {
    *os << c.name;
}

// The parameter comes through WithParamInterface because AdsFormats already derives from
// ::testing::Test; TestWithParam would bring in a second copy of that base.
class AdsReward : public AdsFormats, public ::testing::WithParamInterface<RewardCase> {};

TEST_P(AdsReward, OnlyACompletedRewardedAdHandsOffTheStoredPair) {
    const RewardCase& c = GetParam();
    game::AdsManager& ads = c.network_b ? start_all_loaded() : start_only_network_a();
    // Set after the loads, as it decides only how a show ends. Both networks' ads are already
    // waiting.
    sim().set_show_policy(c.policy);
    ASSERT_TRUE(ads.IsRewardedAd());
    // As the fail panel leaves it: the routing puts the game back to normal speed.
    world->set_time_scale(0.001f);
    world.clear_log();

    EXPECT_TRUE(ads.ShowRewardedAd("revive", 0));
    EXPECT_EQ(overlay().network, c.network_b ? "B" : "A");
    // Covers the longer of the two shows, 2 s on network A. The time scale of 0.001 does not
    // stretch it, because the networks count real time.
    run_for(3.0);
    EXPECT_FALSE(overlay().visible);
    EXPECT_EQ(world.count_logged("Video Completerevive"), c.rewarded ? 1 : 0);
    // Exact float comparison is fine here: the scale is either set to 1 by the reward or still
    // holds the very value assigned above.
    EXPECT_EQ(world->time_scale(), c.rewarded ? 1.0f : 0.001f);
    // Each network has its own reward line, so this pair of checks also proves that the reward
    // came through the expected network's path.
    EXPECT_EQ(world.logged("Reward Area"), c.rewarded && c.network_b);
    EXPECT_EQ(world.logged("Rewarded_Ad_Rewards_Event"), c.rewarded && !c.network_b);
    if (c.network_b) {
        EXPECT_TRUE(ads.rewardedAd->is_loaded()) << "network A is not tried when network B shows";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shows, AdsReward,
    ::testing::Values(RewardCase{"network B completed", true, ShowPolicy::Complete, true},
                      RewardCase{"network B skipped", true, ShowPolicy::Skip, false},
                      RewardCase{"network A completed", false, ShowPolicy::Complete, true},
                      RewardCase{"network A skipped", false, ShowPolicy::Skip, false}));

TEST_F(AdsFormats, NothingReadyForARewardedAdStoresThePairAndOnlyTheShowRequests) {
    game::AdsManager& ads = start({.stored_consent = 1});
    world.step();
    EXPECT_FALSE(ads.IsRewardedAd());
    EXPECT_TRUE(world.logged("No RewardedVideo Available"));
    EXPECT_EQ(loads_of(AdFormat::Rewarded), 0) << "asking requests nothing";

    // Values unlike the arguments below, so the later checks can tell a stored pair from one left
    // alone. The pair is stored even though no ad can be shown.
    game::AdsManager::rewardType = "Cash";
    game::AdsManager::reward = 50;
    EXPECT_FALSE(ads.ShowRewardedAd("revive", 0));
    EXPECT_EQ(game::AdsManager::rewardType, "revive");
    EXPECT_EQ(game::AdsManager::reward, 0);
    EXPECT_EQ(loads_of(AdFormat::Rewarded), 1);
    EXPECT_TRUE(world.logged("rewarded Ad not available"));
    EXPECT_FALSE(overlay().visible);
}

TEST_F(AdsFormats, FailedNetworkBRewardedShowRewardsNothingAndDoesNotTryNetworkA) {
    game::AdsManager& ads = start_all_loaded();
    // Applied after loading, so the placement is ready and the show really starts; the failure
    // arrives afterwards through network B's callback.
    sim().set_show_policy(ShowPolicy::Fail);
    EXPECT_TRUE(ads.ShowRewardedAd("revive", 0)) << "true only says a show was started";
    run_for(1.0);
    EXPECT_TRUE(world.logged(std::string("Error showing Ad Unit ") + kRewardedPlacement +
                             ": VideoPlayerError - simulated show failure"));
    EXPECT_FALSE(world.logged_containing("Video Complete"));
    EXPECT_FALSE(overlay().visible);
    EXPECT_TRUE(ads.rewardedAd->is_loaded());
}

TEST_F(AdsFormats, PlacementRefusedWhileAnotherAdIsUpStaysReady) {
    game::AdsManager& ads = start_all_loaded();
    // Keeps the rewarded ad on screen for the rest of the test, so the interstitial placement is
    // refused.
    sim().set_show_policy(ShowPolicy::Manual);
    ads.ShowRewardedAd("revive", 0);
    ads.ShowAds();
    // ShowAds drops the flag as soon as it asks for the show. The refusal comes back as a callback
    // that is applied on the next frame, and that is what raises the flag again.
    EXPECT_FALSE(ads.PlacementInterAdsReady);
    world.step();
    EXPECT_TRUE(world.logged(std::string("Error showing Ad Unit ") + kInterPlacement +
                             ": AlreadyShowing - another ad is on screen"));
    EXPECT_TRUE(ads.PlacementInterAdsReady) << "never shown, so still loaded";
    EXPECT_EQ(overlay().ad_unit_id, kRewardedPlacement);
}

TEST_F(AdsFormats, NetworkBCallbacksNamingNoPlacementOfOursChangeNothing) {
    game::AdsManager& ads = start_all_loaded();
    ads.OnPlacementFailedToLoad("other", platform::ads::LoadError::Timeout, "too slow");
    // Network callbacks are queued and applied on the main thread, so a frame has to pass before
    // their effects can be checked.
    world.step();
    EXPECT_TRUE(world.logged("Error loading Ad Unit other: Timeout - too slow"));
    EXPECT_EQ(world.error_lines().back(), "ErrorTimeout");
    EXPECT_TRUE(ads.PlacementInterAdsReady);
    EXPECT_TRUE(ads.PlacementRewardedAdsReady);

    // A callback without an identifier matches no placement, not even one whose setting was left empty.
    ads.RewardedPlacementID.clear();
    // Lowered first, so that an empty identifier wrongly matched to the empty setting would show
    // up as the flag turning true.
    ads.PlacementRewardedAdsReady = false;
    ads.OnPlacementAdLoaded("");
    ads.OnPlacementShowComplete("", platform::ads::ShowCompletionState::Completed);
    world.step();
    EXPECT_FALSE(ads.PlacementRewardedAdsReady);
    EXPECT_FALSE(world.logged("Reward Area"));
}

TEST_F(AdsFormats, BannerIsOnScreenOnceLoadedAndHidingTwiceDestroysItOnce) {
    game::AdsManager& ads = start({.stored_consent = 1});
    // Network A is ready after 0.25 s and the banner loads in 0.5 s, so it is up by about 0.75 s.
    run_for(1.0);
    const engine::Vec2 screen{1280.0f, 720.0f};
    // An assertion, because the lines below dereference the optional.
    ASSERT_TRUE(sim().banner(screen).has_value());
    EXPECT_EQ(sim().banner(screen)->ad_unit_id, kBannerId);
    EXPECT_EQ(sim().banner(screen)->rect.max.y, screen.y) << "at the bottom";

    ads.HideBanner();
    EXPECT_FALSE(sim().banner(screen).has_value());
    EXPECT_EQ(ads.bannerView, nullptr);
    // With the view already null the second call must do nothing; the second of waiting that
    // follows would also reveal a banner requested anew.
    ads.HideBanner();
    EXPECT_EQ(ads.bannerView, nullptr);
    run_for(1.0);
    EXPECT_EQ(loads_of(AdFormat::Banner), 1) << "the banner is never requested again";
}

TEST_F(AdsFormats, RewardedInterstitialIsHeldUntilDismissedAndRewardsNothing) {
    game::AdsManager& ads = start({.stored_consent = 1});
    // Gets network A past its 0.25 s start, so the request below is the last entry in the load
    // history.
    run_for(1.0);
    ads.RequestAndLoadRewardedInterstitialAd();
    EXPECT_EQ(sim().load_history().back().ad_unit_id, ads.RewardedInterstitialID);
    EXPECT_EQ(sim().load_history().back().keywords, Lines{ads.TargetingKeyword});
    EXPECT_EQ(ads.rewardedInterstitialAd, nullptr) << "stored by its load callback, on the main thread";
    // Just over the 0.5 s load latency, which lets the load callback run and store the ad.
    run_for(0.6);
    ASSERT_NE(ads.rewardedInterstitialAd, nullptr);

    ads.ShowRewardedInterstitialAd();
    EXPECT_TRUE(overlay().visible);
    // Outlasts the show, so the dismissal has been handled and the manager has let go of the ad.
    run_for(3.0);
    EXPECT_FALSE(overlay().visible);
    EXPECT_EQ(ads.rewardedInterstitialAd, nullptr) << "dismissed";
    EXPECT_FALSE(world.logged_containing("Video Complete"));
}

// `fill` is network A's fill rate, 1 for an ad each time and 0 for none, and `lines` is the exact
// filtered log expected, in order.
struct HandlerCase {
    const char* name;
    bool debug;
    float fill;
    ShowPolicy policy;
    Lines lines;
};
void PrintTo(const HandlerCase& c, std::ostream* os) {
    *os << c.name;
}

class AdsHandlers : public AdsFormats, public ::testing::WithParamInterface<HandlerCase> {};

// Network A's loads at start-up, a press on the banner, then an interstitial and a rewarded show.
TEST_P(AdsHandlers, EveryNetworkAEventLogsItsLineUnderShowDebugLogs) {
    const HandlerCase& c = GetParam();
    StartScene setup{.stored_consent = 1, .debug_logs = c.debug};
    setup.sim.a.fill_rate = c.fill;
    setup.sim.show_policy = c.policy;
    game::AdsManager& ads = start(setup);
    // ShowRewardBasedVideo takes no reward arguments, so the completion line ends in whatever this
    // static holds: "Video Completerevive".
    game::AdsManager::rewardType = "revive";
    world.step();
    // Drops what the first frame logged. The whole scenario then runs about 6.2 s, less than the
    // 10.5 s network B needs to load, so the completion lines seen here are network A's.
    world.clear_log();
    run_for(1.0);
    const engine::Vec2 screen{1280.0f, 720.0f};
    // Without fill there is no banner to press, which is why the "no fill" cases expect no opening
    // or closing lines for it.
    if (auto strip = sim().banner(screen)) {
        // The middle of the banner's rectangle: a strip from y 670 to 720 would be pressed at 695.
        sim().pointer_down(0.5f * (strip->rect.min + strip->rect.max), screen);
    }
    run_for(0.2);
    ads.ShowInterstitialAd();
    run_for(2.0);
    ads.ShowRewardBasedVideo();
    run_for(3.0);
    Lines seen;
    for (const std::string& line : world.log_lines()) {
        // Keeps network A's event lines and the reward lines, and leaves out unrelated logging
        // that would make an exact comparison brittle. "Video Complete" has to start its line,
        // while the other fragments may stand anywhere in it.
        if (line.find("Ad_") != std::string::npos || line.find("Reward based") != std::string::npos ||
            line.find("network A") != std::string::npos || line.find("Video Complete") == 0) {
            seen.push_back(line);
        }
    }
    EXPECT_EQ(seen, c.lines);
}

// The three loads come first, in this order; the last two lines come from the press on the banner,
// so this list fits only the cases with fill.
const Lines kLoaded{"On_Banner_Ad_Loaded", "On_Interstitial_Ad_Loaded", "Rewarded_Ad_Loaded",
                    "On_Banner_Ad_Opening", "On_Banner_Ad_Closed"};

Lines loaded_then(const Lines& more) {
    Lines all = kLoaded;
    all.insert(all.end(), more.begin(), more.end());
    return all;
}

// The quiet cases repeat a logged case with ShowDebugLogs off. The event lines disappear, while
// the completion line and the not-ready line stay, as they do not depend on that setting. A failed
// interstitial show adds no line to the filtered log, so "shows fail" expects only the rewarded
// failure after the loads.
INSTANTIATE_TEST_SUITE_P(
    Cases, AdsHandlers,
    ::testing::Values(
        HandlerCase{
            "filled", true, 1.0f, ShowPolicy::Complete,
            loaded_then({"On_Interstitial_Ad_Opening", "On_Interstitial_Ad_Closed", "Rewarded_Ad_Opening",
                         "Video Completerevive", "Ads: network A rewarded ad shown successfully",
                         "Rewarded_Ad_Rewards_Event", "Rewarded_Ad_Closed"})},
        HandlerCase{"shows fail", true, 1.0f, ShowPolicy::Fail, loaded_then({"Rewarded_Ad_Show_Fail"})},
        HandlerCase{"no fill",
                    true,
                    0.0f,
                    ShowPolicy::Complete,
                    {"On_Banner_Ad_Failed_Loading", "On_Interstitial_Ad_Failed_Loading",
                     "Rewarded_Ad_Load_Failed", "Reward based video ad is not ready yet"}},
        HandlerCase{"filled, quiet", false, 1.0f, ShowPolicy::Complete, {"Video Completerevive"}},
        HandlerCase{"no fill, quiet",
                    false,
                    0.0f,
                    ShowPolicy::Complete,
                    {"Reward based video ad is not ready yet"}}));

} // namespace
} // namespace ads_tests
