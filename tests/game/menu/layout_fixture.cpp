// The layout editor fixture: the template spliced into a scene of live controls.
#include "layout_fixture.h"

#include "engine/scene_io/scene_io.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/ui_testing.h"
#include "platform/touch/sprite_animator.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

namespace layout_tests {

using nlohmann::json;

namespace {

// Builds a test scene by reading the layout editor template and adding a canvas of live controls,
// one per record, that the editor's fields refer to by id. The constructor prepares the scene text
// and registers it under a name; load() then brings the scene up and collects the live controls
// and proxies in record order. The accessors index those lists, so they depend on a successful
// load(). The structure made for a live control and the path its colour is read from are both
// chosen by record number and have to change together.
const json* find_by_id(const json& obj, const std::string& id) {
    if (obj.value("id", "") == id) {
        return &obj;
    }
    auto children = obj.find("children");
    if (children == obj.end()) {
        return nullptr;
    }
    // Iterates by reference because the result points into the caller's tree; with copies it would
    // dangle. The search goes depth first, and null means no match in this branch.
    for (const json& child : *children) {
        if (const json* found = find_by_id(child, id)) {
            return found;
        }
    }
    return nullptr;
}

json component(const char* type, json fields = json::object()) {
    return {{"type", type}, {"fields", std::move(fields)}};
}

json art_image() {
    return component("Image", {{"color", {0.9, 0.9, 0.9, 1.0}}});
}

// Anchors at opposite corners with no size delta make the element fill its parent, so the art has
// the size of its control.
json stretched() {
    return component("RectTransform", {{"anchorMin", {0, 0}}, {"anchorMax", {1, 1}}, {"sizeDelta", {0, 0}}});
}

// Live control i, placed like its proxy and built as its record's colouring rule expects.
json live_control(int i, const json& proxy_rect) {
    // The id has to match the "live" references written in build_scene_text.
    json obj = {{"name", "Live" + std::to_string(i)}, {"id", "live" + std::to_string(i)}};
    // Reusing the proxy's rect puts the control where its proxy is.
    json components = json::array({proxy_rect});
    json children = json::array();
    // Where the coloured art sits depends on the record: two layers below a stick for 1, on the
    // control itself for 2 to 6, in a plain child for 7, and in an animated child for the others.
    // live_color follows the same split.
    if (i == 1) {
        children.push_back(
            {{"name", "Stick"},
             {"components", {stretched()}},
             {"children",
              {{{"name", "Background"},
                {"components", {stretched(), art_image(), component("JoystickSpriteAnimator")}}},
               {{"name", "Handle"},
                {"components", {stretched(), art_image(), component("JoystickSpriteAnimator")}}}}}});
    } else if (i >= 2 && i <= 6) {
        components.push_back(art_image());
    } else if (i == 7) {
        children.push_back({{"name", "Icon"}, {"components", {stretched(), art_image()}}});
    } else {
        children.push_back(
            {{"name", "Art"}, {"components", {stretched(), art_image(), component("ButtonSpriteAnimator")}}});
    }
    obj["components"] = components;
    obj["children"] = children;
    return obj;
}

std::string build_scene_text() {
    std::ifstream in(std::string(BB_ASSETS_DIR) + "/templates/ControlLayoutEditor.json");
    std::stringstream buf;
    buf << in.rdbuf();
    // A file that is absent or empty ends in an exception from parse, not in a recorded test
    // failure.
    json root = json::parse(buf.str()).at("objects").at(0);

    json live = json::array();
    json refs = json::array();
    for (int i = 0; i < kRecords; ++i) {
        const json* proxy = find_by_id(root, "cleProxy" + std::to_string(i));
        if (!proxy) {
            ADD_FAILURE() << "the template has no proxy cleProxy" << i;
            return {};
        }
        // Takes the proxy's first component as its rect, so the template has to keep the
        // RectTransform in that place.
        live.push_back(live_control(i, proxy->at("components").at(0)));
        refs.push_back({{"ref", "live" + std::to_string(i)}, {"component", "RectTransform"}});
    }
    // A reference into root, so the two assignments change the template itself. They have to come
    // before root is copied into the result below.
    json& fields = root.at("components").at(0).at("fields");
    fields["uiButtons.controllButton"] = refs;
    fields["playerControllCanvas"] = {{"ref", "play"}};

    json play = {
        {"name", "PlayerControllCanvas"},
        {"id", "play"},
        {"components",
         {component("Canvas", {{"scaleMode", "ScaleWithScreenSize"}, {"referenceResolution", {1280, 720}}})}},
        {"children", live}};
    return json{{"objects", {play, root}}}.dump();
}

} // namespace

LayoutFixture::LayoutFixture() : scene_text(build_scene_text()) {
    // Keeps `this` and reads scene_text on every load, so each load starts again from the same
    // unchanged scene.
    world->register_scene("Gameplay", [this](engine::Engine& e, std::string& error) {
        return e.system<engine::SceneFiles>().build_scene_text(scene_text, "Gameplay.json", error);
    });
}

bool LayoutFixture::load() {
    std::string error;
    if (!world->load_scene_now("Gameplay", error)) {
        ADD_FAILURE() << error;
        return false;
    }
    // The editor is reached through its static instance, which has to be read again after a load
    // because the scene's objects are new.
    editor = game::UICustomization::Instance.get();
    live.clear();
    proxies.clear();
    // Checks the count first, since callers index the lists with record numbers.
    if (!editor || editor->uiButtons.size() != kRecords) {
        ADD_FAILURE() << "the editor did not come up with " << kRecords << " records";
        return false;
    }
    for (const auto& b : editor->uiButtons) {
        live.push_back(b.controllButton.get());
        proxies.push_back(b.dragableButton.get());
        // The failure is recorded but not fatal here; the false result is what tells the test to
        // stop.
        if (!live.back() || !proxies.back()) {
            ADD_FAILURE() << "a record lacks its live control or proxy";
            return false;
        }
    }
    return true;
}

engine::SceneObject* LayoutFixture::handle(int record) const {
    // The handle is the proxy's second child, an order set by the template.
    return proxies[static_cast<size_t>(record)]->object()->child(1);
}

engine::Color LayoutFixture::live_color(int record) const {
    engine::SceneObject* obj = live[static_cast<size_t>(record)]->object();
    if (record == 1) {
        // Reads the animator of the Background, the first child of Stick; the Handle's colour is
        // not looked at.
        return obj->child(0)->child(0)->get_component<platform::JoystickSpriteAnimator>()->color();
    }
    if (record >= 2 && record <= 6) {
        return obj->get_component<engine::Image>()->color;
    }
    if (record == 7) {
        return obj->child(0)->get_component<engine::Image>()->color;
    }
    return obj->child(0)->get_component<platform::ButtonSpriteAnimator>()->color();
}

engine::Color LayoutFixture::proxy_color(int record) const {
    return handle(record)->get_component<engine::Image>()->color;
}

engine::Slider& LayoutFixture::size_slider() const {
    return *editor->buttonSize.get();
}

engine::Slider& LayoutFixture::opacity_slider() const {
    return *editor->transparency.get();
}

// A failed lookup is recorded as a test failure, and a point is still returned.
engine::Vec2 LayoutFixture::handle_centre(int record) {
    engine::Vec2 at{0.0f};
    EXPECT_TRUE(engine::ui_testing::click_point(world.engine(), *handle(record), at));
    return at;
}

void LayoutFixture::drag_through(const std::vector<engine::Vec2>& points) {
    auto& ui = world->system<engine::UiSystem>();
    const int id = engine::ui_testing::kPointerId;
    // Needs at least one point. A single one gives a press and release with no movement.
    ui.pointer_down(id, points.front());
    for (size_t i = 1; i < points.size(); ++i) {
        // A frame passes before each move, so three points take two frames. The release follows
        // the last move at the same point, with no frame between or after.
        world.step();
        ui.pointer_move(id, points[i]);
    }
    ui.pointer_up(id, points.back());
}

} // namespace layout_tests
