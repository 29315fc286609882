// Network callbacks from other threads: applied on the main thread in the order they arrived, and dropped
// when the manager is gone by the time they would run.
#include "ads_fixture.h"

#include <chrono>
#include <functional>
#include <thread>

namespace ads_tests {
namespace {

using platform::ads::AdFormat;
using platform::ads::LoadError;
using platform::ads::ShowCompletionState;

class AdsMainThread : public AdsFixture {};

TEST_F(AdsMainThread, CallbacksFromAnotherThreadApplyOnTheMainThreadInArrivalOrder) {
    game::AdsManager& ads = start({.stored_consent = 1});
    world.step();
    game::AdsManager::rewardType = "revive";
    game::AdsManager::reward = 0;
    world.clear_log();

    std::thread network([&ads] {
        ads.OnPlacementAdLoaded(kInterPlacement);
        ads.OnPlacementFailedToLoad(kInterPlacement, LoadError::Timeout, "slow");
        ads.OnPlacementAdLoaded(kRewardedPlacement);
        ads.OnPlacementShowComplete(kRewardedPlacement, ShowCompletionState::Completed);
    });
    network.join();
    EXPECT_FALSE(ads.PlacementRewardedAdsReady) << "nothing is applied on the network's thread";
    EXPECT_TRUE(world.log_lines().empty());

    world.step();
    EXPECT_FALSE(ads.PlacementInterAdsReady) << "the failure came after the load";
    EXPECT_TRUE(ads.PlacementRewardedAdsReady);
    const std::vector<std::string> expected{std::string("Error loading Ad Unit ") + kInterPlacement +
                                                ": Timeout - slow",
                                            "ErrorTimeout",
                                            "Ads: network B ad completed",
                                            "Reward Area",
                                            "Video Completerevive",
                                            std::string("Loading Ad Rewarded: ") + kGameId};
    EXPECT_EQ(world.log_lines(), expected);
}

TEST_F(AdsMainThread, NetworkBCallbackQueuedBeforeTheManagerWentDoesNothing) {
    game::AdsManager& ads = start({.stored_consent = 1});
    world.step();
    std::thread network(
        [&ads] { ads.OnPlacementShowComplete(kRewardedPlacement, ShowCompletionState::Completed); });
    network.join();
    // A scene change that takes the manager with it, before the queued callback runs.
    ads.object()->set_survives_scene_change(false);
    std::string error;
    ASSERT_TRUE(world->load_scene_now("Gameplay", error)) << error;
    world.step();
    EXPECT_FALSE(world.logged("Reward Area"));
    EXPECT_EQ(game::AdsManager::Instance(world.engine()), nullptr);
}

TEST_F(AdsMainThread, NetworkAReadyAfterTheManagerWentDoesNothing) {
    game::AdsManager& ads = start({.stored_consent = 1});
    world.step();
    ASSERT_TRUE(sim().pause_on_background()) << "network A was started";
    world->remove(ads.object());
    world.step();
    run_for(1.0);
    EXPECT_EQ(loads_of(AdFormat::Banner), 0);
    EXPECT_TRUE(consents().empty());
    EXPECT_FALSE(world.logged("LogSentBydrel"));
}

// Callbacks land whenever the network thread gets to them, as with a real network: the flow still completes.
// Without lockstep the networks answer on their own thread in real time: each wait here gives them up to a
// minute of it, however slowly a loaded machine steps frames.
TEST_F(AdsMainThread, WithoutLockstepARewardedAdStillPaysOut) {
    StartScene setup{.stored_consent = 1};
    setup.sim.lockstep = false;
    game::AdsManager& ads = start(setup);
    auto within_a_minute = [&](const std::function<bool()>& done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) {
                return false;
            }
            world.step();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    };
    ASSERT_TRUE(within_a_minute(
        [&] { return ads.PlacementRewardedAdsReady && ads.rewardedAd && ads.rewardedAd->is_loaded(); }));
    game::AdsManager::rewardType = "revive";
    EXPECT_TRUE(ads.ShowRewardedAd("revive", 0));
    EXPECT_TRUE(within_a_minute([&] { return world.logged("Video Completerevive"); }));
    EXPECT_TRUE(within_a_minute([&] { return ads.PlacementRewardedAdsReady; })) << "loaded again";
}

} // namespace
} // namespace ads_tests
