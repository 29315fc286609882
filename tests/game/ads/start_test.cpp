// The manager's start-up: consent on the first launch and after it, both networks' initialization, the
// delayed network B loads, the single-instance lookup and the event log entry point.
#include "ads_fixture.h"

namespace ads_tests {
namespace {

using platform::ads::AdFormat;
using Lines = std::vector<std::string>;

// Launches the manager with different stored choices and simulator settings, then reads the
// outcome from the simulator's records, the stored entry, the log and the current scene. start()
// covers creation, and the first world.step() covers what the manager leaves to its first frame.
// After that two kinds of waiting matter: run_for lets real time pass for the networks' latencies,
// while world.advance brings on scheduled work such as the one-second scene load and the
// ten-second placement loads. Checks placed between these calls pin down which stage caused an
// effect.
class AdsStart : public AdsFixture {};

// Pairs a manager method, called by name, with the entry it must store and the consent string
// network B must receive.
struct ChoiceCase {
    const char* control;
    int stored;
    const char* sent;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the struct's namespace.
// Without it a failing case would be shown as raw bytes.
void PrintTo(const ChoiceCase& c, std::ostream* os) {
    *os << c.control;
}

// AdsFixture already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class AdsFirstLaunch : public AdsFixture, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(AdsFirstLaunch, WaitsForTheChoiceAndLoadsTheNextSceneOneSecondLater) {
    const ChoiceCase& c = GetParam();
    // Set to something other than 1 before the launch, so the check after start() proves that the
    // manager resets it.
    world->set_time_scale(0.5f);
    game::AdsManager& ads = start();
    EXPECT_EQ(world->time_scale(), 1.0f);
    ASSERT_NE(popup(), nullptr);
    EXPECT_TRUE(popup()->active_in_scene());
    // Past network A's readiness and network B's first loads: still nobody has chosen.
    run_for(12.0);
    EXPECT_EQ(world->scene_name(), "Splash");
    EXPECT_EQ(menu_loads, 0);
    EXPECT_EQ(stored_consent(), -1);

    ASSERT_TRUE(ads.call_method(c.control));
    EXPECT_EQ(stored_consent(), c.stored);
    // Network A became ready during the 12-second wait and had "false" forwarded for the
    // unanswered question, so the list already holds an entry and only the last one belongs to
    // this choice.
    EXPECT_EQ(consents().back(), c.sent);
    // 0.95 s is just short of the one-second delay; the further 0.1 s makes 1.05 and passes it.
    world.advance(0.95);
    EXPECT_EQ(world->scene_name(), "Splash");
    world.advance(0.1);
    EXPECT_EQ(world->scene_name(), "MainMenu");
    EXPECT_EQ(menu_loads, 1);
    EXPECT_EQ(world->time_scale(), 1.0f);
    EXPECT_EQ(game::AdsManager::Instance(world.engine()), &ads) << "the manager survives the scene change";
    EXPECT_EQ(popup(), nullptr) << "the popup goes with the start scene";
}

INSTANTIATE_TEST_SUITE_P(Choices, AdsFirstLaunch,
                         ::testing::Values(ChoiceCase{"AcceptConsent", 1, "true"},
                                           ChoiceCase{"RejectConsent", 0, "false"}));

struct StoredCase {
    int stored;
    const char* sent;
};
void PrintTo(const StoredCase& c, std::ostream* os) {
    *os << "stored " << c.stored;
}

class AdsLaterLaunch : public AdsFixture, public ::testing::WithParamInterface<StoredCase> {};

TEST_P(AdsLaterLaunch, GoesStraightOnAndForwardsTheStoredChoiceOnceNetworkAIsReady) {
    const StoredCase& c = GetParam();
    start({.stored_consent = c.stored});
    // Checked before the first step, because that step moves on to the menu and the popup goes
    // with the start scene.
    EXPECT_FALSE(popup()->active_self());
    world.step();
    EXPECT_EQ(world->scene_name(), "MainMenu");
    EXPECT_TRUE(consents().empty()) << "nothing is sent before network A is ready";
    run_for(1.0);
    EXPECT_EQ(consents(), Lines{c.sent});
    EXPECT_EQ(stored_consent(), c.stored);
}

// The entry 2 shows that a value other than 1 is forwarded as "false" and still left in the store
// as it was.
INSTANTIATE_TEST_SUITE_P(Entries, AdsLaterLaunch,
                         ::testing::Values(StoredCase{1, "true"}, StoredCase{0, "false"},
                                           StoredCase{2, "false"}));

TEST_F(AdsStart, ChoicesAfterNetworkAIsReadyAreEachForwardedAndEachLoadsTheScene) {
    game::AdsManager& ads = start();
    run_for(1.0);
    EXPECT_EQ(consents(), Lines{"false"}) << "never asked counts as declined";

    ads.AcceptConsent();
    world.advance(0.5);
    ads.RejectConsent();
    EXPECT_EQ(stored_consent(), 0);
    EXPECT_EQ(consents(), (Lines{"false", "true", "false"}));
    // Counting from the accept, its load is due at 1.0 s and the reject's at 1.5 s. The clock
    // stands at 0.5 here, so 1.1 more reaches 1.6 and both have run.
    world.advance(1.1);
    EXPECT_EQ(menu_loads, 2) << "each press schedules its own load";
}

TEST_F(AdsStart, CreationStartsNetworkBAndTheFirstFrameStartsNetworkA) {
    game::AdsManager& ads = start({.stored_consent = 1});
    EXPECT_EQ(ads._gameId, kGameId);
    EXPECT_EQ(sim().game_id(), kGameId);
    EXPECT_TRUE(sim().test_mode());
    EXPECT_TRUE(sim().request_configuration().test_device_ids.empty())
        << "network A waits for the first frame";

    world.step();
    EXPECT_TRUE(sim().pause_on_background());
    const platform::ads::RequestConfiguration config = sim().request_configuration();
    EXPECT_EQ(config.tag_for_child_directed_treatment, platform::ads::ChildDirectedTreatment::Unspecified);
    EXPECT_EQ(config.test_device_ids, (Lines{"SIMULATOR", ads.TestDeviceID}));

    // Readiness after 0.25 s plus a 0.5 s load makes 0.75 s, so one second covers network A's
    // three loads. Network B's placements are not requested until much later and do not add to the
    // count.
    run_for(1.0);
    const std::vector<platform::ads::LoadRecord> loads = sim().load_history();
    ASSERT_EQ(loads.size(), 3u);
    const AdFormat formats[] = {AdFormat::Banner, AdFormat::Interstitial, AdFormat::Rewarded};
    const char* units[] = {kBannerId, kInterstitialId, kRewardedId};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(loads[i].format, formats[i]);
        EXPECT_EQ(loads[i].ad_unit_id, units[i]);
        EXPECT_EQ(loads[i].keywords, Lines{ads.TargetingKeyword});
    }
    EXPECT_TRUE(world.logged("LogSentBydrel")) << "the start event";
    EXPECT_TRUE(ads.interstitialAd->is_loaded());
    EXPECT_TRUE(ads.rewardedAd->is_loaded());
}

TEST_F(AdsStart, NetworkBLoadsTenSecondsAfterCreationAfterTheStartSceneIsGone) {
    start({.stored_consent = 1});
    world.step();
    ASSERT_EQ(world->scene_name(), "MainMenu");
    // Stops just short of ten seconds; the 0.2 s that follows crosses the mark, when the loads are
    // requested but not yet finished.
    world.advance(9.9);
    EXPECT_EQ(loads_of(AdFormat::Placement), 0);
    world.advance(0.2);
    std::vector<std::string> placements;
    // Network A's loads are in the same history, so they are filtered out before the order of the
    // placements is compared.
    for (const platform::ads::LoadRecord& r : sim().load_history()) {
        if (r.format == AdFormat::Placement) {
            placements.push_back(r.ad_unit_id);
        }
    }
    EXPECT_EQ(placements, (Lines{kInterPlacement, kRewardedPlacement}));
    EXPECT_TRUE(world.logged(std::string("Loading Ad Interstitial: ") + kGameId));
    EXPECT_TRUE(world.logged(std::string("Loading Ad Rewarded: ") + kGameId));
    // The placements take 0.5 s of the network's own time to load, and the ready flags are set
    // only after that.
    run_for(0.6);
    game::AdsManager& ads = *game::AdsManager::Instance(world.engine());
    EXPECT_TRUE(ads.PlacementInterAdsReady);
    EXPECT_TRUE(ads.PlacementRewardedAdsReady);
}

class AdsNetworkBStart : public AdsFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(AdsNetworkBStart, OutcomeIsLoggedAndAFailureLeavesTheGameWithoutNetworkBAds) {
    const bool fails = GetParam();
    StartScene setup{.stored_consent = 1};
    setup.sim.b.init_fails = fails;
    game::AdsManager& ads = start(setup);
    // Long enough for the delayed loads at 10 s and their 0.5 s latency, so both outcomes have
    // settled.
    run_for(11.0);
    EXPECT_EQ(world.count_logged(fails ? "Ads: network B initialization failed: InternalError - simulated "
                                         "initialization failure"
                                       : "Ads: network B initialization complete"),
              1);
    EXPECT_EQ(world->scene_name(), "MainMenu");
    EXPECT_EQ(ads.PlacementInterAdsReady, !fails);
    EXPECT_EQ(world.logged(std::string("Error loading Ad Unit ") + kInterPlacement +
                           ": InitializeFailed - network B is not initialized"),
              fails)
        << "the delayed loads still run, and fail on their own";
    // One error line for each of the two placements, since each delayed load fails separately.
    EXPECT_EQ(world.error_lines(),
              fails ? (Lines{"ErrorInitializeFailed", "ErrorInitializeFailed"}) : Lines{});
    EXPECT_TRUE(ads.interstitialAd->is_loaded()) << "network A is not held up";
}

INSTANTIATE_TEST_SUITE_P(InitFails, AdsNetworkBStart, ::testing::Bool());

TEST_F(AdsStart, MissingPopupOnAFirstLaunchGoesOnWithoutStoringAChoice) {
    StartScene setup;
    setup.with_popup = false;
    start(setup);
    // The warning is written during start(), before the first frame loads the menu.
    EXPECT_TRUE(world.logged_containing("adsConcentPopup is not set"));
    world.step();
    EXPECT_EQ(world->scene_name(), "MainMenu");
    EXPECT_EQ(stored_consent(), -1) << "the next launch asks again";
}

TEST_F(AdsStart, InstanceSearchesAgainOnceTheManagerIsGoneAndCreatesNone) {
    game::AdsManager& ads = start({.stored_consent = 1});
    // A lookup while the manager is alive comes first, so the one after the removal shows that the
    // earlier result is not handed out again.
    EXPECT_EQ(game::AdsManager::Instance(world.engine()), &ads);
    world->remove(ads.object());
    world.step();
    EXPECT_EQ(game::AdsManager::Instance(world.engine()), nullptr);
    size_t managers = 0;
    for (const auto& root : world->roots()) {
        managers += root->get_components_in_children<game::AdsManager>(true).size();
    }
    EXPECT_EQ(managers, 0u);
}

class AdsLogEvent : public AdsFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(AdsLogEvent, WritesOneFixedLineOnlyUnderShowDebugLogs) {
    const bool debug = GetParam();
    game::AdsManager& ads = start({.stored_consent = 1, .debug_logs = debug});
    EXPECT_EQ(world.logged_containing("Basebreaker engine on"), debug);
    // Drops the start-up lines, so the comparison below sees only what LogEvent writes. The
    // event's name does not appear in that line.
    world.clear_log();
    ads.LogEvent("Game Complete");
    EXPECT_EQ(world.log_lines(), debug ? Lines{"LogSentBydrel"} : Lines{});
}

INSTANTIATE_TEST_SUITE_P(ShowDebugLogs, AdsLogEvent, ::testing::Bool());

} // namespace
} // namespace ads_tests
