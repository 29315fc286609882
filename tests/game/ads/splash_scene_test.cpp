// The start scene file: it loads with the manager's settings and the consent popup, and each popup control
// stores its choice and moves on to the main menu.
#include "engine/scene_io/scene_io.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/ui_testing.h"
#include "game/ads/ads_manager.h"
#include "test_world.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ads_tests {
namespace {

struct ControlCase {
    const char* path;
    int stored;
};
void PrintTo(const ControlCase& c, std::ostream* os) {
    *os << c.path;
}

class SplashScene : public ::testing::TestWithParam<ControlCase> {
protected:
    void SetUp() override {
        auto& files = world->system<engine::SceneFiles>();
        files.set_asset_root(BB_ASSETS_DIR);
        ASSERT_GT(files.register_scenes(), 0);
        // The menu's own file belongs to the menu's tests; an empty stand-in will do here.
        world->register_scene("MainMenu", [](engine::Engine& e, std::string&) {
            e.create_object("Menu");
            return true;
        });
    }

    testing_support::TestWorld world;
};

TEST_P(SplashScene, PopupControlStoresTheChoiceAndTheMenuFollowsOneSecondLater) {
    std::string error;
    ASSERT_TRUE(world->load_scene_now("Splash", error)) << error;
    game::AdsManager* ads = game::AdsManager::Instance(world.engine());
    ASSERT_NE(ads, nullptr);
    EXPECT_EQ(ads->nextSceneName, "MainMenu");
    EXPECT_FALSE(ads->InterstitialPlacementID.empty());
    EXPECT_FALSE(ads->RewardedPlacementID.empty());
    EXPECT_FALSE(ads->PrivacyPolicyLink.empty());
    ASSERT_NE(ads->adsConcentPopup.get(), nullptr);
    EXPECT_TRUE(ads->adsConcentPopup->active_in_scene()) << "first launch";

    world.step();
    ASSERT_TRUE(engine::ui_testing::click(world.engine(), GetParam().path));
    EXPECT_EQ(world->prefs().get_int("isConsentYes", -1), GetParam().stored);
    world.advance(1.05);
    EXPECT_EQ(world->scene_name(), "MainMenu");
    EXPECT_EQ(engine::ui_testing::find(world.engine(), "ConsentPopup"), nullptr);
    EXPECT_EQ(game::AdsManager::Instance(world.engine()), ads);
    EXPECT_TRUE(world.error_lines().empty());
}

// The consent popup stands clear of the title and the tagline above it, on wide, desktop and old 4:3
// screens, with the banner up under it.
TEST(SplashLayout, ThePopupCoversNeitherTitleNorTagline) {
    const std::vector<engine::Vec2> screens = {
        {640, 360}, {1280, 720}, {1920, 1080}, {2400, 1080}, {1024, 768}};
    for (const engine::Vec2 screen : screens) {
        SCOPED_TRACE(std::to_string(static_cast<int>(screen.x)) + "x" +
                     std::to_string(static_cast<int>(screen.y)));
        testing_support::TestWorld world;
        auto& files = world->system<engine::SceneFiles>();
        files.set_asset_root(BB_ASSETS_DIR);
        ASSERT_GT(files.register_scenes(), 0);
        world->system<engine::UiSystem>().set_screen_size(screen);
        std::string error;
        ASSERT_TRUE(world->load_scene_now("Splash", error)) << error;
        // Past the networks' start and the banner's load: the UI then keeps clear of the banner.
        world.advance(3.0);
        ASSERT_GT(world->system<engine::UiSystem>().safe_insets().y, 0.0f) << "no banner came up";
        auto rect = [&](const char* path) {
            engine::SceneObject* o = engine::ui_testing::find(world.engine(), path);
            EXPECT_NE(o, nullptr) << path;
            return o ? o->get_component<engine::RectTransform>()->screen_rect() : engine::UiRect{};
        };
        const engine::UiRect popup = rect("SplashCanvas/ConsentPopup");
        for (const char* above : {"SplashCanvas/Title", "SplashCanvas/Tagline"}) {
            // Screen rectangles grow upwards: the popup's top stays under the text's box.
            EXPECT_LE(popup.max.y, rect(above).min.y) << above << " runs into the popup";
        }
        EXPECT_GE(popup.min.y, 0.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Controls, SplashScene,
                         ::testing::Values(ControlCase{"ConsentPopup/Accept", 1},
                                           ControlCase{"ConsentPopup/Decline", 0}));

} // namespace
} // namespace ads_tests
