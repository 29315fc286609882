// Routing of watched rewarded ads: the revive, the known types' log line and the return to normal speed.
#include "game/profile/constants.h"
#include "session_fixture.h"

#include "engine/core/engine.h"
#include "platform/map_overlay/map_overlay.h"

#include <gtest/gtest.h>

using engine::SceneObject;
using game::Constants;
using game::GameManager;
using testing_support::TestWorld;

namespace {

// Calls Constants::RewardedAd as if an ad had just been watched and checks what reaches the
// session. failed_session enters gameplay, fails it so that the fail panel is up and time is
// slowed, and then clears the log, so later log checks see the routing's own lines. Only the exact
// type "revive" goes on to the GameManager, which queues GameReviveFunctionality. Every type used
// here, known or not, brings the time scale back to 1.
class RewardRouting : public ::testing::Test {
protected:
    GameManager& failed_session() {
        session_tests::register_scenes(world);
        GameManager& gm = session_tests::enter_gameplay(world);
        gm.GameFail();
        world.clear_log();
        return gm;
    }
    TestWorld world;
};

TEST_F(RewardRouting, ReviveClosesTheFailPanelAtOnceAndReCreatesTheCreatureASecondLater) {
    GameManager& gm = failed_session();
    // This raw pointer is only compared after the revive, not dereferenced, because the object
    // goes away. The position is copied now for the same reason.
    SceneObject* old_creature = gm.TpsPlayer.get();
    const engine::Vec3 old_position = old_creature->position();
    ASSERT_TRUE(gm.FailPanel->active_self());

    Constants::RewardedAd("revive", 0);
    EXPECT_FALSE(gm.FailPanel->active_self());
    EXPECT_EQ(world->time_scale(), 1.0f);
    EXPECT_TRUE(world.logged("Video Completerevive"));
    EXPECT_TRUE(gm.is_invoking("GameReviveFunctionality"));

    // The two advances bracket the one-second delay: at 0.9 s the old creature is still current,
    // at 1.1 s it has been replaced.
    world.advance(0.9);
    EXPECT_EQ(gm.TpsPlayer.get(), old_creature);
    world.advance(0.2);
    SceneObject* creature = gm.TpsPlayer.get();
    ASSERT_NE(creature, nullptr);
    EXPECT_NE(creature, old_creature);
    EXPECT_EQ(creature->tag(), "Player");
    EXPECT_EQ(creature->position(), old_position + engine::Vec3(0.0f, 2.0f, 0.0f));
    EXPECT_EQ(gm.PlayerAnimator.get(), creature->get_component<engine::Animator>());
    ASSERT_TRUE(gm.ZavelEffcet);
    EXPECT_EQ(gm.ZavelEffcet->parent(), creature) << "the new creature's effect, switched off";
    EXPECT_FALSE(gm.ZavelEffcet->active_self());
    EXPECT_TRUE(gm.PlayControl->active_self());
    EXPECT_EQ(gm.MapOverlay->get_component<platform::MapOverlay>()->player.get(), creature);
    EXPECT_TRUE(world.error_lines().empty());
    world.step();
    EXPECT_EQ(world->find_with_tag("Player"), std::vector<SceneObject*>{creature}) << "the old one is gone";
}

TEST_F(RewardRouting, OtherRewardTypesOnlyLogAndRestoreSpeed) {
    struct Case {
        const char* type;
        int amount;
        bool logged;
    };
    // Type names match exactly, so "Revive", "cash" and "revive " with a trailing space are
    // unknown and leave no log line.
    const Case cases[] = {
        {"Cash", 50, true},
        {"Double", 0, true},
        {"Ammo", 0, true},
        {"PrimaryOne", 0, true},
        {"SecondaryOne", 0, true},
        {"PrimaryTwo", 0, true},
        {"SecondaryTwo", 0, true},
        {"Continue", 0, true},
        {"Revive", 0, false},
        {"cash", 50, false},
        {"", 0, false},
        {"revive ", 0, false},
    };
    GameManager& gm = failed_session();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Slowed again for each row, otherwise the speed restored by the previous row would
        // satisfy the check.
        world->set_time_scale(0.001f);
        world.clear_log();
        Constants::RewardedAd(c.type, c.amount);
        EXPECT_EQ(world->time_scale(), 1.0f);
        EXPECT_EQ(world.log_lines(), c.logged
                                         ? std::vector<std::string>{std::string("Video Complete") + c.type}
                                         : std::vector<std::string>{});
        EXPECT_TRUE(gm.FailPanel->active_self());
        EXPECT_FALSE(gm.is_invoking("GameReviveFunctionality"));
    }
}

TEST_F(RewardRouting, ReviveOutsideASessionLogsAndRestoresSpeed) {
    world->set_time_scale(0.001f);
    // No scene has been entered, so there is no GameManager to forward the revive to.
    ASSERT_EQ(GameManager::instance.get(), nullptr);
    Constants::RewardedAd("revive", 0);
    EXPECT_EQ(world->time_scale(), 1.0f);
    EXPECT_EQ(world.log_lines(), std::vector<std::string>{"Video Completerevive"});
}

} // namespace
