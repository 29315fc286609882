// The start scene file: it loads with the manager's settings and the consent popup, and each popup control
// stores its choice and moves on to the main menu.
#include "engine/scene_io/scene_io.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_testing.h"
#include "game/ads/ads_manager.h"
#include "test_world.h"

#include <gtest/gtest.h>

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

INSTANTIATE_TEST_SUITE_P(Controls, SplashScene,
                         ::testing::Values(ControlCase{"ConsentPopup/Accept", 1},
                                           ControlCase{"ConsentPopup/Decline", 0}));

} // namespace
} // namespace ads_tests
