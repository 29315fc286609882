// Base reports and percentages, the destroyed mark, the message line, healing and the final cutscene.
#include "session_fixture.h"

#include "engine/core/engine.h"
#include "platform/character/character_health.h"

#include <gtest/gtest.h>

using engine::SceneObject;
using game::GameManager;
using session_tests::enter_gameplay;
using session_tests::register_scenes;
using session_tests::SceneSetup;
using session_tests::structures;
using testing_support::TestWorld;

namespace {

// Follows the destruction of the bases from one reported structure to the final cutscene.
// BasesDestroy updates the base's label in TeskText and, from 85 percent on, sets the base's flag,
// shows healButton and prints a message on Msg. ShowMsg prints zone messages on that same line, so
// two printings can meet there. CheckGameComplete starts the ending only when all three flags are
// set. Entry 0 of both arrays is a filler, so base numbers 1 to 3 index them directly.
const char* const kBaseTags[] = {"", "baseone", "basetwo", "basethree"};
const char* const kMessages[] = {"", "you have destroyed base one completely.",
                                 "you have destroyed base Two completely.",
                                 "you have destroyed base Three completely."};

// An unset or removed reference also counts as inactive, so a false result does not prove that the
// object still exists.
bool active(const engine::Ref<SceneObject>& obj) {
    return obj && obj->active_self();
}

class BaseDestruction : public ::testing::Test {
protected:
    GameManager& start(const SceneSetup& setup = {}) {
        register_scenes(world, setup);
        return enter_gameplay(world);
    }
    const std::string& line(GameManager& gm) { return gm.Msg->text; }
    bool line_shown(GameManager& gm) { return gm.Msg->object()->active_self(); }
    // Reports the first n structures of a base, in order.
    void report(GameManager& gm, int base, int n) {
        // The list is taken once, before the reports start changing the tags of its objects.
        auto list = structures(world, base);
        for (int i = 0; i < n; ++i) {
            gm.BasesDestroy(kBaseTags[base], list[static_cast<size_t>(i)]);
        }
    }

    TestWorld world;
};

TEST_F(BaseDestruction, PercentageIsTruncatedAndEightyFiveMarksTheBaseDestroyed) {
    struct Case {
        int base;
        int total;
        int reports;
        const char* label;
        bool destroyed;
    };
    // The share is cut down to a whole number before it is compared with 85: 5 of 7 is 71.4 and
    // reads 71%, while 6 of 7 is 85.7, reads 85% and already destroys the base. 17 of 20 hits the
    // limit exactly.
    const Case cases[] = {
        {1, 20, 16, "80%", false}, {1, 20, 17, "85%", true}, {2, 4, 4, "100%", true},
        {3, 7, 5, "71%", false},   {3, 7, 6, "85%", true},   {3, 7, 7, "100%", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(kBaseTags[c.base]) + " " + std::to_string(c.reports) + "/" +
                     std::to_string(c.total));
        // Each row needs its own world, since labels and flags build up and the two other bases
        // must be seen untouched.
        TestWorld w;
        SceneSetup setup;
        setup.base_one = setup.base_two = setup.base_three = c.total;
        register_scenes(w, setup);
        GameManager& gm = enter_gameplay(w);
        auto list = structures(w, c.base);
        for (int i = 0; i < c.reports; ++i) {
            gm.BasesDestroy(kBaseTags[c.base], list[static_cast<size_t>(i)]);
        }
        const bool flags[] = {false, gm.BaseOne, gm.BaseTwo, gm.BaseThree};
        for (int b = 1; b <= 3; ++b) {
            EXPECT_EQ(gm.TeskText[static_cast<size_t>(b - 1)]->text, b == c.base ? c.label : "");
            EXPECT_EQ(flags[b], b == c.base && c.destroyed);
        }
        EXPECT_EQ(active(gm.healButton), c.destroyed);
        EXPECT_EQ(gm.Msg->object()->active_self(), c.destroyed);
        EXPECT_EQ(list[0]->tag(), "Untagged");
        if (c.destroyed) {
            const std::string message = kMessages[c.base];
            // At one character every 0.2 s the longest message, 41 characters, takes a little over
            // 8 s, well inside the 20 s allowed at 60 frames per second.
            EXPECT_TRUE(w.step_until([&] { return gm.Msg->text == message; }, 60 * 20));
        }
    }
}

TEST_F(BaseDestruction, TheDestroyedMarkAndItsMessageHappenOncePerBase) {
    SceneSetup setup;
    setup.base_one = 20;
    GameManager& gm = start(setup);
    auto list = structures(world, 1);
    gm.BasesDestroy("baseone", list[0]);
    gm.BasesDestroy("baseone", list[0]);
    EXPECT_EQ(gm.TeskText[0]->text, "5%") << "a second report of one object changes nothing";

    report(gm, 1, 17);
    ASSERT_TRUE(gm.BaseOne);
    // The first message must be gone before the next report, or a second message could not be told
    // from the first one still showing.
    ASSERT_TRUE(world.step_until([&] { return !line_shown(gm); }, 60 * 20));
    gm.HealBase(); // the player pressed heal: the button goes
    // This is the eighteenth of twenty structures, hence 90%. The base is already marked, so
    // neither the button nor the line comes back.
    gm.BasesDestroy("baseone", list[17]);
    EXPECT_EQ(gm.TeskText[0]->text, "90%") << "the label keeps counting";
    EXPECT_FALSE(active(gm.healButton));
    EXPECT_FALSE(line_shown(gm)) << "no second message";
}

TEST_F(BaseDestruction, ABaseCharacterReportsItsFirstHitThroughTheHealthHook) {
    GameManager& gm = start();
    SceneObject* soldier = structures(world, 3)[0];
    auto* health = soldier->add_component<platform::CharacterHealth>();
    // One point of damage is enough to report the soldier. Base three has three members in the
    // default setup, so one of them is 33%.
    health->deal_damage(1.0f);
    EXPECT_EQ(soldier->tag(), "Untagged");
    EXPECT_EQ(gm.TeskText[2]->text, "33%");
}

TEST_F(BaseDestruction, ReportsWithOtherTagsAreIgnored) {
    GameManager& gm = start();
    // "BaseOne" differs from a real tag only in case, which is enough to be ignored. The reported
    // creature must also keep its own tag.
    for (const char* tag : {"Player", "Untagged", "BaseOne", ""}) {
        SCOPED_TRACE(tag);
        gm.BasesDestroy(tag, gm.TpsPlayer.get());
        EXPECT_EQ(gm.TpsPlayer->tag(), "Player");
        for (const auto& label : gm.TeskText) {
            EXPECT_EQ(label->text, "");
        }
    }
}

// A base with nothing in it at start has no share to destroy: its label reads 0% whatever is reported.
TEST_F(BaseDestruction, ABaseEmptyAtStartReadsZeroAndIsNeverDestroyed) {
    SceneSetup setup;
    setup.base_two = 0;
    GameManager& gm = start(setup);
    ASSERT_EQ(GameManager::TotalBaseTwoObject, 0);
    // Both objects get the tag after the total was taken, so the total stays 0 and there is
    // nothing to divide by.
    SceneObject* late = world.object("Late");
    late->set_tag("basetwo");
    SceneObject* later = world.object("Later");
    later->set_tag("basetwo");
    gm.BasesDestroy("basetwo", late);
    EXPECT_EQ(gm.TeskText[1]->text, "0%");
    // A report without an object must also pass without an error line.
    gm.BasesDestroy("basetwo", nullptr);
    gm.BasesDestroy("basetwo", later);
    EXPECT_EQ(gm.TeskText[1]->text, "0%");
    EXPECT_FALSE(gm.BaseTwo);
    EXPECT_FALSE(active(gm.healButton));
    EXPECT_TRUE(world.error_lines().empty());
}

TEST_F(BaseDestruction, SoldiersCountAsGoneUntilTheirZoneWakesThem) {
    SceneSetup setup;
    setup.base_one = 2;
    setup.base_one_soldiers = 2;
    GameManager& gm = start(setup);
    // The total includes the two soldiers although they are still inactive: 2 structures plus 2
    // soldiers.
    ASSERT_EQ(GameManager::TotalBaseOneObject, 4);
    auto list = structures(world, 1);
    // The label follows what still stands, not the number of reports. With the soldiers asleep
    // only one structure stands, so 3 of 4 count as gone.
    gm.BasesDestroy("baseone", list[0]);
    EXPECT_EQ(gm.TeskText[0]->text, "75%");
    // Entering "Zone1" does more than print: it also activates the first group under Soldiers.
    // After the next report both structures are gone but two soldiers stand, so the label falls
    // from 75% to 50%.
    gm.ShowMsg("welcome", "Zone1");
    EXPECT_TRUE(gm.Soldiers->child(0)->active_self());
    gm.BasesDestroy("baseone", list[1]);
    EXPECT_EQ(gm.TeskText[0]->text, "50%") << "the woken soldiers stand again";
}

TEST_F(BaseDestruction, MessagePrintsOneCharacterEveryFifthOfASecondThenHidesAfterTwo) {
    GameManager& gm = start();
    const double t0 = world->time().game_time;
    gm.ShowMsg("abc", "Zone4");
    EXPECT_TRUE(line_shown(gm));
    EXPECT_EQ(line(gm), "");
    std::vector<double> appeared;
    double hidden_at = -1.0;
    for (int f = 0; f < 60 * 5 && hidden_at < 0.0; ++f) {
        world.step();
        // The time is noted only when the text has grown, which gives one entry per printed
        // character.
        if (line(gm).size() > appeared.size()) {
            appeared.push_back(world->time().game_time - t0);
        }
        if (!line_shown(gm)) {
            hidden_at = world->time().game_time - t0;
        }
    }
    EXPECT_EQ(line(gm), "abc");
    ASSERT_EQ(appeared.size(), 3u);
    const double frame = world.frame_dt();
    for (size_t i = 0; i < 3; ++i) {
        // Each 0.2 s wait ends on a frame boundary and can run late, and the next wait starts from
        // there. The lateness adds up, so the tolerance grows with the character's index.
        EXPECT_NEAR(appeared[i], 0.2 * static_cast<double>(i + 1), 1.5 * frame * static_cast<double>(i + 1));
    }
    EXPECT_NEAR(hidden_at, 0.6 + 2.0, 5 * frame);
}

TEST_F(BaseDestruction, AnEmptyMessageShowsAnEmptyLineForTwoSeconds) {
    GameManager& gm = start();
    // Old text is planted so that the clearing can be seen even though nothing gets printed.
    gm.Msg->text = "old";
    gm.ShowMsg("", "Zone4");
    EXPECT_TRUE(line_shown(gm));
    EXPECT_EQ(line(gm), "");
    world.advance(1.9);
    EXPECT_TRUE(line_shown(gm));
    world.advance(0.2);
    EXPECT_FALSE(line_shown(gm));
}

TEST_F(BaseDestruction, ASecondZoneStopsTheFirstPrintingAndClearsTheLine) {
    GameManager& gm = start();
    gm.ShowMsg("hello", "Zone1");
    // Characters come at 0.2 s and 0.4 s, so half a second leaves exactly "he".
    world.advance(0.5);
    ASSERT_EQ(line(gm), "he");
    gm.ShowMsg("bye", "Zone2");
    EXPECT_EQ(line(gm), "");
    ASSERT_TRUE(world.step_until([&] { return line(gm) == "bye"; }, 60 * 2));
    world.advance(1.5);
    EXPECT_EQ(line(gm), "bye") << "nothing of the first message is appended";
    EXPECT_TRUE(line_shown(gm)) << "the stopped printing does not hide the line";
    // "bye" is complete about 0.6 s after its start and stays for 2 s. This step takes the total
    // to about 3.1 s, past the hiding.
    world.advance(1.0);
    EXPECT_FALSE(line_shown(gm));
}

TEST_F(BaseDestruction, ABaseDestroyedDuringAZoneMessageInterleavesOnTheSameLine) {
    SceneSetup setup;
    setup.base_one = 1;
    GameManager& gm = start(setup);
    gm.ShowMsg("abc", "Zone4");
    // The offset of 0.1 s makes the two printings take turns: the zone message adds at about 0.2,
    // 0.4 and 0.6 s, the base message at about 0.3, 0.5 and 0.7 s. "abc" and "you" thus mix into
    // "aybocu".
    world.advance(0.1);
    report(gm, 1, 1);
    ASSERT_TRUE(gm.BaseOne);
    ASSERT_TRUE(world.step_until([&] { return line(gm).size() >= 6; }, 60 * 2));
    EXPECT_EQ(line(gm), "aybocu");
    // The zone printing ends first and hides the line; the base message goes on appending.
    ASSERT_TRUE(world.step_until([&] { return !line_shown(gm); }, 60 * 4));
    const size_t at_hide = line(gm).size();
    world.advance(1.0);
    EXPECT_GT(line(gm).size(), at_hide);
    EXPECT_FALSE(line_shown(gm));
}

TEST_F(BaseDestruction, ZoneMessageBeforeTheFirstFrameHidesTheLine) {
    register_scenes(world);
    std::string error;
    // The scene is loaded but no frame has run yet, which is the state under test; enter_gameplay
    // is therefore not used here.
    ASSERT_TRUE(world->load_scene_now("Gameplay", error)) << error;
    GameManager& gm = *GameManager::instance.get();
    // Switched on by hand so that the hiding is a visible change.
    gm.Msg->object()->set_active(true);
    gm.ShowMsg("too early", "Zone1");
    EXPECT_FALSE(line_shown(gm));
    world.advance(1.0);
    EXPECT_EQ(line(gm), "");
    EXPECT_TRUE(world.error_lines().empty());
}

TEST_F(BaseDestruction, HealStartsTheCutsceneOfTheLastZoneAndHidesTheButton) {
    // Zones 0 and 4 have no cutscene of their own, yet the button is hidden for them as well.
    for (int zone = 0; zone <= 4; ++zone) {
        SCOPED_TRACE(zone);
        TestWorld w;
        register_scenes(w);
        GameManager& gm = enter_gameplay(w);
        gm.healButton->set_active(true);
        gm.CurentBasenumber = zone;
        ASSERT_TRUE(gm.call_method("HealBase"));
        EXPECT_EQ(active(gm.base1CutScene), zone == 1);
        EXPECT_EQ(active(gm.base2CutScene), zone == 2);
        EXPECT_EQ(active(gm.base3CutScene), zone == 3);
        EXPECT_FALSE(active(gm.healButton));
    }
}

TEST_F(BaseDestruction, CompletionCheckWaitsForAllThreeBases) {
    SceneSetup setup;
    setup.base_one = setup.base_two = setup.base_three = 1;
    GameManager& gm = start(setup);
    report(gm, 1, 1);
    report(gm, 2, 1);
    gm.CheckGameComplete();
    EXPECT_FALSE(gm.Complete);
    // Longer than the four seconds the ending takes, so a sequence started by mistake would have
    // shown itself.
    world.advance(5.0);
    EXPECT_FALSE(active(gm.FadePanel));
    EXPECT_FALSE(active(gm.FinalCutScene));
}

TEST_F(BaseDestruction, CompletionCheckStartsTheFinalCutsceneFourSecondsLater) {
    SceneSetup setup;
    setup.base_one = setup.base_two = setup.base_three = 1;
    GameManager& gm = start(setup);
    for (int base = 1; base <= 3; ++base) {
        report(gm, base, 1);
    }
    ASSERT_TRUE(gm.BaseOne && gm.BaseTwo && gm.BaseThree);
    ASSERT_TRUE(gm.call_method("CheckGameComplete"));
    EXPECT_TRUE(gm.Complete);
    // The checks bracket both delays, counted from the call: the fade panel is off at 2.95 s and
    // on at 3.05 s, the cutscene off at 3.9 s and on at 4 s.
    world.advance(2.95);
    EXPECT_FALSE(active(gm.FadePanel));
    world.advance(0.1);
    EXPECT_TRUE(active(gm.FadePanel));
    EXPECT_FALSE(active(gm.FinalCutScene));
    world.advance(0.85);
    EXPECT_FALSE(active(gm.FinalCutScene));
    world.advance(0.1);
    EXPECT_TRUE(active(gm.FinalCutScene));
}

} // namespace
