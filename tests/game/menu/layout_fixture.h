// A "Gameplay" stand-in made the way the level includes the editor: the play canvas with one live control
// per record, built to the record rules, and the ControlLayoutEditor template's objects spliced in beside
// it with the live controls and the play canvas filled in.
#pragma once

#include "game/menu/ui_customization.h"
#include "test_world.h"

#include "engine/core/types.h"

#include <string>
#include <vector>

namespace engine {
class Image;
class RectTransform;
class Slider;
} // namespace engine

namespace layout_tests {

constexpr int kRecords = 8;

class LayoutFixture {
public:
    LayoutFixture();

    // Loads (or reloads, as a new run would) the scene; false when it did not load.
    bool load();

    testing_support::TestWorld world;
    game::UICustomization* editor = nullptr;
    std::vector<engine::RectTransform*> live;
    std::vector<engine::RectTransform*> proxies;

    // The proxy's handle (its child 1), which takes the pointer.
    engine::SceneObject* handle(int record) const;
    // The colour the record's live control shows, read where its rule puts it (the first joystick
    // animator for record 1).
    engine::Color live_color(int record) const;
    engine::Color proxy_color(int record) const;
    engine::Slider& size_slider() const;
    engine::Slider& opacity_slider() const;

    // Presses, moves through `points` (UI pixels, absolute) and releases a scripted pointer, one frame each.
    void drag_through(const std::vector<engine::Vec2>& points);
    // The centre of the record's handle on screen.
    engine::Vec2 handle_centre(int record);

    std::string scene_text;
};

} // namespace layout_tests
