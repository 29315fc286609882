// Buttons: bound clicks with each argument kind, interactable, broken bindings, press and release.
#include "fixture.h"

#include "engine/ui/ui_testing.h"

using engine::ButtonArgument;
using engine::Vec2;

namespace ui_tests {
namespace {

// One row of the binding table: name becomes the test's suffix, method is looked up by its string
// on the Listener, and want is the single entry expected in its calls.
struct BindingCase {
    const char* name;
    const char* method;
    ButtonArgument argument;
    const char* want;
};

// googletest finds this overload through the argument's namespace and prints the case name in
// failure messages in place of the struct's raw bytes.
void PrintTo(const BindingCase& c, std::ostream* os) {
    *os << c.name;
}

class BoundClick : public UiWorld, public ::testing::WithParamInterface<BindingCase> {};

TEST_P(BoundClick, CallsTheNamedHandlerWithItsArgument) {
    const BindingCase& c = GetParam();
    auto* b = button("Play", nullptr, {100, 100}, {200, 80});
    b->click_handler.target = listener;
    b->click_handler.method = c.method;
    b->argument = c.argument;
    b->text_argument = "play";
    // Two rows share the Number kind, so the value is picked by method. Amount gets 2.5, which
    // std::to_string writes as "2.500000"; Level gets 3.0, which has to arrive as the int 3.
    b->number_argument =
        c.argument == ButtonArgument::Number && std::string(c.method) == "Amount" ? 2.5f : 3.0f;

    ASSERT_TRUE(engine::ui_testing::click(world.engine(), "Canvas/Play"));
    // Comparing the whole vector also catches a handler that is called twice.
    EXPECT_EQ(listener->calls, std::vector<std::string>{c.want});
    // The "Pressed" entry does not say which button was passed, so the recorded pointer is checked
    // as well.
    if (c.argument == ButtonArgument::Self) {
        EXPECT_EQ(listener->sender, b);
    }
    // The streamed message is evaluated only when the check fails, which is when there is a first
    // line to read; front() on an empty vector would be undefined.
    EXPECT_TRUE(world.error_lines().empty()) << world.error_lines().front();
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, BoundClick,
    ::testing::Values(BindingCase{"None", "Ping", ButtonArgument::None, "Ping"},
                      BindingCase{"Text", "Say", ButtonArgument::Text, "Say play"},
                      // Whole numbers reach int handlers exactly; others reach float handlers.
                      BindingCase{"NumberToInt", "Level", ButtonArgument::Number, "Level 3"},
                      BindingCase{"NumberToFloat", "Amount", ButtonArgument::Number, "Amount 2.500000"},
                      BindingCase{"Self", "Pressed", ButtonArgument::Self, "Pressed"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UiWorld, NonInteractableButtonIgnoresClicksAndStillCoversWhatIsBelow) {
    auto* below = button("Below", nullptr, {100, 100}, {200, 80});
    below->click_handler = {listener, "Say"};
    below->argument = ButtonArgument::Text;
    below->text_argument = "below";
    // Created after "Below" with the same rectangle, so it lies in front. The two buttons call
    // different handlers, which shows which of them took a click.
    auto* b = button("Top", nullptr, {100, 100}, {200, 80});
    b->click_handler = {listener, "Ping"};
    b->interactable = false;

    click_at({150, 120});
    EXPECT_TRUE(listener->calls.empty());
    // press() is called on the button directly, without a pointer, so the interactable check has
    // to hold there too.
    EXPECT_FALSE(b->press());

    b->interactable = true;
    click_at({150, 120});
    EXPECT_EQ(listener->calls, std::vector<std::string>{"Ping"});
}

TEST_F(UiWorld, InactiveButtonIsNotHitAndCannotBePressed) {
    auto* b = button("B", nullptr, {100, 100}, {200, 80});
    b->click_handler = {listener, "Ping"};
    b->object()->set_active(false);
    click_at({150, 120});
    EXPECT_FALSE(b->press());
    b->object()->set_active(true);
    // The object is active again and only the Button component is off; the empty call list at the
    // end covers both ways of switching off.
    b->set_enabled(false);
    click_at({150, 120});
    EXPECT_TRUE(listener->calls.empty());
}

TEST_F(UiWorld, ClickNeedsTheReleaseOverTheSameButton) {
    auto* a = button("A", nullptr, {0, 0}, {100, 100});
    a->click_handler = {listener, "Ping"};
    auto* b = button("B", nullptr, {200, 0}, {100, 100});
    b->click_handler = {listener, "Ping"};

    // The press at x = 50 is inside A (0 to 100) and the release at x = 250 is inside B (200 to
    // 300). Neither may click: A lost the release and B never had the press.
    ui().pointer_down(1, {50, 50});
    EXPECT_TRUE(a->pressed());
    ui().pointer_up(1, {250, 50});
    EXPECT_FALSE(a->pressed());
    EXPECT_TRUE(listener->calls.empty()) << "released over another button";

    // Slipping off and back on before the release still clicks.
    ui().pointer_down(1, {50, 50});
    ui().pointer_move(1, {250, 50});
    // The release is 10 pixels from the press but back inside A, so exactly one click is due; the
    // list was still empty before this gesture.
    ui().pointer_up(1, {60, 50});
    EXPECT_EQ(listener->calls, std::vector<std::string>{"Ping"});
}

TEST_F(UiWorld, LabelOnAButtonPassesTheClickToTheButton) {
    auto* b = button("B", nullptr, {0, 0}, {200, 100});
    b->click_handler = {listener, "Ping"};
    auto* label = rect("Label", b->object(), {0, 0}, {200, 100})->object()->add_component<engine::Text>();
    label->text = "Play";
    // Makes sure the label really is the object under the pointer; otherwise the click would hit
    // the button directly and prove nothing about passing it on.
    ASSERT_EQ(ui().hit_test({100, 50}), label->object());
    click_at({100, 50});
    EXPECT_EQ(listener->calls, std::vector<std::string>{"Ping"});
}

TEST_F(UiWorld, BrokenBindingsAreLoggedNamingTheButton) {
    auto* unset = button("Unset", nullptr, {0, 0}, {100, 100});
    // Only the method is filled in, so the target stays null.
    unset->click_handler.method = "Ping";
    auto* unknown = button("Unknown", nullptr, {100, 0}, {100, 100});
    unknown->click_handler = {listener, "Nope"};
    auto* wrong = button("Wrong", nullptr, {200, 0}, {100, 100});
    // The method exists but takes an int, while the argument kind set next is Text.
    wrong->click_handler = {listener, "Level"};
    wrong->argument = ButtonArgument::Text;
    auto* gone_target = world.object("Gone")->add_component<Listener>();
    auto* gone = button("GoneTarget", nullptr, {300, 0}, {100, 100});
    gone->click_handler = {gone_target, "Ping"};
    world->remove(gone_target->object());
    // The removal is followed by a step so that the target is gone before the click tries to reach
    // it.
    world.step();

    for (const char* path : {"Unset", "Unknown", "Wrong", "GoneTarget"}) {
        // click() is still true for a broken binding: the button was clicked, and the failure
        // shows only in the log.
        EXPECT_TRUE(engine::ui_testing::click(world.engine(), path)) << path;
    }
    EXPECT_TRUE(world.logged_containing("Canvas/Unset (Button): the target of 'Ping' is not set"));
    EXPECT_TRUE(world.logged_containing("no method 'Nope'"));
    EXPECT_TRUE(world.logged_containing("Level does not take"));
    EXPECT_TRUE(world.logged_containing("Canvas/GoneTarget (Button): the target of 'Ping' is gone"));
    EXPECT_TRUE(listener->calls.empty());
}

TEST_F(UiWorld, CopiedButtonKeepsItsBindingAndPointsInsideTheCopy) {
    auto* tmpl = world->create_template("Row");
    tmpl->add_component<engine::RectTransform>();
    auto* inner = tmpl->add_component<Listener>();
    auto* b = tmpl->add_component<engine::Button>();
    tmpl->add_component<engine::Image>();
    // The target is a component of the template itself. The copy must call its own Listener, so
    // the template's list has to stay empty after the click.
    b->click_handler = {inner, "Say"};
    b->argument = ButtonArgument::Text;
    b->text_argument = "copy";

    auto* copy = world->instantiate(tmpl, canvas_obj);
    ASSERT_NE(copy, nullptr);
    auto* copy_listener = copy->get_component<Listener>();
    ASSERT_TRUE(engine::ui_testing::click(world.engine(), *copy));
    EXPECT_EQ(copy_listener->calls, std::vector<std::string>{"Say copy"});
    EXPECT_TRUE(inner->calls.empty());
}

} // namespace
} // namespace ui_tests
