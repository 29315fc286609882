// The menu scene fixture.
#include "menu_fixture.h"

#include "engine/scene_io/scene_io.h"
#include "engine/ui/ui_testing.h"
#include "game/ads/ads_manager.h"

#include <gtest/gtest.h>

namespace menu_tests {

// Prepares an engine that can load the menu from its scene file and keeps what the application was
// asked to do. The constructor installs the recording services, registers the scene files and adds
// a small level builder that copies the stored settings into the fixture. A test then opens the
// menu directly or by way of a start scene with an ad manager, and looks objects up by path. The
// level builder captures this, so the fixture must stay at its address while the world can load
// scenes.
MenuFixture::MenuFixture(std::string app_id) {
    auto services = std::make_unique<engine::RecordingAppServices>(std::move(app_id));
    // Taken before the move, which leaves the local pointer empty. The world owns the services
    // from then on, so app is valid as long as the world keeps them.
    app = services.get();
    world->set_app_services(std::move(services));
    auto& files = world->system<engine::SceneFiles>();
    files.set_asset_root(BB_ASSETS_DIR);
    files.register_scenes();
    world->register_scene("Gameplay", [this](engine::Engine& e, std::string&) {
        const engine::PreferenceStore& p = e.prefs();
        gameplay = GameplayStart{p.get_int("Music"), p.get_int("MusicVolume"), p.get_int("Sounds"),
                                 p.get_int("Quality")};
        e.create_object("Level");
        return true;
    });
}

// Null can mean three things: the scene did not load, which is also reported as a failure here, or
// the manager object or its component was not found, which is left to the caller's assertion.
game::MainMenu_Manager* MenuFixture::open_menu() {
    std::string error;
    if (!world->load_scene_now("MainMenu", error)) {
        ADD_FAILURE() << error;
        return nullptr;
    }
    engine::SceneObject* obj = world->find("MainMenuManager");
    return obj ? obj->get_component<game::MainMenu_Manager>() : nullptr;
}

// The consent flag goes into the store before the start scene loads, so the ad manager finds it
// there and moves on to the menu without waiting for an answer.
game::MainMenu_Manager* MenuFixture::open_menu_through_start_scene(const std::string& privacy_link) {
    world->prefs().set_int("isConsentYes", 1);
    // The link is captured by value because the world keeps the builder, while the parameter is a
    // reference to the caller's string.
    world->register_scene("Splash", [privacy_link](engine::Engine& e, std::string&) {
        // Built objects get their callbacks after the builder, so the fields are set before creation.
        auto* ads = e.create_object("AdsManager")->add_component<game::AdsManager>();
        ads->nextSceneName = "MainMenu";
        ads->PrivacyPolicyLink = privacy_link;
        return true;
    });
    std::string error;
    if (!world->load_scene_now("Splash", error)) {
        ADD_FAILURE() << "the start scene did not load: " << error;
        return nullptr;
    }
    // The manager asks for the menu at once; the menu's first frame runs the frame after it loads.
    world.step_until([&] { return world->scene_name() == "MainMenu"; }, 10);
    world.step();
    engine::SceneObject* obj = world->find("MainMenuManager");
    return obj ? obj->get_component<game::MainMenu_Manager>() : nullptr;
}

// A missing object is reported without stopping the test, and null is returned; a caller that
// dereferences the result depends on the path existing.
engine::SceneObject* MenuFixture::at(const std::string& path) {
    engine::SceneObject* obj = engine::ui_testing::find(world.engine(), path);
    EXPECT_NE(obj, nullptr) << "no object " << path;
    return obj;
}

// Takes the parents into account, so an active button in a hidden panel counts as inactive. A
// wrong path gives false but also records a failure, so an EXPECT_FALSE cannot pass on a misspelt
// name.
bool MenuFixture::active(const std::string& path) {
    engine::SceneObject* obj = at(path);
    return obj && obj->active_in_scene();
}

} // namespace menu_tests
