// The real "MainMenu" scene file in a test engine, with a stand-in "Gameplay" that notes the settings
// it starts with.
#pragma once

#include "game/menu/main_menu_manager.h"
#include "test_world.h"

#include "engine/core/services.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace menu_tests {

// What the stand-in "Gameplay" read from the store when it was built.
struct GameplayStart {
    int32_t music = -1;
    int32_t music_volume = -1;
    int32_t sounds = -1;
    int32_t quality = -1;
};

class MenuFixture {
public:
    explicit MenuFixture(std::string app_id = "com.basebreaker.game");

    testing_support::TestWorld world;
    engine::RecordingAppServices* app = nullptr;
    std::optional<GameplayStart> gameplay;

    // Loads "MainMenu" now (its first frame runs at the next step); nullptr when it did not load.
    game::MainMenu_Manager* open_menu();
    // The start scene with an ad manager that goes on to "MainMenu" (consent already given); steps until
    // the menu has had its first frame.
    game::MainMenu_Manager* open_menu_through_start_scene(const std::string& privacy_link);
    // Any object of the loaded scene by path, inactive ones too.
    engine::SceneObject* at(const std::string& path);
    bool active(const std::string& path);
};

} // namespace menu_tests
