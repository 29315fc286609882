// MainMenu_Manager on the real menu scene: start-up from the store, the dispatcher, settings, links.
#include "menu_fixture.h"

#include "engine/components/components.h"
#include "game/ads/ads_manager.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using menu_tests::MenuFixture;

namespace {

// Checks the menu manager by calling it directly and reading its public fields, where the scene
// test goes through buttons. The start-up tests fill the preference store first and then open the
// menu, because the settings are read on the way to the end of its first frame; the others start
// from a menu past that frame and send names to the dispatcher. Scene changes wait for a world
// step, while panels, stored values and volumes change within the call. This helper reads an
// object's own active flag, not its parents', and an empty reference counts as off.
bool on(const engine::Ref<engine::SceneObject>& obj) {
    return obj && obj->active_self();
}

// Gives the quality marks in tier order, so a single comparison covers them all: {true, false,
// false} is quality 1.
std::vector<bool> marks(const game::MainMenu_Manager& m) {
    std::vector<bool> out;
    for (const auto& mark : m.selected) {
        out.push_back(on(mark));
    }
    return out;
}

// The two stores of the first launch differ: MusicVolume and Quality are written during start-up,
// while Sounds and Music stay absent, and absent reads as on. A visible Off face therefore means
// the source is currently on.
TEST(MainMenuStart, FirstLaunchWithAnEmptyStoreTurnsEverythingOnAtQualityOne) {
    MenuFixture f;
    // Set before the menu opens, so the value of 1 expected after the first frame shows that
    // start-up resets it.
    f.world->set_time_scale(0.001f); // as a paused level leaves it
    game::MainMenu_Manager* m = f.open_menu();
    ASSERT_NE(m, nullptr);
    // Checked before the step: the sleep setting is in place as soon as the scene has loaded,
    // ahead of its first frame.
    EXPECT_EQ(f.app->sleep_timeout, -1);
    f.world.step();

    EXPECT_FLOAT_EQ(f.world->time_scale(), 1.0f);
    EXPECT_FLOAT_EQ(m->SoundAudio->volume, 1.0f);
    EXPECT_EQ(m->SoundAudio->play_count(), 1); // the quality call's click, audible
    EXPECT_TRUE(on(m->SoundOffButton));
    EXPECT_FALSE(on(m->SoundOnButton));
    EXPECT_FLOAT_EQ(m->MusicAudio->volume, 1.0f);
    EXPECT_TRUE(m->MusicAudio->is_playing());
    EXPECT_TRUE(on(m->MusicOffButton));
    EXPECT_FALSE(on(m->MusicOnButton));
    const engine::PreferenceStore& p = f.world->prefs();
    EXPECT_EQ(p.get_int("MusicVolume", -1), 1);
    EXPECT_EQ(p.get_int("Quality", -1), 1);
    EXPECT_FALSE(p.has_key("Sounds"));
    EXPECT_FALSE(p.has_key("Music"));
    EXPECT_EQ(marks(*m), (std::vector<bool>{true, false, false}));
    EXPECT_EQ(f.world->quality_level(), 1);
    EXPECT_TRUE(on(m->MainMenuPanel));
    EXPECT_TRUE(f.world.error_lines().empty());
}

// Stored settings, as earlier runs (or a hand-edited store) left them.
struct StoredCase {
    const char* what;
    std::map<std::string, int> stored;
    bool sound_on;
    bool music_on;
    // Which quality marks are lit, in tier order.
    std::vector<bool> marks;
    // The engine's level, kept apart from the stored number because the two differ when the stored
    // one is out of range.
    int quality_level;
    int stored_quality;
};

// Each row fills an empty store, opens the menu and compares the whole outcome. Any value other
// than 0 turns a source off, as the 2 and 5 show. A missing Quality becomes 1 and is stored. A
// stored 7 is left in the store but lights no mark and leaves the engine level at 0, since it
// matches none of the three tiers.
TEST(MainMenuStart, StoredSettingsDecideSourcesFacesAndQuality) {
    const StoredCase cases[] = {
        {"sounds off", {{"Sounds", 1}}, false, true, {true, false, false}, 1, 1},
        {"music off", {{"Music", 1}}, true, false, {true, false, false}, 1, 1},
        {"an unexpected value counts as off",
         {{"Music", 2}, {"Sounds", 5}},
         false,
         false,
         {true, false, false},
         1,
         1},
        {"quality 3", {{"Quality", 3}}, true, true, {false, false, true}, 3, 3},
        {"quality 7 reaches no mark", {{"Quality", 7}}, true, true, {false, false, false}, 0, 7},
    };
    for (const StoredCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new fixture per row keeps one row's settings out of the next. The store must be filled
        // before open_menu, which starts reading it.
        MenuFixture f;
        for (const auto& [key, value] : c.stored) {
            f.world->prefs().set_int(key, value);
        }
        game::MainMenu_Manager* m = f.open_menu();
        ASSERT_NE(m, nullptr);
        f.world.step();
        EXPECT_FLOAT_EQ(m->SoundAudio->volume, c.sound_on ? 1.0f : 0.0f);
        EXPECT_EQ(on(m->SoundOffButton), c.sound_on);
        EXPECT_EQ(on(m->SoundOnButton), !c.sound_on);
        EXPECT_FLOAT_EQ(m->MusicAudio->volume, c.music_on ? 1.0f : 0.0f);
        EXPECT_EQ(on(m->MusicOffButton), c.music_on);
        EXPECT_EQ(on(m->MusicOnButton), !c.music_on);
        // Start-up brings MusicVolume in line with the Music flag, so with Music 2 stored it is
        // written as 0.
        EXPECT_EQ(f.world->prefs().get_int("MusicVolume", -1), c.music_on ? 1 : 0);
        EXPECT_EQ(marks(*m), c.marks);
        EXPECT_EQ(f.world->quality_level(), c.quality_level);
        EXPECT_EQ(f.world->prefs().get_int("Quality", -1), c.stored_quality);
    }
}

// A menu after its first frame, with the click count reset.
class MainMenuTest : public ::testing::Test {
protected:
    // The step has to come before the count is taken: the first frame plays a click of its own for
    // the quality call, which would otherwise be charged to the test.
    void SetUp() override {
        m = f.open_menu();
        ASSERT_NE(m, nullptr);
        f.world.step();
        clicks0 = m->SoundAudio->play_count();
    }
    // Clicks since SetUp, taken from the sound source's running play count. Tests that need a
    // narrower span take a second difference.
    int clicks() const { return m->SoundAudio->play_count() - clicks0; }

    MenuFixture f;
    game::MainMenu_Manager* m = nullptr;
    int clicks0 = 0;
};

// The dispatcher only requests the scene: the name stays "MainMenu" until the next step. When the
// level is then built it finds Music 1 and MusicVolume 0 from the mute, Quality 1 from the menu's
// first frame, and 0 for Sounds, which was not stored and so counts as on.
TEST_F(MainMenuTest, MusicOffThenPlayStartsGameplayWithMusicOff) {
    m->MainMenu("musicoff");
    m->MainMenu("play");
    EXPECT_TRUE(on(m->LoadingPanel));
    EXPECT_FALSE(on(m->MainMenuPanel)); // the steps after the load request still ran
    EXPECT_EQ(f.world->scene_name(), "MainMenu");
    f.world.step();
    EXPECT_EQ(f.world->scene_name(), "Gameplay");
    // Must be fatal, because the lines below read through the optional, which is empty until the
    // scene builder has run.
    ASSERT_TRUE(f.gameplay.has_value());
    EXPECT_EQ(f.gameplay->music, 1);
    EXPECT_EQ(f.gameplay->music_volume, 0);
    EXPECT_EQ(f.gameplay->sounds, 0);
    EXPECT_EQ(f.gameplay->quality, 1);
}

// Panels each entry opens, and the entries that close them again.
TEST_F(MainMenuTest, EachConfirmationPanelReplacesTheHubAndItsAnswersBringItBack) {
    // The panel is a pointer to member, so one table can name fields of the manager and the loop
    // reads them with m->*c.panel.
    struct Case {
        const char* open;
        engine::Ref<engine::SceneObject> game::MainMenu_Manager::*panel;
        std::vector<const char*> closers;
    };
    // "exityes" is left out because it asks the application to quit, and the end of the test
    // expects no such request.
    const Case cases[] = {
        {"more", &game::MainMenu_Manager::MoreGamePanel, {"moreyes", "moreno"}},
        {"policy", &game::MainMenu_Manager::PolicyPanel, {"policyyes", "policyno"}},
        {"rate", &game::MainMenu_Manager::RateUsPanel, {"yes", "no"}},
        {"exit", &game::MainMenu_Manager::ExitPanel, {"exitno"}},
        {"setting", &game::MainMenu_Manager::SettingPanel, {"ok"}},
    };
    for (const Case& c : cases) {
        for (const char* closer : c.closers) {
            SCOPED_TRACE(std::string(c.open) + " then " + closer);
            // Opened again for each closing name, so both answers start from the same state:
            // "more" is sent once before "moreyes" and once more before "moreno".
            m->MainMenu(c.open);
            EXPECT_TRUE(on(m->*c.panel));
            EXPECT_FALSE(on(m->MainMenuPanel));
            m->MainMenu(closer);
            EXPECT_FALSE(on(m->*c.panel));
            EXPECT_TRUE(on(m->MainMenuPanel));
        }
    }
    EXPECT_FALSE(f.app->quit_requested);
    EXPECT_EQ(f.world->scene_name(), "MainMenu");
}

TEST_F(MainMenuTest, SettingThenOkReturnsToTheHubTouchingNoStoredValue) {
    const auto before = f.world->prefs().entries();
    m->MainMenu("setting");
    EXPECT_TRUE(on(m->SettingPanel));
    EXPECT_FALSE(on(m->MainMenuPanel));
    m->MainMenu("ok");
    EXPECT_FALSE(on(m->SettingPanel));
    EXPECT_TRUE(on(m->MainMenuPanel));
    EXPECT_EQ(f.world->prefs().entries(), before);
    // One click for each of the two dispatcher calls.
    EXPECT_EQ(clicks(), 2);
}

// Matching is exact: a capital letter or a trailing space is enough to miss. An unmatched name
// closes the settings panel and returns to the hub with the usual click, and neither loads a scene
// nor quits.
TEST_F(MainMenuTest, NamesMatchingNoEntryExactlyBehaveAsOk) {
    for (const char* name : {"Play", "PLAY", "OK", "exitYes", "play ", "", "unknown"}) {
        SCOPED_TRACE(std::string("'") + name + "'");
        // The settings panel is opened first so that the return to the hub can be observed; from
        // the hub itself nothing would change.
        m->MainMenu("setting");
        const auto before = f.world->prefs().entries();
        const int clicks_before = clicks();
        m->MainMenu(name);
        EXPECT_TRUE(on(m->MainMenuPanel));
        EXPECT_FALSE(on(m->SettingPanel));
        EXPECT_FALSE(on(m->LoadingPanel));
        EXPECT_EQ(f.world->prefs().entries(), before);
        EXPECT_EQ(clicks(), clicks_before + 1);
    }
    // A scene request shows only after a frame, so without this step a wrongly accepted "Play"
    // would go unnoticed.
    f.world.step();
    EXPECT_EQ(f.world->scene_name(), "MainMenu");
    EXPECT_FALSE(f.app->quit_requested);
    EXPECT_TRUE(f.app->opened_urls.empty());
}

// Both toggle routes store the same thing; only the dispatcher clicks.
TEST_F(MainMenuTest, BothToggleRoutesGiveTheSameResult) {
    // The lambdas capture nothing, which is what lets them convert to the plain function pointer
    // held here.
    struct Route {
        const char* what;
        void (*run)(game::MainMenu_Manager&);
        bool clicks;
    };
    const Route sound_off[] = {
        {"MainMenu soundoff", [](game::MainMenu_Manager& mm) { mm.MainMenu("soundoff"); }, true},
        {"SoundOnOff off", [](game::MainMenu_Manager& mm) { mm.SoundOnOff("off"); }, false}};
    const Route music_off[] = {
        {"MainMenu musicoff", [](game::MainMenu_Manager& mm) { mm.MainMenu("musicoff"); }, true},
        {"MusicOnOff off", [](game::MainMenu_Manager& mm) { mm.MusicOnOff("off"); }, false}};
    const Route sound_on[] = {
        {"MainMenu soundon", [](game::MainMenu_Manager& mm) { mm.MainMenu("soundon"); }, true},
        {"SoundOnOff on", [](game::MainMenu_Manager& mm) { mm.SoundOnOff("on"); }, false}};
    const Route music_on[] = {
        {"MainMenu musicon", [](game::MainMenu_Manager& mm) { mm.MainMenu("musicon"); }, true},
        {"MusicOnOff on", [](game::MainMenu_Manager& mm) { mm.MusicOnOff("on"); }, false}};
    // Round 0 goes through the dispatcher and round 1 through the direct methods. Off comes before
    // on in each round, so both rounds begin with everything on and each call has something to
    // change.
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(sound_off[i].what);
        int c = clicks();
        sound_off[i].run(*m);
        EXPECT_EQ(clicks() - c, sound_off[i].clicks ? 1 : 0);
        EXPECT_FLOAT_EQ(m->SoundAudio->volume, 0.0f);
        EXPECT_EQ(f.world->prefs().get_int("Sounds", -1), 1);
        EXPECT_TRUE(on(m->SoundOnButton));
        EXPECT_FALSE(on(m->SoundOffButton));

        music_off[i].run(*m);
        EXPECT_FLOAT_EQ(m->MusicAudio->volume, 0.0f);
        EXPECT_EQ(f.world->prefs().get_int("Music", -1), 1);
        // The mute is stored twice with opposite meanings: Music 1 and MusicVolume 0 both say off.
        EXPECT_EQ(f.world->prefs().get_int("MusicVolume", -1), 0);
        EXPECT_TRUE(on(m->MusicOnButton));
        EXPECT_FALSE(on(m->MusicOffButton));

        // Read again because the dispatcher's music call in between has clicked as well; the
        // earlier count would make the difference 2 in round 0.
        c = clicks();
        sound_on[i].run(*m);
        EXPECT_EQ(clicks() - c, sound_on[i].clicks ? 1 : 0);
        EXPECT_FLOAT_EQ(m->SoundAudio->volume, 1.0f);
        EXPECT_EQ(f.world->prefs().get_int("Sounds", -1), 0);
        EXPECT_FALSE(on(m->SoundOnButton));
        EXPECT_TRUE(on(m->SoundOffButton));

        music_on[i].run(*m);
        EXPECT_FLOAT_EQ(m->MusicAudio->volume, 1.0f);
        EXPECT_EQ(f.world->prefs().get_int("Music", -1), 0);
        EXPECT_EQ(f.world->prefs().get_int("MusicVolume", -1), 1);
        EXPECT_FALSE(on(m->MusicOnButton));
        EXPECT_TRUE(on(m->MusicOffButton));
    }
}

// The toggles know only "on" and "off". "soundoff" is a dispatcher name and means nothing here.
// Since both sources start on, it is a wrongly accepted "OFF" that would show in the volumes,
// faces and store; a wrongly accepted "ON" would show at least as a stored value.
TEST_F(MainMenuTest, ToggleTextsOtherThanLowerCaseOnAndOffDoNothing) {
    for (const char* name : {"ON", "On", "OFF", "", "soundoff", "on "}) {
        SCOPED_TRACE(std::string("'") + name + "'");
        const auto before = f.world->prefs().entries();
        m->SoundOnOff(name);
        m->MusicOnOff(name);
        EXPECT_EQ(f.world->prefs().entries(), before);
        EXPECT_FLOAT_EQ(m->SoundAudio->volume, 1.0f);
        EXPECT_FLOAT_EQ(m->MusicAudio->volume, 1.0f);
        EXPECT_TRUE(on(m->SoundOffButton));
        EXPECT_FALSE(on(m->SoundOnButton));
        EXPECT_TRUE(on(m->MusicOffButton));
        EXPECT_FALSE(on(m->MusicOnButton));
        EXPECT_EQ(clicks(), 0);
    }
}

TEST_F(MainMenuTest, QualityOutsideOneToThreeHidesTheMarksAndChangesNothingElse) {
    // Quality 2 differs from the start-up value 1, so the checks below can tell a setting left
    // alone from one put back to its initial value.
    m->SetGameQulity(2);
    EXPECT_EQ(marks(*m), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(f.world->quality_level(), 2);
    EXPECT_EQ(f.world->prefs().get_int("Quality"), 2);
    // 0 and 4 sit just outside the range on either side. The click and the clearing of the marks
    // still happen, while the engine level and the stored number keep the last valid choice, 2.
    for (int bad : {0, 4, -1}) {
        SCOPED_TRACE(bad);
        const int c = clicks();
        m->SetGameQulity(bad);
        EXPECT_EQ(clicks() - c, 1);
        EXPECT_EQ(marks(*m), (std::vector<bool>{false, false, false}));
        EXPECT_EQ(f.world->quality_level(), 2);
        EXPECT_EQ(f.world->prefs().get_int("Quality"), 2);
    }
}

// This fixture opens the menu without the start scene, so there is no ad manager to supply the
// policy address. The panel must close all the same, or the player would be stuck on it.
TEST_F(MainMenuTest, PolicyYesWithoutAnAdManagerOpensNothingButStillReturnsToTheHub) {
    m->MainMenu("policy");
    m->MainMenu("policyyes");
    EXPECT_TRUE(f.app->opened_urls.empty());
    EXPECT_FALSE(on(m->PolicyPanel));
    EXPECT_TRUE(on(m->MainMenuPanel));
}

TEST_F(MainMenuTest, ExitYesQuits) {
    m->MainMenu("exit");
    EXPECT_FALSE(f.app->quit_requested);
    m->MainMenu("exityes");
    EXPECT_TRUE(f.app->quit_requested);
}

// The identifier contains characters with a meaning in an address, so it must be percent-encoded
// to remain one value: the space becomes %20, & becomes %26, = becomes %3D and # becomes %23.
// Unencoded, the & would begin a new parameter and the # would cut off the rest as a fragment.
TEST(MainMenuLinks, StorePagesCarryTheRunTimeIdentifierAsData) {
    MenuFixture f("com.example.bb game&x=1#top");
    game::MainMenu_Manager* m = f.open_menu();
    ASSERT_NE(m, nullptr);
    f.world.step();
    m->MainMenu("rate");
    m->MainMenu("yes");
    // Changed between the two presses: the first address keeps the default host and the second
    // uses this one, so the fields are read at the moment of the press.
    m->StoreHost = "store.example.org";
    m->PublisherId = "Basebreaker & Co";
    m->MainMenu("more");
    m->MainMenu("moreyes");
    EXPECT_EQ(f.app->opened_urls,
              (std::vector<std::string>{
                  "https://play.google.com/store/apps/details?id=com.example.bb%20game%26x%3D1%23top"
                  "&showAllReviews=true",
                  "https://store.example.org/store/apps/developer?id=Basebreaker%20%26%20Co"}));
    EXPECT_TRUE(on(m->MainMenuPanel));
}

// The host must be a bare name: a path or query, a port, a user part, a space or a leading hyphen
// is refused. Nothing is opened, the log names both pages, and the panels still close as if the
// answer had worked.
TEST(MainMenuLinks, AStoreHostThatIsNoPlainHostNameOpensNothing) {
    for (const char* host :
         {"evil.example/phish?x=", "a.example:8080", "user@a.example", "a b", "", "-a.example"}) {
        SCOPED_TRACE(host);
        // Opened addresses and log lines pile up within a fixture, so each host gets its own;
        // otherwise the messages logged for the first host would satisfy the checks for the rest.
        MenuFixture f;
        game::MainMenu_Manager* m = f.open_menu();
        ASSERT_NE(m, nullptr);
        f.world.step();
        m->StoreHost = host;
        m->MainMenu("rate");
        m->MainMenu("yes");
        m->MainMenu("more");
        m->MainMenu("moreyes");
        EXPECT_TRUE(f.app->opened_urls.empty());
        EXPECT_TRUE(f.world.logged_containing("no rating page opened"));
        EXPECT_TRUE(f.world.logged_containing("no publisher page opened"));
        EXPECT_FALSE(on(m->RateUsPanel));
        EXPECT_FALSE(on(m->MoreGamePanel));
        EXPECT_TRUE(on(m->MainMenuPanel));
    }
}

TEST(MainMenuWithAds, TheAdManagerIsAskedOnTheWayAndOwnsThePolicyAddress) {
    MenuFixture f;
    game::MainMenu_Manager* m = f.open_menu_through_start_scene("https://example.org/privacy");
    ASSERT_NE(m, nullptr);
    game::AdsManager* ads = game::AdsManager::Instance(f.world.engine());
    ASSERT_NE(ads, nullptr);
    // Read at the press, not at start-up.
    ads->PrivacyPolicyLink = "https://example.org/privacy-v2";
    m->MainMenu("policy");
    m->MainMenu("policyyes");
    EXPECT_EQ(f.app->opened_urls, (std::vector<std::string>{"https://example.org/privacy-v2"}));

    // Nothing is loaded yet, so each interstitial request says so.
    f.world.clear_log();
    // Opening the exit panel asks for an interstitial, and so does play, but "exitno" does not.
    // The counts are running totals since the log was cleared, hence 1 here and 2 after play.
    m->MainMenu("exit");
    EXPECT_EQ(f.world.count_logged("Interstitial is not ready yet."), 1);
    m->MainMenu("exitno");
    m->MainMenu("play");
    EXPECT_EQ(f.world.count_logged("Interstitial is not ready yet."), 2);
    f.world.step();
    EXPECT_EQ(f.world->scene_name(), "Gameplay");
    // The same pointer after the change to "Gameplay" shows that the ad manager outlives the
    // scenes it passes through.
    EXPECT_EQ(game::AdsManager::Instance(f.world.engine()), ads);
}

} // namespace
