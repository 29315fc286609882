// Dissolve runs: when each target starts by delay and interval, what each mode group does to it, and
// what disabling, particles and sound do.
#include "platform/dissolve/dissolve_effect.h"

#include "engine/components/components.h"
#include "test_world.h"

#include <gtest/gtest.h>

using engine::Renderer;
using engine::SceneObject;
using platform::DissolveEffect;
using platform::FadingMode;
using testing_support::TestWorld;

namespace {

const engine::Color kOriginal{0.2f, 0.4f, 0.6f, 1.0f};

// Two targets; target k starts at 0.5 + 3k seconds after enabling, so their runs do not overlap; fades
// take 1 s, out-in runs 2 s.
class DissolveRun : public ::testing::Test {
protected:
    // The effect is configured while disabled, so that no run begins during setup; a test starts
    // one through start(). Targets and renderers are filled in the same order, so index k means
    // the same part in both lists.
    void SetUp() override {
        SceneObject* holder = world.object("Creature");
        effect = holder->add_component<DissolveEffect>();
        effect->set_enabled(false);
        effect->fading_delay = 0.5f;
        effect->execution_interval = 3.0f;
        effect->fading_duration = 1.0f;
        effect->out_in_duration = 2.0f;
        for (int k = 0; k < 2; ++k) {
            SceneObject* part = world.object("Part" + std::to_string(k), holder);
            auto* r = part->add_component<Renderer>();
            r->color = kOriginal;
            renderers.push_back(r);
            effect->targets.emplace_back(part);
        }
        // This frame passes with the effect disabled, so a test starts from parts that exist and
        // still have their original look.
        world.step();
    }

    // Enables the effect and remembers when, so probes can name times within the run.
    void start(FadingMode mode, bool targets_visible) {
        effect->fading_mode = mode;
        effect->set_targets_visible(targets_visible);
        effect->set_enabled(true);
        started_at = world->time().game_time;
    }
    // Turns a time within the run into the amount still to advance, so calls do not add up:
    // run_until(0.4) and then run_until(0.52) advance 0.4 s and then 0.12 s. Times must be given
    // in rising order, because the clock only moves forward.
    void run_until(double run_seconds) { world.advance(started_at + run_seconds - world->time().game_time); }

    // The look differs from the one the target had before the run.
    static bool altered(const Renderer& r) {
        // One difference is enough, since a fade may touch the colour, the cut-off or the material
        // alone. SetUp sets no material, so this relies on "standard" being the one a new renderer
        // has. Whether the renderer is switched on is not part of the look and is checked
        // separately.
        return r.color != kOriginal || r.dissolve != 0.0f || r.material != "standard";
    }

    TestWorld world;
    DissolveEffect* effect = nullptr;
    std::vector<Renderer*> renderers;
    double started_at = 0.0;
};

// One expected state at one moment. Probes in a list must be in rising time order, because the
// test walks the clock from one to the next.
struct Probe {
    double after_start; // seconds after the target's own start
    bool drawn;         // renderer switched on
    bool altered;       // mid-fade look (substitute material, thinned colour or cut-off)
};

// A mode with the visibility its targets are given before the run and the states expected after
// each target's start. The same probes are applied to both targets.
struct ModeCase {
    FadingMode mode;
    bool visible_before;
    std::vector<Probe> probes;
};

// GoogleTest finds this by argument-dependent lookup and uses it in failure messages in place of a
// dump of the struct's bytes.
void PrintTo(const ModeCase& c, std::ostream* os) {
    *os << "mode " << static_cast<int>(c.mode);
}

class DissolveModes : public DissolveRun, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(DissolveModes, EachTargetFollowsItsModeFromItsOwnStart) {
    const ModeCase& c = GetParam();
    start(c.mode, c.visible_before);
    // The clock never has to go back between targets: the latest probe of target 0 is at 0.5 +
    // 2.05 = 2.55 s, and the first check of target 1 is at 3.5 - 0.1 = 3.4 s.
    for (size_t k = 0; k < renderers.size(); ++k) {
        const double own_start = effect->target_start(k);
        ASSERT_DOUBLE_EQ(own_start, 0.5 + 3.0 * static_cast<double>(k));
        // Just before its own start a target must still be as it was set up, even though the run
        // is already under way. For target 1 this also shows that the run of target 0 did not
        // touch it.
        run_until(own_start - 0.1);
        EXPECT_EQ(renderers[k]->enabled(), c.visible_before) << "target " << k << " changed before its start";
        EXPECT_FALSE(altered(*renderers[k])) << "target " << k;
        for (const Probe& p : c.probes) {
            run_until(own_start + p.after_start);
            EXPECT_EQ(renderers[k]->enabled(), p.drawn) << "target " << k << " at +" << p.after_start;
            EXPECT_EQ(altered(*renderers[k]), p.altered) << "target " << k << " at +" << p.after_start;
        }
    }
    // The last target starts at 3.5 s and the longest mode takes 2 s, so the work ends by 5.5 s
    // and the effect must have stopped by itself.
    run_until(7.0);
    EXPECT_FALSE(effect->running());
}

// The second probe lies beyond the 1 s fade time, to show that nothing switches the target on
// again.
const std::vector<Probe> kVanishAtOnce{{0.02, false, false}, {1.5, false, false}};
// Once the fade is over the renderer is off and its look is back to the original, so a target
// switched on later is not left half dissolved.
const std::vector<Probe> kFadeOut{{0.5, true, true}, {1.05, false, false}};
const std::vector<Probe> kAppearAtOnce{{0.02, true, false}, {1.5, true, false}};
// The renderer must be on from the start of the fade but already altered; a target that showed its
// full look for a moment first would fail the 0.02 s probe.
const std::vector<Probe> kFadeIn{{0.02, true, true}, {0.5, true, true}, {1.05, true, false}};
// The target stays hidden for the whole 2 s of out_in_duration, so it is still off at 1.9 s and
// back at 2.05 s.
const std::vector<Probe> kGoneThenBack{{0.02, false, false}, {1.9, false, false}, {2.05, true, false}};
// The probes at 0.5 s and 1.5 s lie on either side of the middle of the 2 s run. The renderer
// stays on at both, unlike in the instant out-in mode.
const std::vector<Probe> kFadeOutThenIn{{0.5, true, true}, {1.5, true, true}, {2.05, true, false}};

// Fade-in modes begin with hidden targets and the others with visible ones, so that each mode has
// a change to make. None is probed past the longest duration to show that it leaves the target
// alone.
INSTANTIATE_TEST_SUITE_P(
    AllThirteen, DissolveModes,
    ::testing::Values(ModeCase{FadingMode::None, true, {{0.02, true, false}, {2.05, true, false}}},
                      ModeCase{FadingMode::OutInstantly, true, kVanishAtOnce},
                      ModeCase{FadingMode::OutByTransparencyTintColor, true, kFadeOut},
                      ModeCase{FadingMode::OutByTransparencyColor, true, kFadeOut},
                      ModeCase{FadingMode::OutByCutoff, true, kFadeOut},
                      ModeCase{FadingMode::InInstantly, false, kAppearAtOnce},
                      ModeCase{FadingMode::InByTransparencyTintColor, false, kFadeIn},
                      ModeCase{FadingMode::InByTransparencyColor, false, kFadeIn},
                      ModeCase{FadingMode::InByCutoff, false, kFadeIn},
                      ModeCase{FadingMode::OutInInstantly, true, kGoneThenBack},
                      ModeCase{FadingMode::OutInByTransparencyTintColor, true, kFadeOutThenIn},
                      ModeCase{FadingMode::OutInByTransparencyColor, true, kFadeOutThenIn},
                      ModeCase{FadingMode::OutInByCutoff, true, kFadeOutThenIn}),
    [](const ::testing::TestParamInfo<ModeCase>& info) {
        // GoogleTest needs test names that are unique and made of letters, digits or underscores.
        // The enum's number gives that as long as each mode is listed once.
        return "Mode" + std::to_string(static_cast<int>(info.param.mode));
    });

TEST_F(DissolveRun, CutOffFadeUsesTheSubstituteMaterialAndRisesSteadily) {
    effect->set_substitute_material(0, "glow");
    start(FadingMode::OutByCutoff, true);
    run_until(0.5 + 0.25);
    // Copied now because the renderer's own value will have moved on by the second probe. With a 1
    // s fade the cut-off should equal the seconds since the start, so 0.25 here and 0.75 later;
    // the tolerance of 0.05 leaves room for frame steps.
    const float quarter = renderers[0]->dissolve;
    EXPECT_EQ(renderers[0]->material, "glow");
    run_until(0.5 + 0.75);
    EXPECT_NEAR(quarter, 0.25f, 0.05f);
    EXPECT_NEAR(renderers[0]->dissolve, 0.75f, 0.05f);
    EXPECT_EQ(renderers[0]->color, kOriginal) << "a cut-off fade leaves the colour alone";
}

TEST_F(DissolveRun, DisablingStopsTheRunAndPutsTheLookBack) {
    start(FadingMode::OutByCutoff, true);
    // Target 0 is half-way through its fade here, while target 1 is not due until 3.5 s.
    run_until(1.0);
    ASSERT_TRUE(altered(*renderers[0]));
    effect->set_enabled(false);
    EXPECT_FALSE(effect->running());
    EXPECT_FALSE(altered(*renderers[0]));
    EXPECT_TRUE(renderers[0]->enabled());
    // Brings the clock to 4 s after the old start, well past the 1.5 s at which target 0 would
    // have been switched off.
    world.advance(3.0);
    EXPECT_TRUE(renderers[0]->enabled()) << "a stopped run must not finish its fades later";
    EXPECT_TRUE(renderers[1]->enabled());

    // Enabling again is a new run, timed from the new start.
    start(FadingMode::OutInstantly, true);
    // The new run has its own 0.5 s delay, so nothing may happen at 0.4 s. Timing kept from the
    // first run would make target 0 overdue already.
    run_until(0.4);
    EXPECT_TRUE(renderers[0]->enabled());
    run_until(0.52);
    EXPECT_FALSE(renderers[0]->enabled());
    EXPECT_TRUE(renderers[1]->enabled());
}

TEST_F(DissolveRun, ATargetDueAtOnceChangesWhenEnabled) {
    effect->fading_delay = 0.0f;
    start(FadingMode::OutInstantly, true);
    // No frame runs between start() and this check, so enabling the effect must itself handle
    // targets that are already due. Target 1 is due 3 s later and stays on.
    EXPECT_FALSE(renderers[0]->enabled());
    EXPECT_TRUE(renderers[1]->enabled());
}

TEST_F(DissolveRun, EachTargetThrowsScaledParticlesInItsColourAndTheClipPlaysOnce) {
    SceneObject* sparks = world.object("Sparks");
    auto* model = sparks->add_component<engine::ParticleSystem>();
    model->burst = 10;
    // The template is inactive, yet the copies made from it are expected to be playing.
    sparks->set_active(false);
    auto* source = effect->object()->add_component<engine::AudioSource>();
    effect->particle_template = model;
    effect->particle_multiplier = 2.5f;
    effect->audio_clip = "explosion";
    // With this interval the targets start at 0.5 s and 1.5 s, so both have begun when the copies
    // are counted at 1.6 s.
    effect->execution_interval = 1.0f;
    // Moves the second part away from the first, so that the position check can tell which copy
    // belongs to which target.
    renderers[1]->object()->set_local_position({3.0f, 0.0f, 0.0f});

    start(FadingMode::OutByTransparencyColor, true);
    run_until(1.6);

    std::vector<engine::ParticleSystem*> copies;
    for (const auto& root : world->roots()) {
        // Copies carry the template's name and sit at the root of the scene, so the template
        // itself has to be left out. The checks below rely on the roots being in the order the
        // copies were made.
        if (root.get() != sparks && root->name() == "Sparks") {
            copies.push_back(root->get_component<engine::ParticleSystem>());
        }
    }
    ASSERT_EQ(copies.size(), 2u);
    for (size_t k = 0; k < copies.size(); ++k) {
        // The template's burst of 10 times the multiplier of 2.5.
        EXPECT_EQ(copies[k]->burst, 25);
        EXPECT_TRUE(copies[k]->is_playing());
        EXPECT_EQ(copies[k]->start_color, (engine::Color{kOriginal.r, kOriginal.g, kOriginal.b, 1.0f}));
        EXPECT_EQ(copies[k]->object()->position(), renderers[k]->object()->position());
    }
    const auto starts = source->take_starts();
    // Two targets have started by now, but the clip belongs to the run and not to each target.
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].clip, "explosion");
}

} // namespace
