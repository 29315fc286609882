// The dissolve driver: settings copied onto the effect, targets prepared per mode, restarts, the mode flip
// and the one-shot Go request.
#include "game/cutscene/disperse_player.h"
#include "test_world.h"

#include "engine/components/components.h"
#include "engine/scene_io/scene_io.h"

#include <gtest/gtest.h>

#include <string>

using engine::SceneObject;
using game::DispersePlayer;
using platform::DissolveEffect;
using platform::FadingMode;
using testing_support::TestWorld;
using FOM = DispersePlayer::FOM;

namespace {

class DispersePlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        SceneObject* creature = world.object("Creature");
        creature->add_component<engine::AudioSource>();
        effect = creature->add_component<DissolveEffect>();
        for (const char* part : {"Body", "Head"}) {
            SceneObject* obj = world.object(part, creature);
            renderers.push_back(obj->add_component<engine::Renderer>());
            effect->targets.emplace_back(obj);
        }
        SceneObject* particles = world.object("DisperseParticles");
        particles->add_component<engine::ParticleSystem>()->play_on_enable = false;

        driver = world.object("Disperse")->add_component<DispersePlayer>();
        driver->disperseScript = effect;
        driver->effects = particles;
        // A delay, so the look the driver prepared is still there after PlayAction returns.
        driver->fadingDelay = 0.5f;
        driver->fadingDuration = 1.0f;
        driver->outInDuration = 2.0f;
        driver->audioClip = "disperse";
    }

    bool all_visible(bool on) const {
        for (auto* r : renderers) {
            if (r->enabled() != on) {
                return false;
            }
        }
        return true;
    }
    int runs() const { return effect->get_component<engine::AudioSource>()->play_count(); }

    TestWorld world;
    DissolveEffect* effect = nullptr;
    std::vector<engine::Renderer*> renderers;
    DispersePlayer* driver = nullptr;
};

TEST_F(DispersePlayerTest, PlayActionCopiesEverySettingOntoTheEffect) {
    driver->executionInterval = 0.25f;
    driver->maxPartilceMultiplier = 3.5f;
    driver->fadingMode = FOM::outByTransparencyColor;
    driver->fadingDelay = 0.75f;
    driver->fadingDuration = 1.5f;
    driver->outInDuration = 4.0f;
    driver->materialSubstitute = "glow";
    effect->substitute_materials = {"standard", "spare"};

    driver->PlayAction();

    EXPECT_EQ(effect->particle_template.get(),
              world->find("DisperseParticles")->get_component<engine::ParticleSystem>());
    EXPECT_EQ(effect->particle_multiplier, 3.5f);
    EXPECT_EQ(effect->fading_mode, FadingMode::OutByTransparencyColor);
    EXPECT_EQ(effect->substitute_materials, (std::vector<std::string>{"glow", "spare"}));
    EXPECT_EQ(effect->execution_interval, 0.25f);
    EXPECT_EQ(effect->fading_delay, 0.75f);
    EXPECT_EQ(effect->fading_duration, 1.5f);
    EXPECT_EQ(effect->out_in_duration, 4.0f);
    EXPECT_EQ(effect->audio_clip, "disperse");
    EXPECT_TRUE(effect->enabled());
    EXPECT_TRUE(effect->running());
    EXPECT_EQ(runs(), 1);
}

TEST_F(DispersePlayerTest, AnEmptySubstituteMaterialLeavesTheEffectsOwn) {
    effect->substitute_materials = {"standard", "spare"};
    driver->materialSubstitute.clear();
    driver->PlayAction();
    EXPECT_EQ(effect->substitute_materials, (std::vector<std::string>{"standard", "spare"}));
}

// Each mode: the targets as the run starts, the effect's mode, and the targets once the run is over.
TEST_F(DispersePlayerTest, TargetsArePreparedForEachModeAndTheRunStartsWithIt) {
    struct Case {
        int mode;
        bool visible_at_start;
        bool visible_after;
    };
    const Case cases[] = {
        {0, true, true},  {1, true, false}, {2, true, false}, {3, true, false}, {4, true, false},
        {5, false, true}, {6, false, true}, {7, false, true}, {8, false, true}, {9, true, true},
        {10, true, true}, {11, true, true}, {12, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode));
        // Start from the opposite look, so the driver has to switch every renderer.
        effect->set_targets_visible(!c.visible_at_start);
        driver->fadingMode = static_cast<FOM>(c.mode);
        driver->PlayAction();
        EXPECT_EQ(static_cast<int>(effect->fading_mode), c.mode);
        EXPECT_TRUE(effect->is_active_and_enabled());
        EXPECT_TRUE(all_visible(c.visible_at_start));
        world.advance(0.5 + 2.0 + 0.1);
        EXPECT_TRUE(all_visible(c.visible_after));
    }
}

TEST_F(DispersePlayerTest, AValueThatIsNoModeKeepsTheEffectsModeAndShowsTheTargets) {
    effect->fading_mode = FadingMode::OutByCutoff;
    effect->set_targets_visible(false);
    driver->fadingMode = static_cast<FOM>(13);
    driver->PlayAction();
    EXPECT_EQ(effect->fading_mode, FadingMode::OutByCutoff);
    EXPECT_TRUE(all_visible(true));
    EXPECT_TRUE(effect->running());
}

TEST_F(DispersePlayerTest, ASecondPlayActionCutsTheFirstRunOffAndStartsAnew) {
    driver->fadingMode = FOM::outByCutoff;
    driver->PlayAction();
    world.advance(0.8);
    ASSERT_GT(renderers[0]->dissolve, 0.1f) << "the first run is fading the body";

    driver->PlayAction();
    EXPECT_EQ(runs(), 2);
    EXPECT_EQ(effect->run_time(), 0.0);
    EXPECT_EQ(renderers[0]->dissolve, 0.0f) << "the cut-off run put the look back";
    // Where the first run would be well into its fade, the new one has not started fading.
    world.advance(0.4);
    EXPECT_EQ(renderers[0]->dissolve, 0.0f);
    EXPECT_TRUE(all_visible(true));
    world.advance(1.2);
    EXPECT_TRUE(all_visible(false));
}

TEST_F(DispersePlayerTest, ChangeModeTurnsOutInstantlyIntoInByCutoffAndAnythingElseIntoOutInstantly) {
    const std::pair<FOM, FOM> cases[] = {
        {FOM::outInstantly, FOM::inByCutoff},    {FOM::inByCutoff, FOM::outInstantly},
        {FOM::inInstantly, FOM::outInstantly},   {FOM::none, FOM::outInstantly},
        {FOM::outInByCutoff, FOM::outInstantly}, {FOM::outByCutoff, FOM::outInstantly},
    };
    for (const auto& [before, after] : cases) {
        SCOPED_TRACE(static_cast<int>(before));
        driver->fadingMode = before;
        driver->ChangeMode();
        EXPECT_EQ(driver->fadingMode, after);
    }
}

TEST_F(DispersePlayerTest, GoRunsTheEffectOnceOnTheFirstFrameThenFlipsTheModeTwoSecondsLater) {
    driver->fadingMode = FOM::outInstantly;
    driver->Go = true;
    EXPECT_EQ(runs(), 0);

    world.step();
    EXPECT_EQ(DispersePlayer::instance.get(), driver);
    EXPECT_FALSE(driver->Go);
    EXPECT_EQ(runs(), 1);
    EXPECT_EQ(effect->fading_mode, FadingMode::OutInstantly);
    EXPECT_TRUE(driver->is_invoking("ChangeMode"));

    world.advance(1.9);
    EXPECT_EQ(driver->fadingMode, FOM::outInstantly);
    world.advance(0.2);
    EXPECT_EQ(driver->fadingMode, FOM::inByCutoff);
    world.advance(5.0);
    EXPECT_EQ(driver->fadingMode, FOM::inByCutoff) << "one flip only";
    EXPECT_EQ(runs(), 1);
    EXPECT_TRUE(world.error_lines().empty());
}

TEST_F(DispersePlayerTest, WithoutAParticleObjectTheRunFadesWithoutParticlesAndSaysSo) {
    driver->effects = nullptr;
    driver->fadingMode = FOM::outInstantly;
    driver->PlayAction();
    EXPECT_TRUE(world.logged_containing("effects carries no ParticleSystem"));
    EXPECT_EQ(effect->particle_template.get(), nullptr);
    world.advance(0.6);
    EXPECT_TRUE(all_visible(false));
}

TEST_F(DispersePlayerTest, PlayActionWithoutAnEffectIsALoggedErrorNotACrash) {
    driver->disperseScript = nullptr;
    driver->PlayAction();
    EXPECT_TRUE(world.logged_containing("disperseScript"));
    EXPECT_FALSE(world.error_lines().empty());
}

TEST(DispersePlayerFile, ModesAreWrittenByNameAndTheDriverRunsWhatTheFileSays) {
    TestWorld world;
    constexpr const char* kScene = R"({"objects": [
      {"name": "Creature", "id": "creature", "components": [
          {"type": "DissolveEffect", "enabled": false, "fields": {"targets": [{"ref": "body"}]}}],
       "children": [{"name": "Body", "id": "body", "components": [{"type": "Renderer"}]}]},
      {"name": "Particles", "id": "particles", "components": [{"type": "ParticleSystem"}]},
      {"name": "Disperse", "components": [{"type": "DispersePlayer", "fields": {
          "disperseScript": {"ref": "creature"}, "effects": {"ref": "particles"},
          "fadingMode": "inByCutoff", "fadingDelay": 1.0, "materialSubstitute": "glow", "Go": true}}]}
    ]})";
    std::string error;
    ASSERT_TRUE(world->system<engine::SceneFiles>().load_scene_text(kScene, "Disperse.json", error)) << error;
    auto* driver = world->find("Disperse")->get_component<DispersePlayer>();
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(driver->fadingMode, FOM::inByCutoff);

    world.step();
    auto* body = world->find("Creature/Body")->get_component<engine::Renderer>();
    EXPECT_FALSE(body->enabled()) << "hidden so that it can appear";
    EXPECT_EQ(world->find("Creature")->get_component<DissolveEffect>()->substitute_materials[0], "glow");
    world.advance(2.1);
    EXPECT_TRUE(body->enabled());
    EXPECT_EQ(driver->fadingMode, FOM::outInstantly);
}

} // namespace
