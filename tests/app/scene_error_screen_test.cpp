// The failed-load screen's input: presses on its buttons and keys choose, a pointer held from before does
// not.
#include "app/scene_error_screen.h"

#include <gtest/gtest.h>

namespace {

using app::SceneErrorScreen;
using Choice = SceneErrorScreen::Choice;

// The midpoint lies inside the box whatever its size, so the tests need no button coordinates of
// their own.
engine::Vec2 centre(const SceneErrorScreen::Box& b) {
    return (b.min + b.max) * 0.5f;
}

// One Input goes through the whole test, so each step starts from the pointer state the step
// before left behind. Steps cannot be reordered without adding the matching releases.
TEST(SceneErrorScreen, ButtonsAndKeysChooseButAHeldPointerDoesNot) {
    SceneErrorScreen screen;
    engine::Input input;
    EXPECT_EQ(screen.handle(input, 1280, 720), Choice::None) << "hidden, it takes nothing";
    screen.show("scene: Gameplay.json: Root: unknown component 'Nope'");
    // The boxes are computed from the window size, so the size given here must be the one later
    // given to handle().
    const engine::Vec2 back = centre(SceneErrorScreen::back_button(1280, 720));
    const engine::Vec2 quit = centre(SceneErrorScreen::quit_button(1280, 720));
    // The click that started the failed load is still held over where "Back" appears.
    input.set_pointer(0, back, true);
    EXPECT_EQ(screen.handle(input, 1280, 720), Choice::None);
    // Asked a second time because the hold must not turn into a press on a later call either.
    EXPECT_EQ(screen.handle(input, 1280, 720), Choice::None);
    // Letting go over the button does not choose. It only makes the next press count as a new one.
    input.set_pointer(0, back, false);
    EXPECT_EQ(screen.handle(input, 1280, 720), Choice::None);
    input.set_pointer(0, quit, true);
    EXPECT_EQ(screen.handle(input, 1280, 720), Choice::Quit);
    // The pointer is still down on "Quit", so it is released first. Otherwise this would be a drag
    // away from the button and not a fresh press beside it.
    input.set_pointer(0, {5.0f, 5.0f}, false);
    input.set_pointer(0, {5.0f, 5.0f}, true);
    EXPECT_EQ(screen.handle(input, 1280, 720), Choice::None) << "a press beside the buttons";
    input.set_pointer(0, {5.0f, 5.0f}, false);
    EXPECT_EQ(screen.handle(input, 1280, 720), Choice::None);
    input.set_pointer(0, back, true);
    EXPECT_EQ(screen.handle(input, 1280, 720), Choice::BackToMenu);
    for (const char* key : {"return", "escape", "joystick button 0"}) {
        // Each key gets its own frame and is released at the end of the pass, so no key is still
        // held when the next is tried.
        input.begin_frame();
        input.set_key(key, true);
        EXPECT_EQ(screen.handle(input, 1280, 720), Choice::BackToMenu) << key;
        input.set_key(key, false);
    }
    // The buttons stay apart and on screen at the smallest window.
    const auto b = SceneErrorScreen::back_button(640, 360);
    // "Back" is the left button and "Quit" the right one, so the left edge of the first and the
    // right edge of the second bound the pair.
    const auto q = SceneErrorScreen::quit_button(640, 360);
    EXPECT_LT(b.max.x, q.min.x);
    EXPECT_GE(b.min.x, 0.0f);
    EXPECT_LE(q.max.x, 640.0f);
    EXPECT_LE(q.max.y, 360.0f);
}

TEST(SceneErrorScreen, DrawsTheWholeMessageWrappedInsideTheWindow) {
    SceneErrorScreen screen;
    const std::string message =
        "scene: Gameplay.json: Base1/Headquarters/ExplodeAndReport: ExplodObject: field "
        "'Trees': template name '../scenes/MainMenu' is not a plain file name";
    screen.show(message);
    engine::UiDrawList list;
    screen.draw(list, 640, 360);
    ASSERT_FALSE(list.items.empty());
    // The first item lies beneath all later ones, so the backdrop has to be item 0 to cover the
    // game without hiding the text.
    EXPECT_EQ(list.items[0].min, engine::Vec2(0.0f));
    EXPECT_EQ(list.items[0].max, engine::Vec2(640.0f, 360.0f)) << "covers the game";
    std::string shown;
    for (const auto& item : list.items) {
        // The message lines are told apart by their alignment of -1; text aligned otherwise is not
        // part of the rebuilt message.
        if (item.kind == engine::UiDrawItem::Kind::Text && item.align_x == -1) {
            shown += (shown.empty() ? "" : " ") + item.text;
            EXPECT_LE(item.max.x, 640.0f);
            EXPECT_GE(item.min.x, 0.0f);
        }
    }
    // The pieces were joined in list order with one space each, so a lost, cut or reordered word,
    // or a break inside a word, makes the strings differ.
    EXPECT_EQ(shown, message);
}

} // namespace
