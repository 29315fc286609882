// Simulated network A: initialization, loads with fill, failures and latency, the full-screen formats on the
// overlay, the banner strip, and the promise that a destroyed ad stays quiet.
#include "platform/ads/simulator.h"
#include "sim_fixture.h"

#include <gtest/gtest.h>

namespace platform::ads::testing {
namespace {

// Exercises a simulated ad network from initialization through loading, showing and destruction,
// with time advanced by the fixture instead of by waiting. The watch helpers turn each ad's events
// into text lines in a shared journal, so a test compares one ordered list that holds both what
// happened and what did not. Most tests start the network, let the latencies pass, act on an ad
// and settle before reading the journal. Latencies and steps are mostly exact binary fractions,
// which lets a test stop just before an event and then land on it.
class NetworkATest : public SimFixture {
protected:
    // Looked up through sim on each call, so a test that builds its own simulator has to do so
    // before it creates ads.
    NetworkA& a() { return sim->network_a(); }

    void start() {
        a().initialize(
            [this](const InitializationStatus& s) { note(s.initialized ? "init ok" : "init failed"); });
    }

    static AdRequest request() { return AdRequest().add_keyword("game"); }

    // Subscribe before calling load_ad, or an early result could be missed. The name prefix keeps
    // lines of several ads apart, as in "banner failed NoFill".
    template <class Ad> void watch_loads(Ad& ad, const std::string& name) {
        ad.on_ad_loaded.add(noter(name + " loaded"));
        ad.on_ad_failed_to_load.add(
            [this, name](const AdError& e) { note(name + " failed " + ad_error_code_name(e.code)); });
    }

    void watch(RewardedAd& ad) {
        watch_loads(ad, "rewarded");
        ad.on_ad_opening.add(noter("opening"));
        ad.on_ad_failed_to_show.add(
            [this](const AdError& e) { note(std::string("show failed ") + ad_error_code_name(e.code)); });
        ad.on_user_earned_reward.add([this](const Reward&) { note("reward"); });
        ad.on_ad_closed.add(noter("closed"));
    }

    void watch(InterstitialAd& ad) {
        watch_loads(ad, "interstitial");
        ad.on_ad_opening.add(noter("opening"));
        ad.on_ad_failed_to_show.add(
            [this](const AdError& e) { note(std::string("show failed ") + ad_error_code_name(e.code)); });
        ad.on_ad_closed.add(noter("closed"));
    }

    // Needs start() to have been called, or the load fails. The half second covers initialization
    // and load together, since the two waits overlap. Clearing the journal drops "init ok" and the
    // load line, so callers compare only what follows. The check is an EXPECT because a fatal
    // ASSERT can't be used in a function that returns a value.
    std::unique_ptr<RewardedAd> loaded_rewarded() {
        auto ad = a().create_rewarded_ad("rewarded-unit");
        watch(*ad);
        ad->load_ad(request());
        run_for(0.5);
        EXPECT_TRUE(ad->is_loaded());
        journal.clear();
        return ad;
    }
};

TEST_F(NetworkATest, InitializationCallsBackFromTheWorkerAfterItsLatency) {
    std::thread::id callback_thread;
    // A second initialize follows at once in start(), and both callbacks are expected to run: this
    // one records its thread, the other writes the journal line.
    a().initialize([&](const InitializationStatus&) { callback_thread = std::this_thread::get_id(); });
    start();
    run_for(0.125);
    EXPECT_TRUE(journal.empty());
    run_for(0.125);
    EXPECT_EQ(journal, Lines{"init ok"});
    // A default-constructed id belongs to no thread, so this fails if the callback never ran; the
    // next check alone would pass in that case.
    EXPECT_NE(callback_thread, std::thread::id());
    EXPECT_NE(callback_thread, main_thread);
}

TEST_F(NetworkATest, OptionsAndRequestConfigurationAreKept) {
    a().set_ios_app_pause_on_background(true);
    RequestConfiguration rc;
    rc.test_device_ids = {"SIMULATOR", "0123456789ABCDEF0123456789ABCDEF"};
    a().set_request_configuration(rc);
    EXPECT_TRUE(sim->pause_on_background());
    // The tag was left unset, so its default must come through unchanged.
    EXPECT_EQ(sim->request_configuration().tag_for_child_directed_treatment,
              ChildDirectedTreatment::Unspecified);
    EXPECT_EQ(sim->request_configuration().test_device_ids, rc.test_device_ids);
}

// The expected text serves twice: as the journal line and, when it is the loaded line, as the
// expected answer of is_loaded.
struct FillCase {
    float fill_rate;
    float failure_rate;
    const char* expected;
};
void PrintTo(const FillCase& c, std::ostream* os) {
    *os << "fill " << c.fill_rate << ", failure " << c.failure_rate << " -> " << c.expected;
}

class NetworkAFillTest : public NetworkATest, public ::testing::WithParamInterface<FillCase> {};

TEST_P(NetworkAFillTest, LoadOutcomeFollowsFillAndFailureRates) {
    // Only the two rates differ from the quick configuration, and both are set before the
    // simulator is built from it.
    SimulatorConfig c = quick_config();
    c.a.fill_rate = GetParam().fill_rate;
    c.a.load_failure_rate = GetParam().failure_rate;
    make_sim(c);
    start();
    run_for(0.25);
    auto ad = a().create_interstitial_ad("inter-unit");
    watch_loads(*ad, "interstitial");
    ad->load_ad(request());
    run_for(0.5);
    EXPECT_EQ(journal, (Lines{"init ok", GetParam().expected}));
    EXPECT_EQ(ad->is_loaded(), std::string(GetParam().expected) == "interstitial loaded");
}

// Rates of 0 and 1 take chance out of the outcome. The last two rows show that a failure takes
// precedence over fill: even at a fill rate of 0 the error is NetworkError, not NoFill.
INSTANTIATE_TEST_SUITE_P(Rates, NetworkAFillTest,
                         ::testing::Values(FillCase{1.0f, 0.0f, "interstitial loaded"},
                                           FillCase{0.0f, 0.0f, "interstitial failed NoFill"},
                                           FillCase{1.0f, 1.0f, "interstitial failed NetworkError"},
                                           FillCase{0.0f, 1.0f, "interstitial failed NetworkError"}),
                         [](const ::testing::TestParamInfo<FillCase>& info) {
                             // The rates become whole percentages because a dot is not allowed in
                             // a test name: 1.0 and 0.0 give Fill100Failure0.
                             return "Fill" + std::to_string(static_cast<int>(info.param.fill_rate * 100)) +
                                    "Failure" +
                                    std::to_string(static_cast<int>(info.param.failure_rate * 100));
                         });

TEST_F(NetworkATest, HalfFillRateFillsSomeLoadsAndMissesOthers) {
    SimulatorConfig c = quick_config();
    c.a.fill_rate = 0.5f;
    // Without latency, settling is enough to deliver all 40 results.
    c.a.load_latency = 0.0f;
    make_sim(c);
    start();
    run_for(0.25);
    std::vector<std::unique_ptr<InterstitialAd>> ads;
    for (int i = 0; i < 40; ++i) {
        ads.push_back(a().create_interstitial_ad("inter-unit"));
        ads.back()->load_ad(request());
    }
    settle();
    int loaded = 0;
    for (auto& ad : ads) {
        loaded += ad->is_loaded() ? 1 : 0;
    }
    // About 20 of 40 loads should fill. The bounds accept 6 to 34, wide enough for an ordinary
    // random sequence yet still failing if the rate is treated as all or nothing.
    EXPECT_GT(loaded, 5);
    EXPECT_LT(loaded, 35);
}

TEST_F(NetworkATest, LoadArrivesAfterItsLatencyAndNotBefore) {
    start();
    run_for(0.25);
    auto ad = a().create_interstitial_ad("inter-unit");
    watch_loads(*ad, "interstitial");
    ad->load_ad(request());
    // The load takes 0.5 s: at 0.375 s nothing has arrived, and the further 0.125 s lands on the
    // due time.
    run_for(0.375);
    EXPECT_FALSE(ad->is_loaded());
    EXPECT_EQ(journal, Lines{"init ok"});
    run_for(0.125);
    EXPECT_TRUE(ad->is_loaded());
    EXPECT_EQ(journal, (Lines{"init ok", "interstitial loaded"}));
}

TEST_F(NetworkATest, LoadsAskedForBeforeInitializationWaitForIt) {
    SimulatorConfig c = quick_config();
    // Longer than the load latency, so at 1.5 s the load's own wait is over and only
    // initialization holds it back. At 2.0 s both lines arrive, initialization first.
    c.a.init_latency = 2.0f;
    make_sim(c);
    auto ad = a().create_interstitial_ad("inter-unit");
    watch_loads(*ad, "interstitial");
    ad->load_ad(request());
    start();
    run_for(1.5);
    EXPECT_TRUE(journal.empty());
    run_for(0.5);
    EXPECT_EQ(journal, (Lines{"init ok", "interstitial loaded"}));
}

TEST_F(NetworkATest, FailedInitializationStillCallsBackAndLoadsFail) {
    SimulatorConfig c = quick_config();
    c.a.init_fails = true;
    make_sim(c);
    start();
    // The ad is created and loaded before the failed result is known, so the waiting load has to
    // be answered with an error instead of being left pending.
    auto ad = a().create_rewarded_ad("rewarded-unit");
    watch_loads(*ad, "rewarded");
    ad->load_ad(request());
    run_for(1.0);
    EXPECT_EQ(journal, (Lines{"init failed", "rewarded failed NotInitialized"}));
}

TEST_F(NetworkATest, LoadWithoutInitializationFails) {
    auto ad = a().create_interstitial_ad("inter-unit");
    watch_loads(*ad, "interstitial");
    ad->load_ad(request());
    // Here initialize is never called, so the load is answered with an error; a load merely asked
    // for ahead of initialization, with no time passing between, waits instead.
    run_for(0.5);
    EXPECT_EQ(journal, Lines{"interstitial failed NotInitialized"});
}

TEST_F(NetworkATest, EveryLoadIsRecordedWithItsRequestKeywords) {
    start();
    auto banner = a().create_banner_view("banner-unit", AdSize::smart_banner(), AdPosition::Bottom);
    banner->load_ad(AdRequest().add_keyword("monsters"));
    auto inter = a().create_interstitial_ad("inter-unit");
    inter->load_ad(AdRequest().add_keyword("monsters"));
    // No time has passed since the calls, so this also shows that a load is recorded when it is
    // asked for, not when it completes.
    std::vector<LoadRecord> loads = sim->load_history();
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_EQ(loads[0].format, AdFormat::Banner);
    EXPECT_EQ(loads[0].ad_unit_id, "banner-unit");
    EXPECT_EQ(loads[1].format, AdFormat::Interstitial);
    EXPECT_EQ(loads[1].keywords, Lines{"monsters"});
}

TEST_F(NetworkATest, ShownInterstitialIsNoLongerLoadedAndClosesOnlyAfterItsCountdown) {
    start();
    auto ad = a().create_interstitial_ad("inter-unit");
    watch(*ad);
    ad->load_ad(request());
    run_for(0.5);
    journal.clear();

    // Showing uses up the loaded ad at once, before any time passes, so each further show needs a
    // new load.
    ad->show();
    EXPECT_FALSE(ad->is_loaded());
    const OverlayState& o = sim->overlay().state();
    EXPECT_TRUE(o.visible);
    EXPECT_EQ(o.kind, OverlayKind::Interstitial);
    EXPECT_EQ(o.network, "A");
    EXPECT_EQ(o.ad_unit_id, "inter-unit");
    EXPECT_FALSE(o.close_enabled);

    // The interstitial countdown lasts 1 s here: halfway through, the close is refused and the ad
    // stays up; after the second half it is accepted.
    run_for(0.5);
    EXPECT_FALSE(sim->overlay().close());
    EXPECT_TRUE(sim->overlay().state().visible);
    run_for(0.5);
    EXPECT_TRUE(sim->overlay().close());
    settle();
    EXPECT_EQ(journal, (Lines{"opening", "closed"}));

    // The ad was used up by the first show, so this one reports NotReady through the failure event
    // and leaves the overlay hidden.
    ad->show();
    settle();
    EXPECT_FALSE(sim->overlay().state().visible);
    EXPECT_EQ(journal.back(), "show failed NotReady");
}

// One row names a policy, the time watched if the viewer closes by hand, and the journal expected
// from the show onward.
struct RewardedCase {
    const char* name;
    ShowPolicy policy;
    double watch_seconds; // real time fed before the viewer presses close (Manual only)
    Lines expected;
};
void PrintTo(const RewardedCase& c, std::ostream* os) {
    *os << c.name;
}

class RewardedPolicyTest : public NetworkATest, public ::testing::WithParamInterface<RewardedCase> {};

TEST_P(RewardedPolicyTest, RewardOnlyAfterTheCountdown) {
    const RewardedCase& c = GetParam();
    start();
    auto ad = loaded_rewarded();
    sim->set_show_policy(c.policy);
    ad->show();
    if (c.policy == ShowPolicy::Manual) {
        run_for(c.watch_seconds);
        EXPECT_TRUE(sim->overlay().close());
    } else {
        // The other policies end without a press; 3 s is longer than the 2 s countdown, so
        // Complete has time to finish.
        run_for(3.0);
    }
    settle();
    EXPECT_FALSE(sim->overlay().state().visible);
    EXPECT_EQ(journal, c.expected);
}

// The first two rows sit on either side of the 2 s mark: closing at 1.875 s earns nothing, closing
// at 2.0 s earns the reward, which comes before the closed line. Fail reports only the error, with
// no opening or closed line around it.
INSTANTIATE_TEST_SUITE_P(
    Policies, RewardedPolicyTest,
    ::testing::Values(RewardedCase{"ClosedEarly", ShowPolicy::Manual, 1.875, {"opening", "closed"}},
                      RewardedCase{
                          "WatchedToTheEnd", ShowPolicy::Manual, 2.0, {"opening", "reward", "closed"}},
                      RewardedCase{"Complete", ShowPolicy::Complete, 0.0, {"opening", "reward", "closed"}},
                      RewardedCase{"Skip", ShowPolicy::Skip, 0.0, {"opening", "closed"}},
                      RewardedCase{"Fail", ShowPolicy::Fail, 0.0, {"show failed ShowFailed"}}),
    [](const ::testing::TestParamInfo<RewardedCase>& info) { return std::string(info.param.name); });

TEST_F(NetworkATest, CompletePolicyClosesAtTheEndOfTheCountdownNotBefore) {
    start();
    auto ad = loaded_rewarded();
    sim->set_show_policy(ShowPolicy::Complete);
    ad->show();
    run_for(1.875);
    EXPECT_TRUE(sim->overlay().state().visible);
    EXPECT_EQ(journal, Lines{"opening"});
    // The last eighth of a second brings the total to exactly 2.0 s.
    run_for(0.125);
    settle();
    EXPECT_FALSE(sim->overlay().state().visible);
    EXPECT_EQ(journal, (Lines{"opening", "reward", "closed"}));
}

TEST_F(NetworkATest, SecondShowWhileAnAdIsUpFailsAndKeepsTheAdLoaded) {
    start();
    auto first = loaded_rewarded();
    auto second = a().create_interstitial_ad("inter-unit");
    watch(*second);
    second->load_ad(request());
    run_for(0.5);
    // Drops the second ad's loaded line, so the journal holds only the results of the two shows.
    journal.clear();
    first->show();
    second->show();
    settle();
    EXPECT_EQ(sim->overlay().state().ad_unit_id, "rewarded-unit");
    // A refused show doesn't use up the ad, so it can still be shown once the first one is gone.
    EXPECT_TRUE(second->is_loaded());
    EXPECT_EQ(journal, (Lines{"opening", "show failed AlreadyShowing"}));
}

TEST_F(NetworkATest, DestroyedAdHearsNothingMore) {
    start();
    auto loading = a().create_interstitial_ad("inter-unit");
    watch(*loading);
    loading->load_ad(request());
    // The load is still pending here; the second that follows is twice its latency, enough for a
    // late result to show up in the journal.
    loading->destroy();
    run_for(1.0);
    EXPECT_FALSE(loading->is_loaded());
    EXPECT_EQ(journal, Lines{"init ok"});

    auto showing = loaded_rewarded();
    sim->set_show_policy(ShowPolicy::Complete);
    showing->show();
    // Delivers the opening event while the ad still exists, so the later checks can tell it from
    // events after destruction.
    settle();
    EXPECT_EQ(journal, Lines{"opening"});
    // Frees the ad object while its overlay is up. Afterwards neither a reward nor a closed line
    // may appear, and by the end of the 3 s the overlay must be gone.
    showing.reset();
    run_for(3.0);
    EXPECT_FALSE(sim->overlay().state().visible);
    EXPECT_EQ(journal, Lines{"opening"});
}

TEST_F(NetworkATest, RewardedInterstitialArrivesLoadedAndRewardsThroughItsCallback) {
    start();
    std::shared_ptr<RewardedInterstitialAd> ad;
    a().load_rewarded_interstitial_ad(
        "ri-unit", request(),
        [this, &ad](std::unique_ptr<RewardedInterstitialAd> loaded, std::optional<AdError> error) {
            note(error ? "load failed" : "load ok");
            // Shared ownership makes the posted lambda copyable, which a captured unique_ptr would
            // not allow.
            std::shared_ptr<RewardedInterstitialAd> shared = std::move(loaded);
            // The outer variable is assigned through the executor, so the test's thread doesn't
            // read it while the load callback's thread writes it.
            a().main_thread_executor().post([&ad, shared] { ad = shared; });
        });
    run_for(0.5);
    ASSERT_TRUE(ad);
    ad->on_ad_did_present.add(noter("presented"));
    ad->on_ad_did_dismiss.add(noter("dismissed"));
    ad->on_ad_failed_to_present.add([this](const AdError&) { note("failed to present"); });
    sim->set_show_policy(ShowPolicy::Complete);
    ad->show([this](const Reward&) { note("reward"); });
    run_for(2.0);
    settle();
    // The ad has already been presented once, so this show adds only "failed to present" and no
    // second reward.
    ad->show([this](const Reward&) { note("reward"); });
    settle();
    EXPECT_EQ(journal,
              (Lines{"init ok", "load ok", "presented", "reward", "dismissed", "failed to present"}));
}

TEST_F(NetworkATest, RewardedInterstitialLoadFailureHandsOverNoAd) {
    SimulatorConfig c = quick_config();
    c.a.fill_rate = 0.0f;
    make_sim(c);
    start();
    // Starts as true so that the check fails if the callback never runs or its posted action is
    // never executed.
    bool got_ad = true;
    a().load_rewarded_interstitial_ad(
        "ri-unit", request(),
        [this, &got_ad](std::unique_ptr<RewardedInterstitialAd> loaded, std::optional<AdError> error) {
            // Only the answer is captured, as a plain bool, so the posted action doesn't have to
            // own the ad.
            const bool has_ad = loaded != nullptr;
            a().main_thread_executor().post([&got_ad, has_ad] { got_ad = has_ad; });
            note(error ? std::string("failed ") + ad_error_code_name(error->code) : "ok");
        });
    run_for(0.5);
    EXPECT_FALSE(got_ad);
    EXPECT_EQ(journal, (Lines{"init ok", "failed NoFill"}));
}

class BannerTest : public NetworkATest {
protected:
    const engine::Vec2 screen{1280.0f, 720.0f};

    // Subscribes to all four banner events before returning, so the caller can load at once and
    // nothing goes unrecorded.
    std::unique_ptr<BannerView> banner() {
        auto b = a().create_banner_view("banner-unit", AdSize::smart_banner(), AdPosition::Bottom);
        watch_loads(*b, "banner");
        b->on_ad_opening.add(noter("banner opening"));
        b->on_ad_closed.add(noter("banner closed"));
        return b;
    }
};

TEST_F(BannerTest, LoadedBannerIsAStripAcrossTheBottomUntilDestroyed) {
    start();
    auto b = banner();
    b->load_ad(request());
    // The banner follows the same 0.5 s load latency: no strip at 0.375 s, and a strip after the
    // next 0.125 s.
    run_for(0.375);
    EXPECT_FALSE(sim->banner(screen));
    run_for(0.125);
    std::optional<BannerStrip> strip = sim->banner(screen);
    ASSERT_TRUE(strip);
    EXPECT_EQ(strip->ad_unit_id, "banner-unit");
    EXPECT_EQ(strip->rect.min.x, 0.0f);
    EXPECT_EQ(strip->rect.max.x, screen.x);
    EXPECT_EQ(strip->rect.max.y, screen.y);
    // On a 720-high screen the strip must start below y = 576, which keeps it under a fifth of the
    // height.
    EXPECT_GT(strip->rect.min.y, 0.8f * screen.y);
    // A banner leaves the rest of the screen usable, so it must not claim all pointer input as a
    // full-screen ad does.
    EXPECT_FALSE(sim->takes_pointer_input());

    b->destroy();
    EXPECT_FALSE(sim->banner(screen));
    // Destroying twice must be harmless, and the journal shows that destroying a banner doesn't
    // count as closing it.
    b->destroy();
    EXPECT_EQ(journal, (Lines{"init ok", "banner loaded"}));
}

TEST_F(BannerTest, FailedBannerShowsNothing) {
    SimulatorConfig c = quick_config();
    // A fill rate of 0 makes the miss certain, so the absent strip comes from the failed load and
    // not from one still under way.
    c.a.fill_rate = 0.0f;
    make_sim(c);
    start();
    auto b = banner();
    b->load_ad(request());
    run_for(0.5);
    EXPECT_FALSE(sim->banner(screen));
    EXPECT_EQ(journal, (Lines{"init ok", "banner failed NoFill"}));
}

TEST_F(BannerTest, PressOnTheBannerOpensAndReturnsOtherPressesPassThrough) {
    start();
    auto b = banner();
    b->load_ad(request());
    run_for(0.5);
    journal.clear();
    EXPECT_FALSE(sim->pointer_down({640.0f, 300.0f}, screen));
    // Five units above the bottom edge, at y = 715, lies inside the strip, while y = 300 is well
    // above it. One press on the strip gives both the opening and the closed event.
    EXPECT_TRUE(sim->pointer_down({640.0f, screen.y - 5.0f}, screen));
    settle();
    EXPECT_EQ(journal, (Lines{"banner opening", "banner closed"}));
}

TEST_F(BannerTest, BannerDestroyedBeforeItLoadsNeverAppears) {
    start();
    auto b = banner();
    b->load_ad(request());
    // The banner goes away with its load still pending; 1 s is twice the latency, so a late
    // arrival would show as a strip or a journal line.
    b.reset();
    run_for(1.0);
    EXPECT_FALSE(sim->banner(screen));
    EXPECT_EQ(journal, Lines{"init ok"});
}

} // namespace
} // namespace platform::ads::testing
