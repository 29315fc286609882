// The headless helpers: lookups by path, and clicks that refuse rather than press the wrong thing.
#include "fixture.h"

#include "engine/ui/ui_testing.h"

namespace ui = engine::ui_testing;

namespace ui_tests {
namespace {

// Checks how the test helpers look objects up and when they decline to click. A lookup accepts a
// whole path, the end of one or a bare name, and a click by path goes through such a lookup before
// it presses anything. A refused click returns false, logs its reason and calls no handler.
TEST_F(UiWorld, FindsByFullPathPathEndOrName) {
    auto* menu = panel("Menu", nullptr, {0, 0}, {100, 100});
    auto* play = panel("Play", menu, {0, 0}, {10, 10});
    // Switching off the parent makes Play inactive through it, so the lookups below cover that
    // case too.
    menu->set_active(false);
    EXPECT_EQ(ui::find(world.engine(), "Canvas/Menu/Play"), play);
    EXPECT_EQ(ui::find(world.engine(), "Menu/Play"), play);
    EXPECT_EQ(ui::find(world.engine(), "Play"), play) << "inactive objects are found too";
    EXPECT_EQ(ui::find(world.engine(), "enu/Play"), nullptr) << "a path end starts at a name";
    EXPECT_EQ(ui::find(world.engine(), "Canvas/Nope"), nullptr);
}

TEST_F(UiWorld, ClickRefusesWhatThePlayerCouldNotPress) {
    auto* covered = button("Covered", nullptr, {0, 0}, {100, 100});
    covered->click_handler = {listener, "Ping"};
    // Made after Covered and larger, so it lies over the whole of it and leaves no free spot to
    // press.
    auto* cover = button("Cover", nullptr, {0, 0}, {200, 200});
    cover->click_handler = {listener, "Say"};
    cover->argument = engine::ButtonArgument::Text;
    auto* hidden = button("Hidden", nullptr, {300, 0}, {100, 100});
    hidden->object()->set_active(false);
    // A button with no graphic on its object, so there is nothing for a pointer to hit.
    rect("Bare", nullptr, {500, 0}, {100, 100})->object()->add_component<engine::Button>();

    struct Case {
        const char* path;
        const char* logged;
    };
    // The log gives the full path even though the lookup used a short name. Only the missing
    // object is reported as it was asked for.
    for (const Case& c : {Case{"Covered", "ui: click Canvas/Covered: covered by Canvas/Cover"},
                          Case{"Hidden", "ui: click Canvas/Hidden: not active"},
                          Case{"Bare", "ui: click Canvas/Bare: nothing takes the pointer"},
                          Case{"Missing", "ui: click Missing: no such object"}}) {
        EXPECT_FALSE(ui::click(world.engine(), c.path)) << c.path;
        EXPECT_TRUE(world.logged_containing(c.logged)) << c.logged;
    }
    EXPECT_TRUE(listener->calls.empty()) << "the cover got nothing";
}

} // namespace
} // namespace ui_tests
