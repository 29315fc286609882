// The simulator as a whole: both networks' callbacks reach the main thread in arrival order, free-running
// delivery without lockstep, drawing order, and ads that outlive the simulator.
#include "platform/ads/simulator.h"
#include "sim_fixture.h"

#include <gtest/gtest.h>

#include <chrono>

namespace platform::ads::testing {
namespace {

// Drives both networks through one simulator and checks what they share: the clock, the executor,
// the overlay and the drawing list. This listener turns network B's callbacks into journal lines,
// while network A's handlers are plain functions; both end in the fixture's note(), so a single
// journal shows their relative order. Nothing reaches it until update() runs on the main thread.
// The last test resets the simulator early and uses the ads that are left.
class Journaling final : public InitializationListener, public LoadListener {
public:
    explicit Journaling(std::function<void(const std::string&)> note) : note_(std::move(note)) {}
    void OnInitializationComplete() override { note_("B init"); }
    void OnInitializationFailed(InitializationError, const std::string&) override { note_("B init failed"); }
    void OnPlacementAdLoaded(const std::string& id) override { note_("B loaded " + id); }
    void OnPlacementFailedToLoad(const std::string& id, LoadError, const std::string&) override {
        note_("B failed " + id);
    }

private:
    std::function<void(const std::string&)> note_;
};

class SimulatorTest : public SimFixture {};

TEST_F(SimulatorTest, CallbacksOfBothNetworksReachTheMainThreadInArrivalOrder) {
    SimulatorConfig c = quick_config();
    c.a.init_latency = 0.5f;
    c.a.load_latency = 0.25f;
    c.b.init_latency = 0.25f;
    c.b.load_latency = 1.0f;
    make_sim(c);
    // A local, so it is gone before TearDown() destroys the simulator; its callbacks must all have
    // arrived by the end of this test.
    Journaling b_listener([this](const std::string& line) { note(line); });
    sim->network_b().initialize("game", true, &b_listener);
    sim->network_b().load("Inter", &b_listener);
    sim->network_a().initialize([this](const InitializationStatus&) { note("A init"); });
    auto inter = sim->network_a().create_interstitial_ad("inter-unit");
    inter->on_ad_loaded.add(noter("A loaded"));
    inter->load_ad(AdRequest());
    // Frames that fall between arrivals apply nothing; the order is the order of arrival, not of asking.
    run_for(1.0);
    // B initializes at 0.25 s and A at 0.5 s. A's load needs only 0.25 s but waits for its
    // initialization, and B's load ends last, at 1.0 s.
    EXPECT_EQ(journal, (Lines{"B init", "A init", "A loaded", "B loaded Inter"}));
}

TEST_F(SimulatorTest, WithoutLockstepCallbacksStillArriveOnTheirOwn) {
    SimulatorConfig c = quick_config();
    c.lockstep = false;
    // The loop below feeds no simulated time, so the callback must not need any.
    c.a.init_latency = 0.0f;
    make_sim(c);
    sim->network_a().initialize([this](const InitializationStatus&) { note("A init"); });
    // Real time matters here, since the callback comes from another thread at its own pace. The
    // deadline turns a callback that never comes into a failed comparison instead of a hang.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (journal.empty() && std::chrono::steady_clock::now() < deadline) {
        // Still needed without lockstep: the note is posted to the executor and runs only on the
        // main thread.
        sim->update(0.0f);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(journal, Lines{"A init"});
}

TEST_F(SimulatorTest, FullScreenAdIsDrawnOverTheBanner) {
    sim->network_a().initialize(nullptr);
    auto banner =
        sim->network_a().create_banner_view("banner-unit", AdSize::smart_banner(), AdPosition::Bottom);
    banner->load_ad(AdRequest());
    auto inter = sim->network_a().create_interstitial_ad("inter-unit");
    inter->load_ad(AdRequest());
    run_for(0.5);
    const engine::Vec2 screen{640.0f, 360.0f};
    engine::UiDrawList list;
    sim->draw(list, screen);
    // Both items belong to the banner, whose top edge is at 360 - 32 = 328.
    ASSERT_EQ(list.items.size(), 2u);
    EXPECT_EQ(list.items[0].max, screen);
    EXPECT_FLOAT_EQ(list.items[0].min.y, screen.y - 32.0f);

    inter->show();
    // Emptied so that the indices below count from the start of the second drawing.
    list.items.clear();
    sim->draw(list, screen);
    ASSERT_GT(list.items.size(), 2u);
    // Items 0 and 1 are the banner again. The ad's first item follows them and covers the whole
    // screen, and later items lie on top.
    EXPECT_EQ(list.items[2].min, engine::Vec2(0.0f));
    EXPECT_EQ(list.items[2].max, screen);
    // While the ad is up, a press on the banner goes to the ad.
    EXPECT_TRUE(sim->takes_pointer_input());
    EXPECT_TRUE(sim->pointer_down({320.0f, screen.y - 2.0f}, screen));
}

TEST_F(SimulatorTest, AdsHeldAfterTheSimulatorIsGoneStayQuiet) {
    sim->network_a().initialize(nullptr);
    auto inter = sim->network_a().create_interstitial_ad("inter-unit");
    inter->on_ad_loaded.add(noter("loaded"));
    inter->load_ad(AdRequest());
    auto banner =
        sim->network_a().create_banner_view("banner-unit", AdSize::smart_banner(), AdPosition::Bottom);
    // Done while the interstitial's load is pending and both ads are still held. Each later call,
    // and the destruction of the ads, must cope without a simulator.
    sim.reset();
    inter->load_ad(AdRequest());
    inter->show();
    EXPECT_FALSE(inter->is_loaded());
    banner->load_ad(AdRequest());
    banner.reset();
    inter.reset();
    EXPECT_TRUE(journal.empty());
}

} // namespace
} // namespace platform::ads::testing
