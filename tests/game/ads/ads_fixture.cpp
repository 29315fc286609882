// The code-built start scene and the real-time helpers.
#include "ads_fixture.h"

#include "engine/ui/ui_testing.h"

#include <cmath>

namespace ads_tests {

using platform::ads::SimulatorConfig;

SimulatorConfig quick_sim() {
    SimulatorConfig c;
    c.a.init_latency = 0.25f;
    c.a.load_latency = 0.5f;
    c.b.init_latency = 0.25f;
    c.b.load_latency = 0.5f;
    c.interstitial_seconds = 1.0f;
    c.rewarded_seconds = 2.0f;
    c.video_seconds = 1.5f;
    c.show_policy = platform::ads::ShowPolicy::Complete;
    // With lockstep off the networks answer on their own thread in real time. On, their answers
    // follow the frames a test steps, so the latencies above land at predictable points and the
    // tests can count seconds.
    c.lockstep = true;
    // As a real network's adapter: a shown placement loads again only when the manager asks.
    c.reload_after_show = false;
    return c;
}

game::AdsManager& AdsFixture::start(const StartScene& setup) {
    // Written before the scene loads, so the manager meets the entry as one left by an earlier
    // run. An empty optional leaves the key absent, which stored_consent() reports as -1, distinct
    // from a stored 0.
    if (setup.stored_consent) {
        world->prefs().set_int("isConsentYes", *setup.stored_consent);
    }
    // The setup is captured by value because the world keeps this builder, while the argument may
    // be a temporary such as the default `{}`.
    world->register_scene("Splash", [setup](engine::Engine& e, std::string&) {
        engine::SceneObject* obj = e.create_object("AdsManager");
        auto* ads = obj->add_component<game::AdsManager>();
        ads->BannerID = kBannerId;
        ads->InterstitialID = kInterstitialId;
        ads->RewardedVideoID = kRewardedId;
        ads->PlacementGameID = kGameId;
        ads->InterstitialPlacementID = kInterPlacement;
        ads->RewardedPlacementID = kRewardedPlacement;
        ads->nextSceneName = "MainMenu";
        ads->ShowDebugLogs = setup.debug_logs;
        ads->simulator = setup.sim;
        if (setup.with_popup) {
            engine::SceneObject* canvas = e.create_object("Canvas");
            // The name and the parent form the path "Canvas/ConsentPopup" that popup() looks up;
            // renaming either breaks that lookup.
            engine::SceneObject* popup = e.create_object("ConsentPopup", canvas);
            popup->set_active(false);
            ads->adsConcentPopup = popup;
        }
        return true;
    });
    world->register_scene("MainMenu", [this](engine::Engine& e, std::string&) {
        ++menu_loads;
        e.create_object("Menu");
        return true;
    });
    world->register_scene("Gameplay", [](engine::Engine& e, std::string&) {
        e.create_object("Level");
        return true;
    });
    std::string error;
    EXPECT_TRUE(world->load_scene_now("Splash", error)) << error;
    game::AdsManager* ads = game::AdsManager::Instance(world.engine());
    EXPECT_NE(ads, nullptr);
    return *ads;
}

game::AdsManager& AdsFixture::start_all_loaded(const StartScene& setup) {
    StartScene later = setup;
    // Only a missing consent is filled in: a caller that stored 0 keeps its 0.
    if (!later.stored_consent) {
        later.stored_consent = 1;
    }
    game::AdsManager& ads = start(later);
    run_for(11.0);
    return ads;
}

platform::ads::Simulator& AdsFixture::sim() {
    return *world->system<game::AdSystem>().simulator();
}

void AdsFixture::run_for(double seconds) {
    // Rounded up so the run never falls short of the time asked for: with a frame of 0.02 s, 0.05
    // s is 2.5 frames and becomes 3.
    world.step(static_cast<int>(std::ceil(seconds / world.frame_dt())));
}

std::vector<std::string> AdsFixture::consents() {
    std::vector<std::string> out;
    for (const platform::ads::MetaData& m : sim().metadata_history()) {
        if (m.category() == "gdpr" && m.get("consent")) {
            out.push_back(*m.get("consent"));
        }
    }
    return out;
}

int AdsFixture::loads_of(platform::ads::AdFormat format) {
    int n = 0;
    // The history holds requests, so a load that found no fill counts as well.
    for (const platform::ads::LoadRecord& r : sim().load_history()) {
        n += r.format == format ? 1 : 0;
    }
    return n;
}

int AdsFixture::stored_consent() {
    return world->prefs().has_key("isConsentYes") ? world->prefs().get_int("isConsentYes") : -1;
}

engine::SceneObject* AdsFixture::popup() {
    return engine::ui_testing::find(world.engine(), "Canvas/ConsentPopup");
}

} // namespace ads_tests
