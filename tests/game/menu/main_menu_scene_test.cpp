// The "MainMenu" scene file driven through the UI as a player would: clicks by object path.
#include "menu_fixture.h"

#include "engine/ui/button.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_testing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using menu_tests::MenuFixture;

namespace {

// Drives the menu through its buttons: each test gets a freshly opened scene that has run its
// first frame, clicks objects by path, and then reads panel state, stored preferences and the
// recorded application calls back through the fixture. The click helper steps one frame after the
// click, so a test that must see the state between click and frame calls the engine's click
// directly. The manager pointer is used to set store fields and to switch panels without a button.
// It belongs to the loaded scene, so it must not be used after another scene has replaced the
// menu.
class MainMenuSceneTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the tests can use m without
    // checking it. The step runs the menu's first frame, and an error logged up to then fails the
    // test before it has clicked anything.
    void SetUp() override {
        m = f.open_menu();
        ASSERT_NE(m, nullptr);
        f.world.step();
        ASSERT_TRUE(f.world.error_lines().empty()) << f.world.error_lines().front();
    }
    // The assertion returns from this helper alone, not from the calling test, so after a failed
    // click the test goes on and later expectations may fail as a consequence. The path is printed
    // to tell which click was the first to go wrong.
    void click(const std::string& path) {
        ASSERT_TRUE(engine::ui_testing::click(f.world.engine(), path)) << path;
        f.world.step();
    }

    MenuFixture f;
    game::MainMenu_Manager* m = nullptr;
};

TEST_F(MainMenuSceneTest, ClickingPlayShowsTheLoadingScreenAndStartsGameplay) {
    // Clicked without the helper, because its step would already carry out the scene change and
    // the loading panel could no longer be seen.
    ASSERT_TRUE(engine::ui_testing::click(f.world.engine(), "Canvas/MainMenuPanel/Play"));
    EXPECT_TRUE(f.active("Canvas/LoadingPanel"));
    EXPECT_FALSE(f.active("Canvas/MainMenuPanel"));
    f.world.step();
    EXPECT_EQ(f.world->scene_name(), "Gameplay");
    EXPECT_TRUE(f.gameplay.has_value());
}

// The stored flags run against their names: 1 means off and 0 means on. MusicVolume goes the other
// way, so muting stores Music 1 together with MusicVolume 0. The face that shows is the one naming
// what a press will do, so pressing SoundOffButton hides it and brings up SoundOnButton.
TEST_F(MainMenuSceneTest, SettingsFacesAndQualityButtonsAreBoundAsTheirLabelsSay) {
    const std::string window = "Canvas/SettingPanel/Window/";
    click("Canvas/MainMenuPanel/Settings");
    EXPECT_TRUE(f.active("Canvas/SettingPanel"));

    click(window + "SoundOffButton");
    EXPECT_EQ(f.world->prefs().get_int("Sounds", -1), 1);
    EXPECT_TRUE(f.active(window + "SoundOnButton"));
    EXPECT_FALSE(f.active(window + "SoundOffButton"));
    click(window + "SoundOnButton");
    EXPECT_EQ(f.world->prefs().get_int("Sounds", -1), 0);

    click(window + "MusicOffButton");
    EXPECT_EQ(f.world->prefs().get_int("Music", -1), 1);
    EXPECT_EQ(f.world->prefs().get_int("MusicVolume", -1), 0);
    EXPECT_TRUE(f.active(window + "MusicOnButton"));
    click(window + "MusicOnButton");
    EXPECT_EQ(f.world->prefs().get_int("Music", -1), 0);

    const char* tiers[] = {"Low", "Medium", "High"};
    // Counts down because the menu starts at quality 1: beginning with High makes each click a
    // real change, including the last one back to Low. Tier 3 picks tiers[2], "High", and the
    // inner loop then expects the Selected mark under High and none under Low and Medium.
    for (int tier = 3; tier >= 1; --tier) {
        SCOPED_TRACE(tiers[tier - 1]);
        click(window + "Quality/" + tiers[tier - 1]);
        EXPECT_EQ(f.world->prefs().get_int("Quality"), tier);
        EXPECT_EQ(f.world->quality_level(), tier);
        for (int other = 1; other <= 3; ++other) {
            EXPECT_EQ(f.active(window + "Quality/" + tiers[other - 1] + "/Selected"), other == tier);
        }
    }
    click(window + "Ok");
    EXPECT_FALSE(f.active("Canvas/SettingPanel"));
    EXPECT_TRUE(f.active("Canvas/MainMenuPanel"));
}

TEST_F(MainMenuSceneTest, ConfirmationPanelsOpenFromTheHubAndAnswerAsLabelled) {
    click("Canvas/MainMenuPanel/RateUs");
    click("Canvas/RateUsPanel/Window/Yes");
    click("Canvas/MainMenuPanel/MoreGames");
    click("Canvas/MoreGamePanel/Window/No");
    click("Canvas/MainMenuPanel/Privacy");
    click("Canvas/PolicyPanel/Window/No");
    // Of the three panels answered so far only the rating one got a Yes, so one address is
    // expected. This is an assertion because the next line indexes the list.
    ASSERT_EQ(f.app->opened_urls.size(), 1u);
    EXPECT_NE(f.app->opened_urls[0].find("/store/apps/details?id=com.basebreaker.game"), std::string::npos);
    click("Canvas/MainMenuPanel/Exit");
    EXPECT_TRUE(f.active("Canvas/ExitPanel"));
    // No is tried before Yes, since a quit request, once recorded, would hide whether No had asked
    // for one too.
    click("Canvas/ExitPanel/Window/No");
    EXPECT_FALSE(f.app->quit_requested);
    click("Canvas/MainMenuPanel/Exit");
    click("Canvas/ExitPanel/Window/Yes");
    EXPECT_TRUE(f.app->quit_requested);
}

// With no browser to open a link, the player is told so and gets the address to copy; the log says it too.
TEST_F(MainMenuSceneTest, ALinkThatCannotBeOpenedShowsItsAddressToCopy) {
    f.app->open_succeeds = false;
    click("Canvas/MainMenuPanel/RateUs");
    click("Canvas/RateUsPanel/Window/Yes");
    // The recorder notes the address even when opening fails, which lets the test compare the
    // shown, logged and copied text with what was really asked for.
    ASSERT_EQ(f.app->opened_urls.size(), 1u);
    const std::string url = f.app->opened_urls[0];
    EXPECT_TRUE(f.active("Canvas/LinkFailedPanel"));
    EXPECT_EQ(f.at("Canvas/LinkFailedPanel/Window/Address")->get_component<engine::Text>()->text, url);
    EXPECT_TRUE(f.world.logged_containing(url + " is shown to the player to copy"));
    click("Canvas/LinkFailedPanel/Window/Copy");
    EXPECT_EQ(f.app->clipboard, url);
    EXPECT_EQ(f.at("Canvas/LinkFailedPanel/Window/Copy/Label")->get_component<engine::Text>()->text,
              "COPIED");
    click("Canvas/LinkFailedPanel/Window/No");
    EXPECT_FALSE(f.active("Canvas/LinkFailedPanel"));
    EXPECT_TRUE(f.active("Canvas/MainMenuPanel"));

    // Opened: nothing to tell.
    f.app->open_succeeds = true;
    click("Canvas/MainMenuPanel/MoreGames");
    click("Canvas/MoreGamePanel/Window/Yes");
    // The count is 2 because the failed attempt above is still in the list.
    EXPECT_EQ(f.app->opened_urls.size(), 2u);
    EXPECT_FALSE(f.active("Canvas/LinkFailedPanel"));
}

// A store setting that makes no address: the player still hears why nothing opened, with nothing to copy.
TEST_F(MainMenuSceneTest, ALinkWithNoAddressSaysThePageIsNotAvailable) {
    // Changed after start-up and still effective, so the host is read when the button is pressed.
    // The spaces keep it from being a host name, and no open is even attempted.
    m->StoreHost = "not a host";
    click("Canvas/MainMenuPanel/RateUs");
    click("Canvas/RateUsPanel/Window/Yes");
    EXPECT_TRUE(f.app->opened_urls.empty());
    EXPECT_TRUE(f.active("Canvas/LinkFailedPanel"));
    EXPECT_FALSE(f.active("Canvas/LinkFailedPanel/Window/Copy"));
    EXPECT_EQ(f.at("Canvas/LinkFailedPanel/Window/Address")->get_component<engine::Text>()->text,
              "This page is not available right now.");
}

// At the reference resolution every visible button is on screen and none covers another, whichever panel
// is up.
TEST_F(MainMenuSceneTest, VisibleButtonsFitTheScreenAndDoNotOverlap) {
    // The empty name stands for the hub itself: its first character is the terminator, so the test
    // below makes no call and measures the panel that is already up. The others are the
    // dispatcher's opening names.
    const std::vector<const char*> panels = {"", "setting", "rate", "more", "policy", "exit"};
    for (const char* open : panels) {
        SCOPED_TRACE(std::string("panel: ") + open);
        if (*open) {
            m->MainMenu(open);
        }
        // Collected anew for each panel, so buttons are compared only with those seen while the
        // same panel is up.
        std::vector<engine::UiRect> rects;
        for (const auto& root : f.world->roots()) {
            for (engine::Button* b : root->get_components_in_children<engine::Button>()) {
                auto* rt = b->get_component<engine::RectTransform>();
                ASSERT_NE(rt, nullptr);
                engine::UiRect r = rt->screen_rect();
                EXPECT_GE(r.min.x, 0.0f);
                EXPECT_GE(r.min.y, 0.0f);
                EXPECT_LE(r.max.x, 1280.0f);
                EXPECT_LE(r.max.y, 720.0f);
                EXPECT_GE(r.size().y, 48.0f) << b->object()->path() << " is too small to press";
                for (const engine::UiRect& o : rects) {
                    // Edges that merely touch count as apart: a button spanning x 0 to 100 and one
                    // spanning 100 to 200 pass through the first comparison. Each button is
                    // checked against those gathered before it, which covers each pair once and
                    // keeps a button from being compared with itself.
                    const bool apart =
                        r.max.x <= o.min.x || o.max.x <= r.min.x || r.max.y <= o.min.y || o.max.y <= r.min.y;
                    EXPECT_TRUE(apart) << b->object()->path() << " overlaps another button";
                }
                rects.push_back(r);
            }
        }
        // Guards against passing with nothing measured: with no buttons found, the loops above
        // would check nothing.
        EXPECT_GE(rects.size(), 2u);
        // The closing names are all sent, whichever panel is up, so that the next round starts
        // from the hub without the loop having to know which name closes which panel.
        m->MainMenu("ok");
        m->MainMenu("no");
        m->MainMenu("moreno");
        m->MainMenu("policyno");
        m->MainMenu("exitno");
    }
}

} // namespace
