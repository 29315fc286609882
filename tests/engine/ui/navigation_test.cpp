// Gamepad and arrow-key navigation between buttons: focus by direction, A presses, covered buttons skipped.
#include "fixture.h"

#include "engine/ui/navigation.h"

using engine::Vec2;

namespace ui_tests {
namespace {

class Navigation : public UiWorld {
protected:
    engine::Button* bound(const std::string& name, Vec2 pos) {
        auto* b = button(name, nullptr, pos, {200, 60});
        b->click_handler.target = listener;
        b->click_handler.method = "Say";
        b->argument = engine::ButtonArgument::Text;
        b->text_argument = name;
        return b;
    }
    // Keys go in through the input source, as a window's events would, so they count as pressed.
    void tap(const char* key) {
        std::string name = key;
        bool down = true;
        world->set_input_source([&](engine::Input& in, float) { in.set_key(name, down); });
        world.step();
        down = false;
        world.step();
        world->set_input_source({});
    }
    engine::UiNavigation& nav() { return world->system<engine::UiNavigation>(); }
};

TEST_F(Navigation, ArrowsMoveFocusInReadingOrderAndAPressesTheChoice) {
    auto* play = bound("play", {500, 500});
    auto* settings = bound("settings", {500, 400});
    auto* quit = bound("quit", {500, 300});
    nav();
    tap("down");
    EXPECT_EQ(nav().focused(), play) << "the first move picks the top button";
    tap("down");
    EXPECT_EQ(nav().focused(), settings);
    tap("down");
    tap("down");
    EXPECT_EQ(nav().focused(), quit) << "the last button keeps the focus";
    tap("up");
    tap("joystick button 0");
    EXPECT_EQ(listener->calls, std::vector<std::string>{"Say settings"});
    EXPECT_NE(settings->tint(), engine::Color{}) << "the focused button is drawn differently";
}

TEST_F(Navigation, ButtonsUnderAPanelOrSwitchedOffAreNoChoice) {
    auto* under = bound("under", {500, 500});
    auto* off = bound("off", {500, 300});
    off->interactable = false;
    panel("Cover", nullptr, {400, 450}, {400, 200});
    auto* open = bound("open", {100, 100});
    nav();
    tap("down");
    EXPECT_EQ(nav().focused(), open);
    tap("up");
    EXPECT_EQ(nav().focused(), open);
    (void)under;
}

TEST_F(Navigation, ListensOnlyWhenAllowed) {
    bound("play", {500, 500});
    bool allowed = false;
    nav().set_enabled_when([&] { return allowed; });
    tap("down");
    tap("joystick button 0");
    EXPECT_EQ(nav().focused(), nullptr);
    EXPECT_TRUE(listener->calls.empty());
    allowed = true;
    tap("down");
    tap("return");
    EXPECT_EQ(listener->calls, std::vector<std::string>{"Say play"});
}

} // namespace
} // namespace ui_tests
