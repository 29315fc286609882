// Simulated network B: initialization outcomes, placement loads, shows and their completion states, the
// reload after a show, released listeners and the consent metadata.
#include "platform/ads/simulator.h"
#include "sim_fixture.h"

#include <gtest/gtest.h>

namespace platform::ads::testing {
namespace {

// Notes every network B callback, as the ad manager would hear it.
class Listener final : public InitializationListener, public LoadListener, public ShowListener {
public:
    // Callers hand in what to do with a line, so this class never touches the journal itself. The
    // callbacks arrive off the main thread, and the function given here has to cope with that.
    explicit Listener(std::function<void(const std::string&)> note) : note_(std::move(note)) {}
    void OnInitializationComplete() override { note_("init ok"); }
    // The message text is dropped and only the error's name is noted, so expectations don't depend
    // on wording.
    void OnInitializationFailed(InitializationError e, const std::string&) override {
        note_(std::string("init failed ") + initialization_error_name(e));
    }
    void OnPlacementAdLoaded(const std::string& id) override { note_("loaded " + id); }
    void OnPlacementFailedToLoad(const std::string& id, LoadError e, const std::string&) override {
        note_("load failed " + id + " " + load_error_name(e));
    }
    void OnPlacementShowFailure(const std::string& id, ShowError e, const std::string&) override {
        note_("show failed " + id + " " + show_error_name(e));
    }
    void OnPlacementShowStart(const std::string& id) override { note_("start " + id); }
    void OnPlacementShowClick(const std::string& id) override { note_("click " + id); }
    void OnPlacementShowComplete(const std::string& id, ShowCompletionState s) override {
        note_("complete " + id + " " + show_completion_state_name(s));
    }

private:
    std::function<void(const std::string&)> note_;
};

class NetworkBTest : public SimFixture {
protected:
    void SetUp() override {
        SimFixture::SetUp();
        // Going through note() posts the line to the executor, which keeps the journal on the main
        // thread. The lambda captures the fixture and not the simulator, so the same listener goes
        // on working after make_sim() replaces the simulator.
        listener = std::make_unique<Listener>([this](const std::string& line) { note(line); });
    }
    void TearDown() override {
        // The simulator goes first because it was given raw pointers to the listener and may call
        // it until it is destroyed. The base class then resets an already empty pointer and checks
        // which thread the callbacks ran on.
        sim.reset();
        listener.reset();
        SimFixture::TearDown();
    }

    // Looked up on each call, since a reference kept from before make_sim() would dangle.
    NetworkB& b() { return sim->network_b(); }

    // Initialized, with "Inter" loaded; the journal starts empty.
    void ready_placement(const std::string& id = "Inter") {
        b().initialize("game-1", true, listener.get());
        b().load(id, listener.get());
        // The load's 0.5 s runs alongside the 0.25 s of initialization instead of being added to
        // it, so four frames of 1/8 s are enough for both.
        run_for(0.5);
        ASSERT_EQ(journal, (Lines{"init ok", "loaded " + id}));
        journal.clear();
    }

    std::unique_ptr<Listener> listener;
};

TEST_F(NetworkBTest, InitializationKeepsGameIdAndTestModeAndReportsFromTheWorker) {
    b().initialize("game-1", true, listener.get());
    // initialize() only starts the work. Even success is not visible until simulated time has
    // passed the 0.25 s latency, which takes two frames.
    EXPECT_FALSE(b().is_initialized());
    run_for(0.25);
    EXPECT_TRUE(b().is_initialized());
    EXPECT_EQ(journal, Lines{"init ok"});
    EXPECT_EQ(sim->game_id(), "game-1");
    EXPECT_TRUE(sim->test_mode());
}

// One cause of failed initialization. Here expected is only the initialization line; the failed
// load that follows is the same for each cause.
struct InitFailureCase {
    const char* game_id;
    bool init_fails;
    const char* expected;
};
// GoogleTest finds this by argument-dependent lookup and uses it to describe the parameter in its
// output.
void PrintTo(const InitFailureCase& c, std::ostream* os) {
    *os << c.expected;
}

class NetworkBInitFailureTest : public NetworkBTest, public ::testing::WithParamInterface<InitFailureCase> {};

TEST_P(NetworkBInitFailureTest, FailedInitializationIsReportedAndLoadsFailOnTheirOwn) {
    SimulatorConfig c = quick_config();
    c.b.init_fails = GetParam().init_fails;
    // The settings have to be in place before initialize(), so the simulator from SetUp() is
    // thrown away. This also empties the journal.
    make_sim(c);
    b().initialize(GetParam().game_id, true, listener.get());
    // Asked for while the outcome of initialization is still open. The load is not lost when that
    // fails: it gets its own InitializeFailed, after the initialization error.
    b().load("Inter", listener.get());
    run_for(1.0);
    EXPECT_FALSE(b().is_initialized());
    EXPECT_EQ(journal, (Lines{GetParam().expected, "load failed Inter InitializeFailed"}));
}

INSTANTIATE_TEST_SUITE_P(Causes, NetworkBInitFailureTest,
                         ::testing::Values(InitFailureCase{"", false, "init failed InvalidArgument"},
                                           InitFailureCase{"game-1", true, "init failed InternalError"}),
                         [](const ::testing::TestParamInfo<InitFailureCase>& info) {
                             // The name is derived from init_fails alone, which works while the
                             // rows differ in it; test names within a suite must be unique.
                             return std::string(info.param.init_fails ? "NetworkFails" : "EmptyGameId");
                         });

TEST_F(NetworkBTest, LoadAskedForBeforeInitializationCompletesWaitsForIt) {
    SimulatorConfig c = quick_config();
    c.b.init_latency = 2.0f;
    make_sim(c);
    b().initialize("game-1", true, listener.get());
    b().load("Inter", listener.get());
    // Fifteen frames, one short of the 2 s latency. The load's own 0.5 s is long over by now, so
    // an empty journal shows that it is held back by initialization.
    run_for(1.875);
    EXPECT_TRUE(journal.empty());
    // The sixteenth frame completes initialization and lets the waiting load finish at once, in
    // that order.
    run_for(0.125);
    EXPECT_EQ(journal, (Lines{"init ok", "loaded Inter"}));
}

TEST_F(NetworkBTest, LoadOutcomesFollowFillAndFailureRates) {
    SimulatorConfig c = quick_config();
    // Rates of exactly 0 and 1 leave nothing to chance, so each load has one possible outcome.
    c.b.fill_rate = 0.0f;
    make_sim(c);
    b().initialize("game-1", true, listener.get());
    b().load("Inter", listener.get());
    run_for(0.5);
    c.b.fill_rate = 1.0f;
    c.b.load_failure_rate = 1.0f;
    // Changes the settings of the running simulator. Unlike make_sim(), this keeps the network
    // initialized and the journal filled.
    sim->set_config(c);
    b().load("Rewarded", listener.get());
    b().load("", listener.get());
    run_for(0.5);
    // The empty id yields InvalidArgument although the failure rate is 1, so a bad argument wins
    // over a simulated failure. Its line has two spaces because the id between them is empty.
    EXPECT_EQ(journal, (Lines{"init ok", "load failed Inter NoFill", "load failed Rewarded InternalError",
                              "load failed  InvalidArgument"}));
    EXPECT_FALSE(sim->placement_ready("Inter"));
}

// One way for a show to end. The expected lines stop at the end of the show; the test appends the
// reload line itself.
struct ShowCase {
    const char* name;
    ShowPolicy policy;
    double watch_seconds; // Manual: real time before the viewer presses close
    Lines expected;
};
void PrintTo(const ShowCase& c, std::ostream* os) {
    *os << c.name;
}

class NetworkBShowTest : public NetworkBTest, public ::testing::WithParamInterface<ShowCase> {};

TEST_P(NetworkBShowTest, CompletionStateFollowsHowTheShowEnded) {
    const ShowCase& c = GetParam();
    ready_placement("Rewarded");
    sim->set_show_policy(c.policy);
    b().show("Rewarded", listener.get());
    // Under Manual the test plays the viewer. The video lasts 1.5 s, so closing after 1.0 s counts
    // as Skipped and closing after 1.5 s as Completed.
    if (c.policy == ShowPolicy::Manual) {
        run_for(c.watch_seconds);
        EXPECT_TRUE(sim->overlay().close());
    } else {
        run_for(2.0);
    }
    // A zero-length update delivers the callbacks of the close without advancing any countdown, so
    // the reload still has its full 0.5 s to run below.
    settle();
    EXPECT_FALSE(sim->overlay().state().visible);
    // Every show ends with the placement loading again.
    Lines expected = c.expected;
    expected.push_back("loaded Rewarded");
    run_for(0.5);
    EXPECT_EQ(journal, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Policies, NetworkBShowTest,
    ::testing::Values(
        ShowCase{"Complete", ShowPolicy::Complete, 0.0, {"start Rewarded", "complete Rewarded Completed"}},
        ShowCase{"Skip", ShowPolicy::Skip, 0.0, {"start Rewarded", "complete Rewarded Skipped"}},
        ShowCase{"ClosedEarly", ShowPolicy::Manual, 1.0, {"start Rewarded", "complete Rewarded Skipped"}},
        ShowCase{
            "WatchedToTheEnd", ShowPolicy::Manual, 1.5, {"start Rewarded", "complete Rewarded Completed"}},
        ShowCase{"Fail", ShowPolicy::Fail, 0.0, {"show failed Rewarded VideoPlayerError"}}),
    [](const ::testing::TestParamInfo<ShowCase>& info) { return std::string(info.param.name); });

TEST_F(NetworkBTest, ShownPlacementIsNotReadyUntilItHasLoadedAgain) {
    ready_placement();
    sim->set_show_policy(ShowPolicy::Skip);
    b().show("Inter", listener.get());
    // Checked before any update: show() uses up the loaded ad at once, not when the show ends.
    EXPECT_FALSE(sim->placement_ready("Inter"));
    settle();
    EXPECT_FALSE(sim->overlay().state().visible);
    // The first show is over, but settle() advanced no time and the reload needs 0.5 s. This call
    // falls into that gap and gets NotReady, without disturbing the reload.
    b().show("Inter", listener.get());
    run_for(0.5);
    EXPECT_TRUE(sim->placement_ready("Inter"));
    EXPECT_EQ(journal,
              (Lines{"start Inter", "complete Inter Skipped", "show failed Inter NotReady", "loaded Inter"}));
    b().show("Inter", listener.get());
    // Shorter than the 0.5 s load, so the reload has not yet added its line and the completion is
    // still the last entry.
    run_for(0.25);
    EXPECT_EQ(journal.back(), "complete Inter Skipped");
}

TEST_F(NetworkBTest, WithoutReloadAfterShowAShownPlacementStaysUnloaded) {
    SimulatorConfig c = quick_config();
    c.reload_after_show = false;
    make_sim(c);
    ready_placement();
    sim->set_show_policy(ShowPolicy::Complete);
    b().show("Inter", listener.get());
    // Well beyond the 1.5 s video and a 0.5 s load together, so a missing "loaded Inter" means
    // that no reload was started, not that it is late.
    run_for(3.0);
    EXPECT_FALSE(sim->placement_ready("Inter"));
    EXPECT_EQ(journal, (Lines{"start Inter", "complete Inter Completed"}));
}

TEST_F(NetworkBTest, ShowFailsWhenNotInitializedOrNotLoaded) {
    b().show("Inter", listener.get());
    settle();
    b().initialize("game-1", true, listener.get());
    // Completes initialization with no load asked for, which moves the failure from NotInitialized
    // to NotReady.
    run_for(0.25);
    b().show("Inter", listener.get());
    settle();
    EXPECT_EQ(journal, (Lines{"show failed Inter NotInitialized", "init ok", "show failed Inter NotReady"}));
    EXPECT_FALSE(sim->overlay().state().visible);
}

TEST_F(NetworkBTest, PressOnTheVideoIsAClickPressOnCloseEndsIt) {
    ready_placement();
    const engine::Vec2 screen{800.0f, 600.0f};
    b().show("Inter", listener.get());
    EXPECT_TRUE(sim->takes_pointer_input());
    EXPECT_TRUE(sim->pointer_down({400.0f, 300.0f}, screen));
    // The rectangle depends on the screen size, so it must be computed from the same size that
    // pointer_down() gets. The press goes to its midpoint.
    const ScreenRect close = AdOverlay::close_rect(screen);
    EXPECT_TRUE(sim->pointer_down(0.5f * (close.min + close.max), screen));
    settle();
    EXPECT_FALSE(sim->takes_pointer_input());
    // No time passes between show and close, hence Skipped; the click does not count as watching.
    EXPECT_EQ(journal, (Lines{"start Inter", "click Inter", "complete Inter Skipped"}));
}

TEST_F(NetworkBTest, ReleasedListenerHearsNothingMore) {
    b().initialize("game-1", true, listener.get());
    b().load("Inter", listener.get());
    // Both requests are still pending here. Releasing the listener silences their callbacks but
    // doesn't cancel the work, so the placement becomes ready all the same.
    b().release_listener(listener.get());
    run_for(1.0);
    EXPECT_TRUE(journal.empty());
    EXPECT_TRUE(sim->placement_ready("Inter"));

    // A listener released through one of its bases is the same object.
    b().load("Rewarded", listener.get());
    // Passing the listener to a new load makes it heard again; the earlier release covers only the
    // requests made before it.
    run_for(0.5);
    EXPECT_EQ(journal, Lines{"loaded Rewarded"});
    b().release_listener(static_cast<LoadListener*>(listener.get()));
    b().load("Rewarded", listener.get());
    // The load took the object as a LoadListener, and it is released as a ShowListener. With
    // several polymorphic bases these pointers can hold different addresses, so comparing them
    // directly would miss the match.
    b().release_listener(static_cast<ShowListener*>(listener.get()));
    run_for(0.5);
    EXPECT_EQ(journal, Lines{"loaded Rewarded"});
}

TEST_F(NetworkBTest, ConsentIsTheLatestGdprRecord) {
    // No value at all before the first record, which differs from a refusal: that is the text
    // "false".
    EXPECT_FALSE(sim->consent());
    MetaData gdpr("gdpr");
    gdpr.set("consent", "false");
    b().set_metadata(gdpr);
    MetaData other("privacy");
    other.set("consent", "true");
    // Same key with the opposite value under another category; it must not change the consent.
    b().set_metadata(other);
    EXPECT_EQ(sim->consent(), "false");
    gdpr.set("consent", "true");
    b().set_metadata(gdpr);
    EXPECT_EQ(sim->consent(), "true");
    // The history keeps each submission, including the "privacy" record and the superseded "gdpr"
    // one.
    EXPECT_EQ(sim->metadata_history().size(), 3u);
}

} // namespace
} // namespace platform::ads::testing
