// Session set-up, spawn choice, settings, quality tiers, pause, objective panel, restart, fail and complete.
#include "session_fixture.h"

#include "engine/core/engine.h"
#include "engine/core/prefs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>

#include <unistd.h>

using engine::SceneObject;
using game::GameManager;
using session_tests::enter_gameplay;
using session_tests::register_scenes;
using testing_support::TestWorld;

namespace {

// A reference to a null or removed object reads as inactive, so EXPECT_FALSE(active(...)) also
// passes when the object is gone. The check looks at the object's own switch, and a switched-off
// parent does not change the answer.
bool active(const engine::Ref<SceneObject>& obj) {
    return obj && obj->active_self();
}

// World values are derived through matrices, so a copied pose matches to rounding.
bool same_pose(const SceneObject& a, const SceneObject& b) {
    // Both comparisons use world values. A quaternion and its negation describe the same rotation,
    // hence the absolute value of the dot product. The rotation bound of 1 - 1e-5 on that dot
    // allows a difference of about half a degree.
    return glm::distance(a.position(), b.position()) < 1e-4f &&
           std::abs(glm::dot(a.rotation(), b.rotation())) > 1.0f - 1e-5f;
}

// The component is used without a check, so the object passed in must exist and carry an
// AudioSource.
float volume_of(const engine::Ref<SceneObject>& obj) {
    return obj->get_component<engine::AudioSource>()->volume;
}

// A store on disk, so "saved at once" can be read back the way the next run would.
class SessionFlow : public ::testing::Test {
protected:
    // The folder name joins the process id and the test name, so test processes running side by
    // side do not share a preference file.
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("bb_session_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids are reused. A folder left by a run that ended before TearDown would
        // otherwise feed old preferences into this test.
        std::filesystem::remove_all(dir_);
        world_->prefs().set_path((dir_ / "prefs.json").string());
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Reads through a second store loaded from the file, so a value held only in the running
    // world's memory does not count as saved. The default of -99 is no spawn number used here,
    // which makes an unsaved key fail the comparison.
    int32_t saved_int(const std::string& key, int32_t def = -99) {
        engine::PreferenceStore disk((dir_ / "prefs.json").string());
        disk.load();
        return disk.get_int(key, def);
    }

    // googletest builds a new fixture object for each test, so this world starts fresh every time.
    // Tests that loop over cases declare a local TestWorld instead, because one case's
    // preferences, log and scene would leak into the next.
    TestWorld world_;
    std::filesystem::path dir_;
};

TEST_F(SessionFlow, CreationSwitchesTheMapOnAndTheFirstFrameHidesSoldiersAndHealButton) {
    session_tests::SceneSetup setup;
    setup.cut_scene_play = true;
    setup.preset_base_two = true;
    register_scenes(world_, setup);
    std::string error;
    // Loads the scene directly instead of through enter_gameplay, which also steps a frame. The
    // checks below need the moment between creation and the first frame, when the soldiers and the
    // heal button are still switched on.
    ASSERT_TRUE(world_->load_scene_now("Gameplay", error)) << error;
    GameManager& gm = *GameManager::instance.get();
    // Created, not yet at its first frame.
    EXPECT_TRUE(active(gm.Environment));
    EXPECT_TRUE(active(gm.Explod_Object));
    EXPECT_TRUE(active(gm.TpsPlayer));
    EXPECT_TRUE(active(gm.Soldiers));
    EXPECT_FALSE(active(gm.ZavelEffcet));
    EXPECT_FALSE(active(gm.Loading));
    EXPECT_TRUE(active(gm.CutScene));
    EXPECT_TRUE(active(gm.healButton));
    EXPECT_TRUE(gm.Soldiers->child(0)->active_self());

    world_.step();
    EXPECT_FALSE(active(gm.healButton));
    EXPECT_FALSE(gm.Soldiers->child(0)->active_self());
    EXPECT_FALSE(active(gm.base1Tree));
    EXPECT_TRUE(active(gm.base2Tree)) << "a preset destroyed flag shows its regrown scenery";
    EXPECT_FALSE(active(gm.base3Tree));
    // The default set-up has three structures tagged "baseone" and no soldiers with that tag, so
    // the total is 3 + 0 = 3. Other children of Soldiers do not add to it.
    EXPECT_EQ(GameManager::TotalBaseOneObject, 3);
}

TEST_F(SessionFlow, CutSceneStaysOffWithoutCutScenePlay) {
    register_scenes(world_);
    GameManager& gm = enter_gameplay(world_);
    EXPECT_FALSE(active(gm.CutScene));
}

// What the stored settings do to a session entering "Gameplay".
struct SettingsCase {
    const char* name;
    // Written to the preferences before the scene loads. A key left out stays absent, so the
    // "fresh device" row also pins the defaults.
    std::vector<std::pair<const char*, int32_t>> stored;
    // "Music" and "Sounds" work as off switches: absent gives volume 1, and a stored 1 gives 0. A
    // stored "Music" of 2 silences as well, so full volume needs the value 0, not merely something
    // other than 1.
    float music;
    float sounds;
    // Volume of the sources on Explod_Object and ZavelEffcet. "MusicVolume" runs the other way
    // round from "Music": the stored number is the volume itself, so 1 gives 1.0 and an absent key
    // gives silence.
    float effects;
    int quality;
    engine::Color sky;
    float fog;
};

TEST_F(SessionFlow, StoredSettingsAreAppliedBeforeTheFirstFrame) {
    const SettingsCase cases[] = {
        {"fresh device", {}, 1.0f, 1.0f, 0.0f, 0, session_tests::kLow, 50.0f},
        {"music off", {{"Music", 1}}, 0.0f, 1.0f, 0.0f, 0, session_tests::kLow, 50.0f},
        {"unexpected music value", {{"Music", 2}}, 0.0f, 1.0f, 0.0f, 0, session_tests::kLow, 50.0f},
        {"sounds off", {{"Sounds", 1}}, 1.0f, 0.0f, 0.0f, 0, session_tests::kLow, 50.0f},
        {"effects at music volume", {{"MusicVolume", 1}}, 1.0f, 1.0f, 1.0f, 0, session_tests::kLow, 50.0f},
        {"quality 1", {{"Quality", 1}}, 1.0f, 1.0f, 0.0f, 1, session_tests::kLow, 50.0f},
        {"quality 2", {{"Quality", 2}}, 1.0f, 1.0f, 0.0f, 2, session_tests::kMedium, 15.0f},
        {"quality 3", {{"Quality", 3}}, 1.0f, 1.0f, 0.0f, 3, session_tests::kHigh, 5.0f},
        {"quality 7",
         {{"Quality", 7}},
         1.0f,
         1.0f,
         0.0f,
         7,
         session_tests::kStartSky,
         session_tests::kStartFog},
    };
    for (const SettingsCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorld world;
        register_scenes(world);
        // Starts from level 2 so that a fresh device ending at 0 shows the session really wrote
        // the level. In the "quality 2" row the level matches beforehand, and there the sky and
        // fog carry the proof.
        world->set_quality_level(2);
        for (const auto& [key, value] : c.stored) {
            world->prefs().set_int(key, value);
        }
        GameManager& gm = enter_gameplay(world);
        EXPECT_EQ(gm.MusicAudio->volume, c.music);
        EXPECT_EQ(gm.SoundAudio->volume, c.sounds);
        EXPECT_EQ(gm.PickUpSource->volume, c.sounds);
        EXPECT_EQ(volume_of(gm.Explod_Object), c.effects);
        EXPECT_EQ(volume_of(gm.ZavelEffcet), c.effects);
        EXPECT_EQ(world->quality_level(), c.quality);
        // Tier 7 has no colours of its own: the level is passed on as stored, while sky and fog
        // keep the values the scene was built with.
        EXPECT_EQ(world->render_settings().ambient_sky_color, c.sky);
        EXPECT_EQ(world->render_settings().fog_start_distance, c.fog);
    }
}

// The seeds are fixed, so the draws repeat from run to run. Twenty-four of them give both spawn
// points room to turn up, which the set at the end confirms.
TEST_F(SessionFlow, FreshDeviceStartsAtSpawnOneOrTwoAndSavesTheChoiceAtOnce) {
    std::set<int> seen;
    for (uint64_t seed = 1; seed <= 24; ++seed) {
        SCOPED_TRACE(seed);
        TestWorld world;
        world->prefs().set_path((dir_ / "prefs.json").string());
        // Every seed shares one file. Clearing the store and saving it empty makes the next
        // session a fresh device again, and keeps saved_int from reading the previous seed's
        // choice.
        world->prefs().delete_all();
        world->prefs().save();
        // The spawn is drawn while the session starts, so the generator has to be seeded before
        // the scene is entered.
        world->random().seed(seed);
        register_scenes(world);
        GameManager& gm = enter_gameplay(world);
        const int spawn = world->prefs().get_int("SpawnPos", -1);
        ASSERT_TRUE(spawn == 1 || spawn == 2) << spawn;
        seen.insert(spawn);
        EXPECT_EQ(saved_int("SpawnPos"), spawn) << "the choice is on disk before any scene change";
        // The stored number is used directly as the index into PlayerSpawnPositions: a saved 2
        // puts the player at the pose of entry 2.
        EXPECT_TRUE(same_pose(*gm.TpsPlayer, *gm.PlayerSpawnPositions[static_cast<size_t>(spawn)]));
    }
    EXPECT_EQ(seen, (std::set<int>{1, 2})) << "both other spawn points are drawn";
}

TEST_F(SessionFlow, AnyStoredSpawnOtherThanZeroStartsAtZero) {
    // The values 5 and -1 matter as much as 1 and 2. A stored number is not used as an index on
    // the next start; whatever differs from zero leads to spawn 0, so odd values cannot reach past
    // the list.
    for (int32_t stored : {1, 2, 5, -1}) {
        SCOPED_TRACE(stored);
        TestWorld world;
        register_scenes(world);
        world->prefs().set_int("SpawnPos", stored);
        GameManager& gm = enter_gameplay(world);
        EXPECT_EQ(world->prefs().get_int("SpawnPos", -9), 0);
        EXPECT_TRUE(same_pose(*gm.TpsPlayer, *gm.PlayerSpawnPositions[0]));
    }
}

TEST_F(SessionFlow, ConsecutiveSessionsAlternateAwayFromSpawnZero) {
    register_scenes(world_);
    // Starting from a stored 2, the first session must take 0. The restarted session then finds 0
    // and must draw 1 or 2, so two sessions in a row do not share a spawn.
    world_->prefs().set_int("SpawnPos", 2);
    GameManager* gm = &enter_gameplay(world_);
    EXPECT_EQ(saved_int("SpawnPos"), 0);
    gm->GameReStart();
    // The restart takes effect as the world steps, and the new session needs its own first frame
    // as well. The old session goes with its scene, so the pointer is fetched again before it is
    // used.
    world_.step(2);
    gm = GameManager::instance.get();
    const int next = saved_int("SpawnPos");
    EXPECT_TRUE(next == 1 || next == 2) << next;
    EXPECT_TRUE(same_pose(*gm->TpsPlayer, *gm->PlayerSpawnPositions[static_cast<size_t>(next)]));
}

TEST_F(SessionFlow, QualityTiersSetSkyAndFogAndUnknownTiersOnlyTheLevel) {
    struct Case {
        int number;
        engine::Color sky;
        float fog;
    };
    // Tiers 0 and 1 share the low look and differ in level alone. The rows for 4 and -1 lie just
    // outside the known range on both sides and expect the neutral values set in the loop.
    const Case cases[] = {{0, session_tests::kLow, 50.0f},      {1, session_tests::kLow, 50.0f},
                          {2, session_tests::kMedium, 15.0f},   {3, session_tests::kHigh, 5.0f},
                          {4, {0.3f, 0.3f, 0.3f, 1.0f}, 77.0f}, {-1, {0.3f, 0.3f, 0.3f, 1.0f}, 77.0f}};
    register_scenes(world_);
    GameManager& gm = enter_gameplay(world_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        // Resets sky and fog to values that belong to no tier before each call. Without this, tier
        // 4 would still show the colours of tier 3 and "left alone" could not be told from "set to
        // high".
        world_->render_settings().ambient_sky_color = {0.3f, 0.3f, 0.3f, 1.0f};
        world_->render_settings().fog_start_distance = 77.0f;
        gm.SetGameQulity(c.number);
        EXPECT_EQ(world_->quality_level(), c.number);
        EXPECT_EQ(world_->render_settings().ambient_sky_color, c.sky);
        EXPECT_EQ(world_->render_settings().fog_start_distance, c.fog);
    }
}

TEST_F(SessionFlow, PauseFreezesAndSilencesAndResumeRestoresStoredMusic) {
    for (int32_t music : {0, 1}) {
        SCOPED_TRACE(music);
        TestWorld world;
        register_scenes(world);
        // Stored before entering, since the session reads its settings while it starts. Resume
        // goes back to this setting, not to a fixed full volume.
        world->prefs().set_int("Music", music);
        GameManager& gm = enter_gameplay(world);
        const int clicks = gm.SoundAudio->play_count();

        ASSERT_TRUE(gm.call_method("GamePause"));
        // Pausing slows the game to a thousandth and does not stop it at zero.
        EXPECT_FLOAT_EQ(world->time_scale(), 0.001f);
        EXPECT_TRUE(active(gm.PausePanel));
        EXPECT_EQ(gm.MusicAudio->volume, 0.0f);

        ASSERT_TRUE(gm.call_method("GameResume"));
        EXPECT_EQ(world->time_scale(), 1.0f);
        EXPECT_FALSE(active(gm.PausePanel));
        EXPECT_EQ(gm.MusicAudio->volume, music == 0 ? 1.0f : 0.0f) << "stored music off stays silent";
        // One click sound for pausing and one for resuming. The count was taken after the scene
        // was entered, so sounds from start-up do not disturb it.
        EXPECT_EQ(gm.SoundAudio->play_count(), clicks + 2);
    }
}

TEST_F(SessionFlow, ObjectivePanelOpensOnlyForExactlyShow) {
    struct Case {
        const char* name;
        bool shown;
        float time_scale;
    };
    // The comparison is exact and case-sensitive. "hide" is no keyword of its own: what is not
    // "show" closes the panel and sets the time scale back to 1, and the click plays either way.
    const Case cases[] = {
        {"show", true, 0.001f}, {"Show", false, 1.0f}, {"hide", false, 1.0f}, {"", false, 1.0f}};
    register_scenes(world_);
    GameManager& gm = enter_gameplay(world_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Start from the opposite state so each case has something to change.
        gm.ObjectivePanel->set_active(!c.shown);
        // Time also begins in the opposite state: running before the panel opens, and slowed to
        // 0.001 before a call that should close it.
        world_->set_time_scale(c.shown ? 1.0f : 0.001f);
        const int clicks = gm.SoundAudio->play_count();
        ASSERT_TRUE(gm.call_method("ShowObjectivePanel", std::string(c.name)));
        EXPECT_EQ(active(gm.ObjectivePanel), c.shown);
        EXPECT_FLOAT_EQ(world_->time_scale(), c.time_scale);
        EXPECT_EQ(gm.SoundAudio->play_count(), clicks + 1);
    }
}

TEST_F(SessionFlow, RestartShowsAnInterstitialOnlyAfterAFailure) {
    for (bool failed : {false, true}) {
        SCOPED_TRACE(failed);
        TestWorld world;
        register_scenes(world);
        session_tests::add_ads_manager(world);
        GameManager* gm = &enter_gameplay(world);
        if (failed) {
            gm->GameFail();
        }
        gm->call_method("GameReStart");
        EXPECT_EQ(world->time_scale(), 1.0f);
        EXPECT_TRUE(active(gm->Loading));
        // No ad loads in this set-up, so a request for one is visible as this log line. A count of
        // exactly 1 after a failure also shows that GameFail itself asked for none; the request
        // comes from the restart.
        EXPECT_EQ(world.count_logged("Interstitial is not ready yet."), failed ? 1 : 0);
        // Up to here the old session is still alive, with time restored and the loading screen on.
        // The step carries out the scene change, after which gm serves only as an address to
        // compare.
        world.step();
        GameManager* fresh = GameManager::instance.get();
        ASSERT_NE(fresh, nullptr);
        EXPECT_NE(fresh, gm) << "the reload creates a new session";
        EXPECT_FALSE(fresh->Fail);
        EXPECT_EQ(world->scene_name(), "Gameplay");
    }
}

TEST_F(SessionFlow, BackToMenuAlwaysShowsAnInterstitialWhenAManagerExists) {
    for (bool with_ads : {false, true}) {
        SCOPED_TRACE(with_ads);
        TestWorld world;
        register_scenes(world);
        if (with_ads) {
            session_tests::add_ads_manager(world);
        }
        GameManager& gm = enter_gameplay(world);
        // Leaves the game slowed as a pause would, so the check below proves that going back to
        // the menu restores normal speed.
        world->set_time_scale(0.001f);
        gm.call_method("BackToMainMenu");
        EXPECT_EQ(world->time_scale(), 1.0f);
        EXPECT_TRUE(active(gm.Loading));
        EXPECT_EQ(world.count_logged("Interstitial is not ready yet."), with_ads ? 1 : 0);
        world.step();
        EXPECT_EQ(world->scene_name(), "MainMenu");
        // The menu scene has no session of its own, so the shared instance must read as null once
        // "Gameplay" is gone. The case without an ad manager must get this far with no error
        // logged.
        EXPECT_EQ(GameManager::instance.get(), nullptr);
        EXPECT_TRUE(world.error_lines().empty());
    }
}

TEST_F(SessionFlow, FailOffersTheReviveOnlyOnceAndOnlyWithARewardedAdReady) {
    struct Case {
        const char* name;
        bool ads;
        bool ready;
        bool revived_before;
        bool button;
    };
    // In the last row the manager is present and an ad is ready, exactly as in the first. The
    // earlier revive is therefore the sole reason for the missing button.
    const Case cases[] = {
        {"ad ready", true, true, false, true},
        {"no ad ready", true, false, false, false},
        {"no ad manager", false, false, false, false},
        {"after a revive", true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorld world;
        register_scenes(world);
        if (c.ads) {
            session_tests::add_ads_manager(world, c.ready);
        }
        GameManager& gm = enter_gameplay(world);
        if (c.revived_before) {
            gm.GameFail();
            gm.GameRevive();
            world->set_time_scale(1.0f); // as the reward routing does after the ad
            // GameRevive does not close the fail panel within the checks of the same frame; it is
            // expected closed once 1.1 seconds have been advanced. Time must run at normal speed
            // first, because GameFail left it at 0.001.
            world.advance(1.1);
            ASSERT_FALSE(active(gm.FailPanel));
            // The first failure has logged its own event. Clearing the log keeps the count below
            // at one for the second failure.
            world.clear_log();
        }
        // Puts the button in the wrong state beforehand, so GameFail has to switch it on or off
        // itself for the case to pass.
        gm.ReviveButton->set_active(!c.button);
        gm.GameFail();
        EXPECT_FLOAT_EQ(world->time_scale(), 0.001f);
        EXPECT_EQ(gm.MusicAudio->volume, 0.0f);
        EXPECT_TRUE(active(gm.FailPanel));
        EXPECT_EQ(active(gm.ReviveButton), c.button);
        EXPECT_TRUE(gm.Fail);
        EXPECT_EQ(world.count_logged("LogSentBydrel"), c.ads ? 1 : 0) << "the \"Game Fail\" event";
    }
}

TEST_F(SessionFlow, RestartAfterARevivedFailureStillShowsAnInterstitial) {
    register_scenes(world_);
    session_tests::add_ads_manager(world_, true);
    GameManager& gm = enter_gameplay(world_);
    gm.GameFail();
    gm.GameRevive();
    world_->set_time_scale(1.0f); // as the reward routing does after the ad
    world_.advance(1.1);
    // The flag stays set for the rest of the session, and the restart reads it to decide about the
    // interstitial. Clearing it on revive would drop that request.
    EXPECT_TRUE(gm.Fail) << "a revive does not clear the failure";
    gm.GameReStart();
    EXPECT_EQ(world_.count_logged("Interstitial is not ready yet."), 1);
}

TEST_F(SessionFlow, CompleteFreezesOpensThePanelAndReportsToTheAdManager) {
    register_scenes(world_);
    session_tests::add_ads_manager(world_);
    GameManager& gm = enter_gameplay(world_);
    // Confirms that music is audible first; otherwise the silence expected after completion would
    // prove nothing.
    ASSERT_EQ(gm.MusicAudio->volume, 1.0f);
    world_.clear_log();
    gm.call_method("GameComplete");
    EXPECT_EQ(gm.MusicAudio->volume, 0.0f);
    EXPECT_FLOAT_EQ(world_->time_scale(), 0.001f);
    EXPECT_TRUE(active(gm.CompletePanel));
    EXPECT_EQ(world_.count_logged("Interstitial is not ready yet."), 1);
    // One line for the missed interstitial, one for the "Game Complete" event.
    EXPECT_EQ(world_.count_logged("LogSentBydrel"), 2);
}

} // namespace
