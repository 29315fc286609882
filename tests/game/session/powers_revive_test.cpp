// The two powers and their meters, health pickups, the creature's death sequence and the revive.
#include "session_fixture.h"

#include "engine/core/engine.h"
#include "engine/scene_io/scene_io.h"
#include "game/cutscene/disperse_player.h"
#include "game/profile/pref_keys.h"
#include "game/world/health_picker.h"
#include "platform/character/character_motor.h"
#include "platform/character/health_bar.h"
#include "platform/dissolve/dissolve_effect.h"
#include "platform/touch/touch_joystick.h"

#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

using engine::SceneObject;
using game::DispersePlayer;
using game::GameManager;
using session_tests::enter_gameplay;
using session_tests::register_scenes;
using testing_support::TestWorld;
using FOM = DispersePlayer::FOM;

namespace {

// Plays whole gameplay sessions through Level, which prepares a world, enters the game and offers
// the common moves. The power tests press buttons bound to GameManager handlers and count frames
// until the meter gives the button back, so their numbers depend on the frame length. The death
// tests kill the creature, wait for the fail panel, call GameRevive and set the time scale back to
// 1 themselves. A revive replaces gm.TpsPlayer, so the creature's components have to be fetched
// again after it.
bool active(const engine::Ref<SceneObject>& obj) {
    return obj && obj->active_self();
}

// An animator that has fired nothing gives an empty string, since back() on an empty list is
// undefined.
std::string last_trigger(const engine::Animator& animator) {
    return animator.triggers_fired().empty() ? std::string() : animator.triggers_fired().back();
}

// A quaternion and its negative describe the same rotation and their dot product is -1, so the
// absolute value is compared with 1.
bool same_pose(const SceneObject& a, const SceneObject& b) {
    return glm::distance(a.position(), b.position()) < 1e-4f &&
           std::abs(glm::dot(a.rotation(), b.rotation())) > 1.0f - 1e-5f;
}

// A "Gameplay" session, with an ad manager that has a rewarded ad ready when asked for, and the moves the
// tests make in it.
struct Level {
    // The order matters: the preference and the ad manager are in place before the session starts,
    // so that it begins with them. Music is stored inverted, 0 for on and 1 for off, so the
    // default of 0 plays music.
    explicit Level(bool with_ads = false, int music = 0) {
        game::pref::write_int(world->prefs(), game::pref::Music, music);
        register_scenes(world);
        if (with_ads) {
            ads = &session_tests::add_ads_manager(world, true);
        }
        gm = &enter_gameplay(world);
    }

    // A control bound to a session handler that passes itself, as the power buttons are.
    engine::Button* power_button(const char* handler) {
        // The handler receives the button itself, which lets it switch the button off on the press
        // and on again when the meter is full.
        auto* b = world.object(handler)->add_component<engine::Button>();
        b->click_handler.target = gm;
        b->click_handler.method = handler;
        b->argument = engine::ButtonArgument::Self;
        return b;
    }

    // The "position" tag is how the stomp finds its landing place. The turn of 30 degrees makes
    // the pose comparison prove that rotation is taken over along with position.
    SceneObject* add_marker(SceneObject* parent, engine::Vec3 offset) {
        SceneObject* marker = world.object("StompMarker", parent);
        marker->set_tag("position");
        marker->set_local_position(offset);
        marker->set_local_rotation(glm::angleAxis(glm::radians(30.0f), engine::Vec3(0, 1, 0)));
        return marker;
    }

    // Looks at scene roots only, because the spawned copies have no parent, and skips objects that
    // are no longer alive.
    std::vector<SceneObject*> stomp_copies() {
        std::vector<SceneObject*> copies;
        for (const auto& root : world->roots()) {
            if (root->name() == "StompEffect" && root->alive()) {
                copies.push_back(root.get());
            }
        }
        return copies;
    }

    // Presses stomp and steps until its copy appears; the copy, or nullptr when none comes.
    SceneObject* stomp_and_wait(engine::Button& button) {
        // Copies of earlier stomps may still be there, so the wait is for a higher count than
        // before, and the last root of that name is taken as the new one. The 100 frames leave
        // ample room for the roll of 0.7 s, about 42 frames.
        const size_t before = stomp_copies().size();
        EXPECT_TRUE(button.press());
        if (!world.step_until([&] { return stomp_copies().size() > before; }, 100)) {
            return nullptr;
        }
        return stomp_copies().back();
    }

    // Steps until the button is pressable again; the frames it took.
    int frames_until_interactable(const engine::Button& button) {
        // The limit ends the loop when a button never comes back. A full refill takes 1112 frames,
        // so a result of 5000 fails the callers' comparisons.
        int frames = 0;
        while (!button.interactable && frames < 5000) {
            world.step();
            ++frames;
        }
        return frames;
    }

    void kill_creature() { gm->Character_Health->deal_damage(1.0e6f); }

    // Steps until the fail panel shows (the death sequence takes 4 s); false when it does not.
    bool wait_for_fail_panel(int max_frames = 300) {
        return world.step_until([&] { return active(gm->FailPanel); }, max_frames);
    }

    // Death, fail panel, the watched ad and the second it takes the creature to come back.
    void die_and_revive() {
        kill_creature();
        // A failed assertion here leaves only this helper. The test that called it goes on, with
        // the failure recorded.
        ASSERT_TRUE(wait_for_fail_panel());
        gm->GameRevive();
        world->set_time_scale(1.0f); // as the reward routing does after the ad
        // Covers the one-second delay of the revive plus about three frames, so the new creature
        // has only just appeared when this returns.
        world.advance(1.05);
    }

    TestWorld world;
    // Stays null unless the level was asked for ads.
    game::AdsManager* ads = nullptr;
    GameManager* gm = nullptr;
};

// [SECTION] Powers

TEST(PowerMeters, StompLandsAtTheMarkerAfterTheRollAndThe1112thStepGivesTheButtonBack) {
    Level level;
    GameManager& gm = *level.gm;
    // A child of the creature, three units ahead of it, so the landing place moves with the
    // creature and goes away with it.
    SceneObject* marker = level.add_marker(gm.TpsPlayer.get(), {0.0f, 0.0f, 3.0f});
    engine::Button* button = level.power_button("PlayStompEffcet");
    ASSERT_EQ(gm.FillStompPower->fill_amount(), 1.0f);

    const double pressed_at = level.world->time().game_time;
    ASSERT_TRUE(button->press());
    EXPECT_FALSE(button->interactable);
    EXPECT_EQ(gm.FillStompPower->fill_amount(), 0.0f);
    EXPECT_EQ(last_trigger(*gm.PlayerAnimator), "Roll");
    EXPECT_EQ(gm.EffectSpwnPostion.get(), marker) << "found by its tag";

    // Just short of the 0.7 s roll. The copy must then come on the first frame at or after 0.7 s,
    // which the two bounds on the delay check.
    level.world.advance(0.68);
    EXPECT_TRUE(level.stomp_copies().empty()) << "still rolling";
    ASSERT_TRUE(level.world.step_until([&] { return !level.stomp_copies().empty(); }, 10));
    const double delay = level.world->time().game_time - pressed_at;
    EXPECT_GE(delay, 0.7 - 1e-6);
    EXPECT_LT(delay, 0.7 + level.world.frame_dt());
    EXPECT_TRUE(same_pose(*level.stomp_copies().back(), *marker));
    EXPECT_EQ(gm.FillStompPower->fill_amount(), 0.0f) << "the meter moves only after the stomp";

    // At 60 frames per second every 0.01 s tick takes one frame.
    const double refill_start = level.world->time().game_time;
    // Each tick adds 0.0009. After 1111 ticks the meter stands at 0.9999, still short of full; the
    // 1112th would make 1.0008, which ends as exactly 1 and enables the button.
    level.world.step(1111);
    EXPECT_FALSE(button->interactable);
    EXPECT_NEAR(gm.FillStompPower->fill_amount(), 0.9999f, 1e-4f);
    EXPECT_LT(gm.FillStompPower->fill_amount(), 1.0f);
    level.world.step();
    EXPECT_TRUE(button->interactable);
    EXPECT_EQ(gm.FillStompPower->fill_amount(), 1.0f);
    // Only a lower bound: 1112 ticks of 0.01 s are 11.12 s, but at one tick per frame the refill
    // really takes about 18.5 s.
    EXPECT_GE(level.world->time().game_time - refill_start, 11.12);
    EXPECT_EQ(level.stomp_copies().size(), 1u);
}

TEST(PowerMeters, ZavelShowsAtOnceAndItsMeterStartsFromZeroInTheSameFrame) {
    Level level;
    GameManager& gm = *level.gm;
    engine::Button* button = level.power_button("PlayZavelEffcet");
    ASSERT_FALSE(active(gm.ZavelEffcet));

    ASSERT_TRUE(button->press());
    EXPECT_TRUE(active(gm.ZavelEffcet));
    EXPECT_FALSE(button->interactable);
    EXPECT_EQ(gm.FillZavelPower->fill_amount(), 0.0f);
    // No roll comes first here, so the very first frame after the press already adds a tick.
    level.world.step();
    EXPECT_FLOAT_EQ(gm.FillZavelPower->fill_amount(), 0.0009f);
    EXPECT_FALSE(button->press()) << "not pressable while it refills";
    // One of the 1112 ticks has been used by the step above, which leaves 1111.
    EXPECT_EQ(level.frames_until_interactable(*button), 1111);
    EXPECT_EQ(gm.FillZavelPower->fill_amount(), 1.0f);
}

TEST(PowerMeters, TheTwoMetersRefillIndependently) {
    Level level;
    GameManager& gm = *level.gm;
    engine::Button* stomp = level.power_button("PlayStompEffcet");
    engine::Button* zavel = level.power_button("PlayZavelEffcet");
    level.add_marker(gm.TpsPlayer.get(), {0.0f, 0.0f, 3.0f});
    ASSERT_TRUE(zavel->press());
    // 300 ticks bring this meter to 0.27 before the other power is used.
    level.world.step(300);
    ASSERT_TRUE(stomp->press());
    EXPECT_NEAR(gm.FillZavelPower->fill_amount(), 300 * 0.0009f, 1e-4f) << "the stomp did not reset it";
    EXPECT_EQ(gm.FillStompPower->fill_amount(), 0.0f);
    // The press itself costs no frame, so 812 ticks remain. The stomp meter began later, and only
    // after its roll, so it is still filling when this one is done.
    EXPECT_EQ(level.frames_until_interactable(*zavel), 1112 - 300);
    EXPECT_FALSE(stomp->interactable);
}

TEST(PowerMeters, PausingHoldsTheMeterAndResumingGoesOn) {
    Level level;
    GameManager& gm = *level.gm;
    engine::Button* button = level.power_button("PlayZavelEffcet");
    ASSERT_TRUE(button->press());
    level.world.step(120);
    const float held = gm.FillZavelPower->fill_amount();
    EXPECT_NEAR(held, 120 * 0.0009f, 1e-4f);

    gm.GamePause();
    // At 0.001 a 0.01 s tick takes ten real seconds; five seconds of frames move nothing.
    level.world.step(300);
    EXPECT_EQ(gm.FillZavelPower->fill_amount(), held);
    EXPECT_FALSE(button->interactable);

    gm.GameResume();
    // The tick that was waiting during the pause completes on the first frame at normal speed.
    level.world.step();
    EXPECT_FLOAT_EQ(gm.FillZavelPower->fill_amount(), held + 0.0009f);
    // 120 ticks before the pause and one after it are done, so 991 remain.
    EXPECT_EQ(level.frames_until_interactable(*button), 1112 - 121);
}

// [SECTION] Pickups

TEST(HealthPickup, IsAddedUnclampedAndTheHealthComponentLimitsItOnItsNextFrame) {
    struct Case {
        const char* name;
        bool pickup_still_there;
        float health_before;
        float gain;
        float right_after;
        float next_frame;
    };
    // In the first row 90 plus 50 gives 140 at once, and only the next frame cuts it to the
    // maximum of 100.
    const Case cases[] = {
        {"beyond the maximum", true, 90.0f, 50.0f, 140.0f, 100.0f},
        {"within the maximum", true, 40.0f, 25.0f, 65.0f, 65.0f},
        {"pickup already gone", false, 40.0f, 25.0f, 65.0f, 65.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Level level;
        GameManager& gm = *level.gm;
        platform::CharacterHealth& health = *gm.Character_Health;
        health.max_health = 100.0f;
        health.health = c.health_before;
        // Held as a Ref, which reads as empty once the object has been removed; the last check
        // relies on that.
        const engine::Ref<SceneObject> pickup = level.world.object("HealthPickup");
        gm.FindHealth(pickup.get(), c.gain);
        gm.PickUPButton->set_active(true);
        if (!c.pickup_still_there) {
            level.world->remove(pickup.get());
            level.world.step();
            // Set again because a frame has run since the first assignment, and the sum must start
            // from the row's own number.
            health.health = c.health_before;
        }
        // Counted relative to now, since the sound should play only when the pickup is still
        // there.
        const int sounds = gm.PickUpSource->play_count();

        gm.call_method("AddHealth");
        EXPECT_EQ(health.health, c.right_after);
        EXPECT_FALSE(active(gm.PickUPButton));
        EXPECT_EQ(gm.PickUpSource->play_count(), sounds + (c.pickup_still_there ? 1 : 0));
        level.world.step();
        EXPECT_EQ(health.health, c.next_frame);
        EXPECT_FALSE(pickup) << "the pickup is gone";
        EXPECT_TRUE(level.world.error_lines().empty());
    }
}

// [SECTION] Death and revive

TEST(DeathAndRevive, DeathDissolvesTheCreatureAfterTwoSecondsAndFailsTwoSecondsLater) {
    Level level(true);
    GameManager& gm = *level.gm;
    DispersePlayer& driver = *DispersePlayer::instance;
    ASSERT_EQ(driver.fadingMode, FOM::outInstantly);
    auto* dissolve = gm.TpsPlayer->get_component<platform::DissolveEffect>();
    auto* body = gm.TpsPlayer->find_child("Body")->get_component<engine::Renderer>();

    const double died_at = level.world->time().game_time;
    level.kill_creature();
    EXPECT_TRUE(gm.TpsPlayer->get_component<platform::CharacterMotor>()->is_dead());
    // The next two advances bracket the dissolve at 2 s: nothing has happened at 1.9 s, and at 2.1
    // s the body is switched off.
    level.world.advance(1.9);
    EXPECT_FALSE(dissolve->enabled());
    EXPECT_TRUE(body->enabled());
    level.world.advance(0.2);
    EXPECT_TRUE(dissolve->enabled());
    EXPECT_EQ(dissolve->fading_mode, platform::FadingMode::OutInstantly);
    EXPECT_FALSE(body->enabled()) << "vanished";

    level.world.advance(1.8);
    EXPECT_FALSE(active(gm.FailPanel));
    // At 3.9 s the panel is still hidden. Fifteen more frames, a quarter of a second, must be
    // enough to reach the 4 s mark.
    ASSERT_TRUE(level.wait_for_fail_panel(15));
    EXPECT_GE(level.world->time().game_time - died_at, 4.0 - 1e-6);
    // Offered because this level was built with a rewarded ad ready and no revive has been used
    // yet.
    EXPECT_TRUE(active(gm.ReviveButton));
    EXPECT_TRUE(gm.Fail);
    EXPECT_FLOAT_EQ(level.world->time_scale(), 0.001f);
    EXPECT_EQ(driver.fadingMode, FOM::inByCutoff) << "ready for the revive";
}

TEST(DeathAndRevive, ReviveRePointsEverythingThatFollowedTheOldCreature) {
    Level level;
    GameManager& gm = *level.gm;
    // Stands for an object elsewhere in the scene that keeps its own reference to the creature and
    // would be left with an empty one after the revive.
    auto* picker = level.world.object("HealthPickup")->add_component<game::HealthPicker>();
    picker->TpsPlayer = gm.TpsPlayer;
    auto* joystick = level.world.object("Joystick")->add_component<platform::TouchJoystick>();
    const engine::Ref<SceneObject> old_creature = gm.TpsPlayer;
    // Set on the old motor only, so the later check proves that the revive carries the joystick
    // over to the new one.
    old_creature->get_component<platform::CharacterMotor>()->joystick = joystick;
    // The attack control is bound to the creature's own motor.
    auto* attack = level.world.object("AttackButton")->add_component<engine::Button>();
    attack->click_handler.target = old_creature->get_component<platform::CharacterMotor>();
    attack->click_handler.method = "Attack";
    level.world.step();

    level.die_and_revive();
    SceneObject* creature = gm.TpsPlayer.get();
    ASSERT_NE(creature, nullptr);
    EXPECT_FALSE(old_creature) << "removed";
    auto* motor = creature->get_component<platform::CharacterMotor>();
    auto* dissolve = creature->get_component<platform::DissolveEffect>();
    EXPECT_EQ(gm.ThirdPerson_Camera->target.get(), motor);
    EXPECT_EQ(picker->TpsPlayer.get(), creature);
    EXPECT_EQ(gm.PlayerAnimator.get(), creature->get_component<engine::Animator>());
    EXPECT_EQ(gm.Character_Health.get(), creature->get_component<platform::CharacterHealth>());
    EXPECT_EQ(platform::HealthBar::instance(level.world.engine())->target.get(), creature);
    EXPECT_EQ(gm._Disperse->disperseScript.get(), dissolve);
    ASSERT_TRUE(gm.ZavelEffcet);
    EXPECT_EQ(gm.ZavelEffcet->get_component<engine::AudioSource>()->volume, 0.0f)
        << "\"MusicVolume\" reads 0";
    EXPECT_EQ(motor->joystick.get(), joystick);
    EXPECT_EQ(attack->click_handler.target.get(), motor);
    // Pressing goes beyond comparing targets: the trigger has to arrive at the new creature's
    // animator.
    EXPECT_TRUE(attack->press());
    EXPECT_EQ(last_trigger(*gm.PlayerAnimator), "Attack");
    EXPECT_TRUE(active(gm.PlayControl));
    EXPECT_EQ(level.world->time_scale(), 1.0f);
    EXPECT_TRUE(level.world.error_lines().empty());

    // The new creature forms through the appearing mode, which flips back 3 s after the revive.
    EXPECT_TRUE(dissolve->running());
    EXPECT_EQ(dissolve->fading_mode, platform::FadingMode::InByCutoff);
    auto* body = creature->find_child("Body")->get_component<engine::Renderer>();
    // The creature appeared only about 0.05 s ago, so most of the appearing is still ahead. After
    // another 1.1 s the value must be 0.
    EXPECT_GT(body->dissolve, 0.5f) << "still mostly cut away";
    level.world.advance(1.1);
    EXPECT_TRUE(body->enabled());
    EXPECT_EQ(body->dissolve, 0.0f);
    // Counted from the revive, 1.05, 1.1 and 1.8 s make 2.95 s, just before the mode flips at 3 s.
    // The last 0.1 s crosses it.
    level.world.advance(1.8);
    EXPECT_EQ(DispersePlayer::instance->fadingMode, FOM::inByCutoff);
    level.world.advance(0.1);
    EXPECT_EQ(DispersePlayer::instance->fadingMode, FOM::outInstantly);
}

TEST(DeathAndRevive, ReviveBringsTheMusicBackOnlyWhenItIsOn) {
    const std::pair<int, float> cases[] = {{0, 1.0f}, {1, 0.0f}};
    for (const auto& [music, volume] : cases) {
        SCOPED_TRACE("Music " + std::to_string(music));
        Level level(false, music);
        level.die_and_revive();
        EXPECT_EQ(level.gm->MusicAudio->volume, volume);
    }
}

TEST(DeathAndRevive, ASecondDeathDissolvesTheNewCreatureAndOffersNoRevive) {
    Level level(true);
    GameManager& gm = *level.gm;
    level.die_and_revive();
    // About 4 s after the revive in all. Dying before the 3 s flip would find the mode still set
    // to appearing.
    level.world.advance(3.0); // past the flip back to the vanishing mode
    auto* body = gm.TpsPlayer->find_child("Body")->get_component<engine::Renderer>();
    ASSERT_TRUE(body->enabled());
    // With an ad confirmed ready, the missing revive button below can only be due to the revive
    // already used.
    ASSERT_TRUE(level.ads->IsRewardedAd());

    level.kill_creature();
    level.world.advance(2.1);
    EXPECT_FALSE(body->enabled()) << "the new creature dissolves too";
    ASSERT_TRUE(level.wait_for_fail_panel());
    EXPECT_FALSE(active(gm.ReviveButton));
    // The mode is switched to appearing even though no revive is offered this time.
    EXPECT_EQ(DispersePlayer::instance->fadingMode, FOM::inByCutoff);
}

// A late callback or a second network hands the same reward over twice (before or after the revive ran):
// one creature comes back, and the next death still dissolves it.
TEST(DeathAndRevive, ASecondRewardInTheSameFailStateIsIgnoredWithAWarning) {
    // With a gap of 0 the second reward comes while the new creature is still pending; with 1.5 s
    // it comes after the creature has appeared.
    for (const double gap : {0.0, 1.5}) {
        SCOPED_TRACE("second reward after " + std::to_string(gap) + " s");
        Level level(true);
        GameManager& gm = *level.gm;
        level.kill_creature();
        ASSERT_TRUE(level.wait_for_fail_panel());
        gm.GameRevive();
        // Normal speed has to be back before the gap, because the revive's delay runs on scaled
        // time.
        level.world->set_time_scale(1.0f);
        level.world.advance(gap);
        gm.GameRevive();
        EXPECT_EQ(
            level.world.count_logged(gm.describe() + ": a second revive in the same fail state is ignored"),
            1);
        // Long enough for the one-second delay and the flip at 3 s, even counted from the second
        // call, so an extra creature would have turned up by now.
        level.world.advance(4.5);
        EXPECT_EQ(level.world->find_with_tag("Player").size(), 1u);
        EXPECT_EQ(DispersePlayer::instance->fadingMode, FOM::outInstantly) << "ready for the next death";
        auto* body = gm.TpsPlayer->find_child("Body")->get_component<engine::Renderer>();
        ASSERT_TRUE(body->enabled());
        level.kill_creature();
        level.world.advance(2.1);
        EXPECT_FALSE(body->enabled()) << "the next death dissolves the creature";
    }
}

TEST(DeathAndRevive, TheReviveTemplateOfTheAssetsFormsACreatureWhoseMarkerTheNextStompFinds) {
    Level level;
    GameManager& gm = *level.gm;
    auto& files = level.world->system<engine::SceneFiles>();
    files.set_asset_root(BB_ASSETS_DIR);
    std::string error;
    // Replaces the revive template the session came with, and has to happen before the death,
    // because the revive builds the new creature from it.
    gm.RevivePlayer = files.find_template("RevivePlayer", error);
    ASSERT_TRUE(gm.RevivePlayer) << error;
    const engine::Ref<SceneObject> old_marker = level.add_marker(gm.TpsPlayer.get(), {0.0f, 0.0f, 3.0f});
    engine::Button* button = level.power_button("PlayStompEffcet");

    // This first stomp makes the session hold the old marker. The second one after the revive then
    // shows that the marker is looked up again and not reused.
    SceneObject* copy = level.stomp_and_wait(*button);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(same_pose(*copy, *old_marker));
    // The button must be pressable again before the death, or the later stomp could not be
    // triggered.
    level.frames_until_interactable(*button);
    ASSERT_TRUE(button->interactable);

    level.die_and_revive();
    SceneObject* creature = gm.TpsPlayer.get();
    ASSERT_NE(creature, nullptr);
    EXPECT_EQ(creature->tag(), "Player");
    EXPECT_NE(creature->get_component<platform::CharacterMotor>(), nullptr);
    EXPECT_NE(creature->get_component<engine::Animator>(), nullptr);
    EXPECT_NE(creature->get_component<platform::CharacterHealth>(), nullptr);
    EXPECT_NE(creature->get_component<platform::DissolveEffect>(), nullptr);
    ASSERT_TRUE(gm.ZavelEffcet);
    EXPECT_EQ(gm.ZavelEffcet->parent(), creature);
    EXPECT_FALSE(gm.ZavelEffcet->active_self());
    EXPECT_FALSE(old_marker) << "went with the old creature";

    SceneObject* new_marker = nullptr;
    // Searches the direct children only, so the template has to carry its marker right under the
    // creature's root.
    for (size_t i = 0; i < creature->child_count(); ++i) {
        if (creature->child(i)->compare_tag("position")) {
            new_marker = creature->child(i);
        }
    }
    ASSERT_NE(new_marker, nullptr);
    copy = level.stomp_and_wait(*button);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(gm.EffectSpwnPostion.get(), new_marker);
    EXPECT_TRUE(same_pose(*copy, *new_marker));

    // The burst power shows the new creature's own effect.
    ASSERT_TRUE(level.power_button("PlayZavelEffcet")->press());
    EXPECT_TRUE(gm.ZavelEffcet->active_in_scene());
    EXPECT_TRUE(level.world.error_lines().empty());
}

TEST(ReviveAds, ClicksAndAsksForTheRevivalAd) {
    Level level(true);
    GameManager& gm = *level.gm;
    // Entering gameplay may already have played sounds, so the click is measured as a difference.
    const int clicks = gm.SoundAudio->play_count();
    gm.call_method("ReviveAds");
    EXPECT_EQ(gm.SoundAudio->play_count(), clicks + 1);
    // The spelling matters: reward types are matched exactly, and only this lower-case form leads
    // to a revive.
    EXPECT_EQ(game::AdsManager::rewardType, "revive");
    EXPECT_EQ(game::AdsManager::reward, 0);
}

TEST(ReviveAds, WithoutAnAdManagerOnlyClicks) {
    // Built without Level, as nothing beyond a plain session is needed and no ad manager is added.
    TestWorld world;
    register_scenes(world);
    GameManager& gm = enter_gameplay(world);
    const int clicks = gm.SoundAudio->play_count();
    gm.ReviveAds();
    EXPECT_EQ(gm.SoundAudio->play_count(), clicks + 1);
    EXPECT_TRUE(world.error_lines().empty());
}

} // namespace
