// Gamepad and arrow-key navigation between buttons: focus by direction, A presses, covered buttons skipped.
#include "fixture.h"

#include "engine/ui/draw_list.h"
#include "engine/ui/navigation.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/ui_testing.h"

using engine::Vec2;

namespace ui_tests {
namespace {

// Plays key, gamepad and mouse input through the world's input source and checks which button the
// navigation system has focused and what the listener was told. A test lays out buttons with
// bound(), asks for nav() before the first tap, then taps keys and reads focused(). Each bound
// button sends its own name to "Say", so the call log tells which one was pressed. Input takes
// effect in world.step(), so a check comes after the step that read the keys.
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
        // Both locals are captured by reference: flipping down between the two steps turns the
        // same source from press into release. The source is cleared before returning because it
        // would otherwise keep pointing at dead locals.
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
    // Of these two taps the first reaches quit and the second finds nothing below. The up that
    // follows therefore lands on settings, which is what A presses.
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
    // Cover spans x 400 to 800 from y 450 up, so it hides all of under (y 500 to 560) but does not
    // reach off at y 300. Each of the two is thus ruled out for its own reason.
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
    // The flag is captured by reference, so setting it later changes the answer without
    // registering the condition again.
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

TEST_F(Navigation, TabStepsInReadingOrderAndTheMouseDropsTheChoice) {
    auto* yes = bound("yes", {300, 300});
    auto* no = bound("no", {600, 300});
    auto* top = bound("top", {450, 500});
    nav();
    tap("tab");
    EXPECT_EQ(nav().focused(), top) << "the first Tab picks the top button";
    tap("tab");
    EXPECT_EQ(nav().focused(), yes);
    tap("tab");
    EXPECT_EQ(nav().focused(), no) << "along a row, left to right";
    tap("tab");
    EXPECT_EQ(nav().focused(), top) << "and round again";
    // Nothing ever writes a release for Shift, so it stays held when tap() installs its own
    // source. Going back from top wraps round to no.
    world->set_input_source([](engine::Input& in, float) { in.set_key("left shift", true); });
    world.step();
    tap("tab");
    EXPECT_EQ(nav().focused(), no) << "Shift+Tab goes back";

    world->set_input_source([](engine::Input& in, float) { in.add_mouse_motion(0.5f, 0.0f); });
    world.step();
    world->set_input_source({});
    EXPECT_EQ(nav().focused(), nullptr) << "moving the mouse drops the keys' choice";
}

TEST_F(Navigation, TheChoiceIsFramedAndTheButtonUnderTheMouseLightsUp) {
    auto* a = bound("a", {500, 500});
    auto* b = bound("b", {500, 300});
    nav();
    tap("down");
    ASSERT_EQ(nav().focused(), a);
    const engine::Color ring{1.0f, 0.84f, 0.3f, 1.0f};
    // Builds a fresh draw list on every call, so the result follows the current focus. Bars are
    // told from other quads by exact colour, so ring must equal the colour the frame is drawn in.
    auto ring_bars = [&] {
        std::vector<engine::UiDrawItem> bars;
        for (const auto& item : engine::build_ui_draw_list(world.engine(), 800, 600).items) {
            if (item.kind == engine::UiDrawItem::Kind::Quad && item.color == ring) {
                bars.push_back(item);
            }
        }
        return bars;
    };
    const auto bars = ring_bars();
    ASSERT_EQ(bars.size(), 4u) << "a frame of four bars";
    // Just outside a's 200 x 60 rectangle, never over it.
    Vec2 centre{0.0f};
    ASSERT_TRUE(engine::ui_testing::click_point(world.engine(), *a->object(), centre));
    // The click point counts y upwards while the draw list counts it downwards, hence 600 minus y.
    // With a at (500, 500) the centre is (600, 530), giving lo (500, 40) and hi (700, 100).
    const Vec2 lo(centre.x - 100.0f, 600.0f - centre.y - 30.0f);
    const Vec2 hi(centre.x + 100.0f, 600.0f - centre.y + 30.0f);
    for (const auto& bar : bars) {
        // One separated axis is enough to be outside, and touching an edge counts as outside.
        const bool outside = bar.max.x <= lo.x || bar.min.x >= hi.x || bar.max.y <= lo.y || bar.min.y >= hi.y;
        EXPECT_TRUE(outside) << bar.min.x << "," << bar.min.y << " " << bar.max.x << "," << bar.max.y;
        EXPECT_TRUE(bar.min.x >= lo.x - 10.0f && bar.max.x <= hi.x + 10.0f && bar.min.y >= lo.y - 10.0f &&
                    bar.max.y <= hi.y + 10.0f);
    }
    // The mouse over b: b lights up and the keys' choice goes with the mouse's arrival.
    world->set_input_source([](engine::Input& in, float) {
        // Halfway down a 600 high screen y is 300 from either end, so this is b's lower left
        // corner. The button is up, which makes it a hover and not a press.
        in.set_pointer(0, {500, 300}, false);
        in.add_mouse_motion(0.1f, 0.0f);
    });
    world.step();
    EXPECT_EQ(ui().hovered(), b->object());
    EXPECT_EQ(b->tint(), b->hover_color);
    EXPECT_EQ(a->tint(), engine::Color{});
    EXPECT_TRUE(ring_bars().empty());
    world->set_input_source([](engine::Input& in, float) { in.set_pointer(0, {50, 50}, false); });
    world.step();
    EXPECT_EQ(ui().hovered(), nullptr);
    EXPECT_EQ(b->tint(), engine::Color{});
}

} // namespace
} // namespace ui_tests
