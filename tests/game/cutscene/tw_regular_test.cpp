// TW_Regular: the typed steps, their pace, restart and skip, line breaks and 16-bit counting.
#include "game/cutscene/tw_regular.h"
#include "test_world.h"

#include "engine/ui/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using game::TW_Regular;
using testing_support::TestWorld;

namespace {

class Typewriter : public ::testing::Test {
protected:
    // A text with the typewriter next to it; its first frame runs on the first step.
    TW_Regular* make(const std::string& authored, int pointer) {
        engine::SceneObject* obj = world.object("Message");
        text = obj->add_component<engine::Text>();
        text->text = authored;
        TW_Regular* tw = obj->add_component<TW_Regular>();
        tw->pointer = pointer;
        return tw;
    }
    // The shown text at the first frame and after each further second.
    std::vector<std::string> shown_each_second(int seconds) {
        std::vector<std::string> out;
        world.step();
        out.push_back(text->text);
        for (int i = 0; i < seconds; ++i) {
            world.advance(1.0);
            out.push_back(text->text);
        }
        return out;
    }

    TestWorld world{60.0f};
    engine::Text* text = nullptr;
};

TEST_F(Typewriter, HelloWithUnderscoreTypesOneCharacterPerSecondThenStays) {
    make("Hello", 2);
    const std::vector<std::string> expected = {"_    ", "H_   ", "He_  ", "Hel_ ",
                                               "Hell_", "Hello", "Hello", "Hello"};
    EXPECT_EQ(shown_each_second(7), expected);
    // Every step is laid out as the whole text, so the letters never move while it types.
    EXPECT_EQ(text->measure_as, "Hello");
}

TEST_F(Typewriter, HelloWithoutPointerKeepsFiveCharactersEveryStep) {
    make("Hello", 0);
    const std::vector<std::string> expected = {"     ", "H    ", "He   ", "Hel  ", "Hell ", "Hello", "Hello"};
    EXPECT_EQ(shown_each_second(6), expected);
}

TEST_F(Typewriter, StepsComeEveryTimeOutNotEarlier) {
    TW_Regular* tw = make("Hello", 2);
    tw->timeOut = 0.5f;
    world.step();
    EXPECT_EQ(text->text, "_    ");
    world.step(29);
    EXPECT_EQ(text->text, "_    ");
    world.step(1);
    EXPECT_EQ(text->text, "H_   ");
    EXPECT_EQ(tw->сharIndex, 2);
    EXPECT_FLOAT_EQ(tw->time, 2.0f);
}

TEST_F(Typewriter, SkipAtSecondStepShowsAllButLastThenWhole) {
    TW_Regular* tw = make("Hello", 2);
    world.step();
    world.advance(1.0);
    ASSERT_EQ(text->text, "H_   ");
    tw->SkipTypewriter();
    world.advance(1.0);
    EXPECT_EQ(text->text, "Hell_");
    world.advance(1.0);
    EXPECT_EQ(text->text, "Hello");
}

TEST_F(Typewriter, StartLongAfterCompletionTypesAgainFromTheNextWakeUp) {
    TW_Regular* tw = make("Hello", 2);
    world.step();
    world.advance(20.0);
    ASSERT_EQ(text->text, "Hello");
    // Restart by name, as a scene button would.
    ASSERT_TRUE(tw->call_method("StartTypewriter"));
    ASSERT_TRUE(world.step_until([&] { return text->text != "Hello"; }, 61));
    EXPECT_EQ(text->text, "_    ");
    world.advance(1.0);
    EXPECT_EQ(text->text, "H_   ");
}

TEST_F(Typewriter, EmptyTextWithPointerShowsNothingAndFailsQuietly) {
    make("", 1);
    const std::vector<std::string> expected(4, "");
    EXPECT_EQ(shown_each_second(3), expected);
    EXPECT_TRUE(world.error_lines().empty());
}

TEST_F(Typewriter, TextChangedFromOutsideAfterTheFirstFrameIsNotTyped) {
    make("Hi", 0);
    world.step();
    text->text = "Something else";
    world.advance(1.0);
    EXPECT_EQ(text->text, "H ");
}

TEST_F(Typewriter, MakeListKeepsEveryLineBreakPosition) {
    TW_Regular* tw = make("a\nb\n", 0);
    world.step();
    EXPECT_EQ(tw->n_l_list, (std::vector<int>{1, 3}));
}

TEST_F(Typewriter, LineBreakTextReinsertsUntypedBreaksAndTypesAtTheSamePace) {
    make("ab\ncd", 2);
    // Index 0, 1, 2 (the break not yet typed is put back), 3, 4, then the authored text as is.
    const std::vector<std::string> expected = {"_ \n   ", "a_\n   ", "ab\n_  ", "ab\n_ ", "ab\nc_", "ab\ncd"};
    EXPECT_EQ(shown_each_second(5), expected);
}

TEST_F(Typewriter, CountsSixteenBitUnitsAndShowsAHalfTypedPairSafely) {
    // U+1F600 is two 16-bit units: the middle step shows its first half as the replacement character.
    make("a\xF0\x9F\x98\x80", 0);
    const std::vector<std::string> expected = {"   ", "a  ", "a\xEF\xBF\xBD ", "a\xF0\x9F\x98\x80"};
    EXPECT_EQ(shown_each_second(3), expected);
}

TEST_F(Typewriter, WideIncrementStillEndsOnTheWholeText) {
    TW_Regular* tw = make("Hello", 0);
    tw->IndexIncrement = 2;
    const std::vector<std::string> expected = {"     ", "He   ", "Hell ", "Hello", "Hello"};
    EXPECT_EQ(shown_each_second(4), expected);
}

TEST_F(Typewriter, IndexKeptFromTheEditorWhenNotLaunchingOnStart) {
    TW_Regular* tw = make("Hello", 2);
    tw->LaunchOnStart = false;
    tw->сharIndex = 3;
    world.step();
    EXPECT_EQ(text->text, "Hel_ ");
}

TEST_F(Typewriter, PointerOutOfRangeIsReportedAndTypesWithoutOne) {
    make("Hi", 7);
    world.step();
    EXPECT_EQ(text->text, "  ");
    ASSERT_EQ(world.error_lines().size(), 1u);
    EXPECT_NE(world.error_lines()[0].find("pointer 7"), std::string::npos);
}

TEST_F(Typewriter, MissingTextComponentIsReported) {
    engine::SceneObject* obj = world.object("Bare");
    obj->add_component<TW_Regular>();
    world.step(120);
    ASSERT_EQ(world.error_lines().size(), 1u);
    EXPECT_NE(world.error_lines()[0].find("Bare"), std::string::npos);
}

} // namespace
