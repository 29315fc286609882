// The cutscene director and the animation-driven hand-over: the intro's moments and log lines, the
// completion sequence, music, the creature found by tag, the isTovWork variant and scene files.
#include "game/ads/ads_manager.h"
#include "game/cutscene/end_start_cutscene.h"
#include "game/cutscene/start_cutscene.h"
#include "game/session/game_manager.h"
#include "test_world.h"

#include "engine/components/components.h"
#include "engine/scene_io/scene_io.h"
#include "platform/dissolve/dissolve_effect.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using engine::SceneObject;
using game::EndStartCutscene;
using game::GameManager;
using game::StartCutscene;
using platform::DissolveEffect;
using platform::FadingMode;
using testing_support::TestWorld;
using FOM = StartCutscene::FOM;

namespace {

// 1/64 s frames add up exactly, so waits of whole and half seconds end on their own frame.
constexpr float kFps = 64.0f;
// Length of one step at kFps, and the tolerance in every timing check, so a moment may land one
// frame early or late but no more.
constexpr double kFrame = 1.0 / 64.0;

// What a test varies about the level. The scene builder works on a copy taken when enter() is
// called, so later changes to the test's own LevelSetup have no effect.
struct LevelSetup {
    // The one adjustable wait of the intro. The others add up to 0.5 + 10 + 1 + 0.2 s, so the
    // default of 3 ends the intro at 14.7 s and a value of 2 at 13.7 s.
    float start_time = 3.0f;
    // Goes to both directors, since add_director sets it on the intro and the final cutscene
    // alike.
    bool tov_work = false;
    // Left empty, the director finds the creature by its tag.
    bool player_field_set = true;
    // The session switches the intro on at its creation; off, the intro director never runs.
    bool intro = true;
    // All three bases already destroyed, so the session's completion check starts the final cutscene.
    bool bases_destroyed = false;
    // An animation-driven cutscene with EndStartCutscene, active from the start.
    bool end_cutscene = false;
};

// What the built "Gameplay" scene is made of.
struct Level {
    SceneObject* player = nullptr;
    SceneObject* camera = nullptr;
    SceneObject* controls = nullptr;
    SceneObject* fade = nullptr;
    SceneObject* complete_panel = nullptr;
    SceneObject* base_tree = nullptr;
    // The same three objects are given to both directors and to the session.
    std::vector<SceneObject*> indicators;
    // Root of both directors.
    SceneObject* cutscenes = nullptr;
    GameManager* session = nullptr;
    // The directors are held as Refs because tests ask about them after the intro may have removed
    // its own object; `!level.intro` is how that removal is observed.
    engine::Ref<StartCutscene> intro;
    engine::Ref<StartCutscene> final;
    engine::Ref<EndStartCutscene> end;
    // The intro's dissolve effect, on the hidden Zavel head.
    // A Ref: without the variant the head goes with the director's object at the end of the intro.
    engine::Ref<DissolveEffect> head;
    // The final cutscene's dissolve effect, on the tree it makes appear.
    DissolveEffect* heal = nullptr;
    // Renderer of the mesh below the dissolve effect. The completion test reads its enabled flag
    // to see that the targets are hidden while a run is going.
    engine::Renderer* heal_target = nullptr;
    engine::ParticleSystem* heal_particles = nullptr;
    // The final cutscene's scenery, in the order the completion sequence shows it.
    SceneObject* wave = nullptr;
    SceneObject* grass = nullptr;
    SceneObject* fireflies = nullptr;
    SceneObject* tree = nullptr;
    SceneObject* butterfly = nullptr;
};

// Switches the object off right after creating it, so whatever a caller adds or sets next happens
// while it is inactive.
SceneObject* hidden(engine::Engine& e, const char* name, SceneObject* parent = nullptr) {
    SceneObject* obj = e.create_object(name, parent);
    obj->set_active(false);
    return obj;
}

// Gives the object an effect whose single target is a child mesh, not the object itself. `target`
// may be null when the caller has no use for the renderer, as for the intro's head.
DissolveEffect* dissolve_on(engine::Engine& e, SceneObject* obj, engine::Renderer** target) {
    obj->add_component<engine::AudioSource>();
    auto* effect = obj->add_component<DissolveEffect>();
    SceneObject* mesh = e.create_object("Mesh", obj);
    engine::Renderer* r = mesh->add_component<engine::Renderer>();
    effect->targets.emplace_back(mesh);
    if (target) {
        *target = r;
    }
    return effect;
}

// Sets up what the two directors have in common and leaves the object inactive; build() then adds
// the parts that differ. The fade panel, camera, controls and indicators must already exist in
// `l`, because they are copied from it here.
StartCutscene* add_director(engine::Engine& e, const char* name, const LevelSetup& s, Level& l) {
    SceneObject* obj = hidden(e, name, l.cutscenes);
    auto* d = obj->add_component<StartCutscene>();
    SceneObject* music = e.create_object("Music", obj);
    auto* source = music->add_component<engine::AudioSource>();
    source->clip = "music";
    // Neither of the volumes the music test expects (1 and 0), so a director that never applied
    // the setting would be noticed.
    source->volume = 0.3f;
    // Off at first, so that the moment the director switches the music on can be seen.
    source->set_enabled(false);
    d->MusicAudio = source;
    d->FadePanel = l.fade;
    // With null here the director has to rely on the "Player" tag that build() puts on the
    // creature.
    d->TpsPlayer = s.player_field_set ? l.player : nullptr;
    d->TpsCamera = l.camera;
    d->TpsControl = l.controls;
    d->StartTime = s.start_time;
    d->isTovWork = s.tov_work;
    for (SceneObject* i : l.indicators) {
        d->BaseIndicators.emplace_back(i);
    }
    return d;
}

// Builds the whole scene in order of dependency: shared objects first, then the directors that
// refer to them, then the session that refers to the directors.
void build(engine::Engine& e, const LevelSetup& s, Level& l) {
    // Some tests build several worlds in a loop into the same Level, so everything from the
    // previous round is dropped first. Without this the indicator list would grow by three each
    // time.
    l = Level{};
    l.player = e.create_object("Creature");
    l.player->set_tag("Player");
    l.camera = e.create_object("TpsCamera");
    l.controls = e.create_object("TouchControls");
    SceneObject* canvas = e.create_object("Canvas");
    // The panels begin hidden, so a test that later sees one active knows that something showed
    // it.
    l.fade = hidden(e, "FadePanel", canvas);
    l.complete_panel = hidden(e, "CompletePanel", canvas);
    for (const char* name : {"Indicator1", "Indicator2", "Indicator3"}) {
        l.indicators.push_back(e.create_object(name, canvas));
    }
    l.base_tree = hidden(e, "BaseTree");
    SceneObject* spawns = e.create_object("Spawns");

    l.cutscenes = e.create_object("Cutscenes");
    StartCutscene* intro = add_director(e, "Intro", s, l);
    intro->MyBaseTree = l.base_tree;
    // The head is a child of the intro's object, which ties its lifetime to the director's. It
    // starts hidden, and the plain variant is expected to leave it so.
    l.head = dissolve_on(e, hidden(e, "ZavelHead", intro->object()), nullptr);
    intro->disperseScript = l.head;
    l.intro = intro;

    // The final director gets the scenery and the dissolve settings but no base tree; the intro
    // gets the base tree and none of these.
    StartCutscene* final = add_director(e, "Final", s, l);
    l.wave = hidden(e, "Wave");
    l.grass = hidden(e, "Grass");
    l.fireflies = hidden(e, "Fireflies");
    l.tree = hidden(e, "HealTree");
    l.butterfly = hidden(e, "Butterflies");
    final->Wave = l.wave;
    final->GrassEffect = l.grass;
    final->FirefliesEffect = l.fireflies;
    final->Tree = l.tree;
    final->ButterflyEffect = l.butterfly;
    SceneObject* heal_tree = e.create_object("HealDissolve");
    l.heal = dissolve_on(e, heal_tree, &l.heal_target);
    // The object stays active while the effect component is off, so a run seen later was started
    // during the cutscene and not by the scene being loaded.
    l.heal->set_enabled(false);
    SceneObject* sparks = e.create_object("Sparks");
    l.heal_particles = sparks->add_component<engine::ParticleSystem>();
    // The sparks object is active from the start, so its particles must not begin by themselves.
    l.heal_particles->play_on_enable = false;
    final->disperseScript = l.heal;
    // Entry 0 differs in every setting, so a run by the wrong index shows.
    final->count = 1;
    final->fadingMode = {FOM::outByCutoff, FOM::inByCutoff};
    // The arrays are parallel: one index picks the mode, particles, material, times and sound
    // together. With `count` at 1 a run uses inByCutoff, these sparks at 2.5, "glow", 0.25, 0.5,
    // 1.5, 3 and "heal".
    final->effects = {nullptr, sparks};
    final->maxPartilceMultiplier = {1.0f, 2.5f};
    final->materialSubstitute = {"standard", "glow"};
    final->executionInterval = {0.0f, 0.25f};
    final->fadingDelay = {0.0f, 0.5f};
    final->fadingDuration = {1.0f, 1.5f};
    final->outInDuration = {2.0f, 3.0f};
    final->audioClip = {"stomp", "heal"};
    l.final = final;

    // Unlike the two directors this object is not hidden, so it takes part from the first frame.
    // It is given the creature and the controls but no camera, fade panel or indicators.
    if (s.end_cutscene) {
        SceneObject* obj = e.create_object("AnimatedCutscene");
        auto* end = obj->add_component<EndStartCutscene>();
        end->TpsPlayer = l.player;
        end->TpsControl = l.controls;
        l.end = end;
    }

    // Last, as in the level: its creation switches the intro on, which then finds the creature active.
    SceneObject* session_obj = e.create_object("Session");
    GameManager* gm = session_obj->add_component<GameManager>();
    // When false, the intro object stays as inactive as add_director left it, and the creature
    // remains visible until another cutscene hides it.
    gm->CutScenePlay = s.intro;
    gm->CutScene = intro->object();
    gm->FinalCutScene = final->object();
    gm->TpsPlayer = l.player;
    gm->FadePanel = l.fade;
    gm->CompletePanel = l.complete_panel;
    for (SceneObject* i : l.indicators) {
        gm->BaseIndicators.emplace_back(i);
    }
    for (const char* name : {"Spawn0", "Spawn1", "Spawn2"}) {
        gm->PlayerSpawnPositions.emplace_back(e.create_object(name, spawns));
    }
    // One option sets all three flags, so the level is either untouched or fully won; no test here
    // needs a state in between.
    gm->BaseOne = gm->BaseTwo = gm->BaseThree = s.bases_destroyed;
    l.session = gm;
}

// The surviving ad manager the start scene leaves, on networks that never fill: each interstitial request
// then logs that none is ready. Its creation loads "Gameplay" at the end of the next frame.
void add_ads_manager(TestWorld& world) {
    // The consent, the fields and the fill rates are all in place before the object is switched on
    // at the end of this function, so the manager never starts with half of its settings.
    world->prefs().set_int("isConsentYes", 1);
    SceneObject* obj = hidden(world.engine(), "AdsManager");
    auto* ads = obj->add_component<game::AdsManager>();
    ads->ShowDebugLogs = false;
    ads->nextSceneName = "Gameplay";
    ads->PlacementGameID = "game";
    ads->InterstitialPlacementID = "inter";
    ads->RewardedPlacementID = "rewd";
    ads->simulator.a.fill_rate = 0.0f;
    ads->simulator.b.fill_rate = 0.0f;
    // Must come last: activation is what sets the manager going with the values above.
    obj->set_active(true);
}

// Counting this line stands in for counting interstitial requests. It is expected exactly once in
// a level entered through the ad manager and not at all in one loaded directly.
constexpr const char* kNotReady = "Interstitial is not ready yet.";

// One observation: the game time at which `holds` first became true, -1 when it never did.
struct Watch {
    // Shown in the failure message, so that a wrong time can be told apart from the others in the
    // list.
    std::string what;
    std::function<bool()> holds;
    // Negative marks "not yet". run() stops asking a watch once this is set, so the first moment
    // is kept even if the condition later fails and holds again.
    double at = -1.0;
};

// Shared course of the timing tests: enter() loads the level and gives the zero point, run() steps
// the world and stamps the watches and log lines, and expect_at() compares a stamp with the zero
// point. The log lines pile up over all calls of run(), so a test that compares the whole list
// should call it once.
class StartCutsceneTest : public ::testing::Test {
protected:
    // Loads the scene (through the ad manager when asked); returns the game time of the next frame, the
    // one in which the directors' first-frame steps run.
    double enter(const LevelSetup& s, bool with_ads = false) {
        // The setup is captured by value because the builder runs when the scene is loaded, which
        // with the ad manager is during a later step. The level itself is filled through `this`.
        world.engine().register_scene("Gameplay", [this, s](engine::Engine& e, std::string&) {
            build(e, s, level);
            return true;
        });
        if (with_ads) {
            add_ads_manager(world);
            // One frame is enough here, as the manager asks for the scene in its first frame. The
            // check below stops a test from measuring times in a scene that never came up.
            world.step();
            EXPECT_EQ(world->scene_name(), "Gameplay");
        } else {
            std::string error;
            EXPECT_TRUE(world->load_scene_now("Gameplay", error)) << error;
        }
        // The load itself takes no frame, so the first frame of the new scene will carry the
        // current time plus one step.
        return world->time().game_time + kFrame;
    }

    // Steps `frames` frames, noting when each watch first holds and when each director line was logged.
    void run(int frames, std::vector<Watch>& watches) {
        for (int i = 0; i < frames; ++i) {
            // Remembers how long the log was before the step, so lines written while the scene
            // loaded are skipped and a new line is stamped with the frame that produced it.
            const size_t seen = world.log_lines().size();
            world.step();
            const double now = world->time().game_time;
            for (size_t k = seen; k < world.log_lines().size(); ++k) {
                const std::string& line = world.log_lines()[k];
                // rfind with position 0 is a starts-with test. It keeps the director's two kinds
                // of line and leaves out the rest of the log, such as the ad manager's.
                if (line.rfind("StartTime ", 0) == 0 || line.rfind("Enable ", 0) == 0) {
                    lines.emplace_back(now, line);
                }
            }
            // Conditions are asked after the step and in list order. A condition may therefore
            // read the time of an earlier entry, even one set in this same frame.
            for (Watch& w : watches) {
                if (w.at < 0.0 && w.holds()) {
                    w.at = now;
                }
            }
        }
    }
    // Rounds down and adds one, so the frame at `seconds` is still included: 16 s gives 1024 + 1 =
    // 1025 frames.
    static int frames_for(double seconds) { return static_cast<int>(seconds / kFrame) + 1; }

    // Checks that the watch fired and that it did so within one frame of `expected` seconds after
    // t0. The tolerance is needed for waits that are not whole frames: 0.2 s is 12.8 frames and
    // ends on the 13th, at about 0.203 s. The fatal check leaves this helper, not the test, so
    // later checks still run.
    static void expect_at(const Watch& w, double t0, double expected) {
        ASSERT_GE(w.at, 0.0) << w.what << " never happened";
        EXPECT_NEAR(w.at - t0, expected, kFrame) << w.what;
    }

    TestWorld world{kFps};
    Level level;
    // Director lines with the game time they appeared at.
    std::vector<std::pair<double, std::string>> lines;
};

// Looks at each object's own flag and not at its parents'. With none_active it is not a pair of
// opposites: a list with some objects shown satisfies neither, and an empty one satisfies both.
bool all_active(const std::vector<SceneObject*>& list) {
    for (SceneObject* o : list) {
        if (!o->active_self()) {
            return false;
        }
    }
    return true;
}

bool none_active(const std::vector<SceneObject*>& list) {
    for (SceneObject* o : list) {
        if (o->active_self()) {
            return false;
        }
    }
    return true;
}

// StartTime 3, with the creature set in the editor and found by its tag: the same moments either way.
class IntroByPlayerField : public StartCutsceneTest, public ::testing::WithParamInterface<bool> {};

TEST_P(IntroByPlayerField, StartTimeThreeHandsOverAtFourteenAndAHalfSeconds) {
    const bool field_set = GetParam();
    LevelSetup s;
    s.start_time = 3.0f;
    // With the field unset the pointer check after loading proves that the director found the
    // creature by itself, before any frame had run.
    s.player_field_set = field_set;
    s.bases_destroyed = true; // so the completion check at the end shows as the Complete flag
    const double t0 = enter(s);

    // Created: the creature, camera and controls are hidden before any frame.
    EXPECT_EQ(level.intro->TpsPlayer.get(), level.player);
    EXPECT_FALSE(level.player->active_self());
    EXPECT_FALSE(level.camera->active_self());
    EXPECT_FALSE(level.controls->active_self());
    EXPECT_TRUE(all_active(level.indicators)) << "indicators wait for the first frame";

    // The checks below address these entries by position, so a new watch belongs at the end or the
    // indices must move with it.
    std::vector<Watch> w = {
        {"indicators hidden", [&] { return none_active(level.indicators); }},
        {"music on", [&] { return level.intro->MusicAudio->enabled(); }},
        {"fade panel shown", [&] { return level.fade->active_self(); }},
        {"creature shown", [&] { return level.player->active_self(); }},
        {"camera shown", [&] { return level.camera->active_self(); }},
        {"controls shown", [&] { return level.controls->active_self(); }},
        {"indicators shown", [&] { return all_active(level.indicators); }},
        {"base tree shown", [&] { return level.base_tree->active_self(); }},
        {"fade panel hidden", [&] { return !level.fade->active_self(); }},
        {"completion checked", [&] { return level.session->Complete; }},
        {"director removed", [&] { return !level.intro; }},
    };
    // The panel counts as hidden again only once it was shown.
    w[8].holds = [&] { return w[2].at >= 0.0 && !level.fade->active_self(); };
    // Shown again: only after they were hidden.
    w[6].holds = [&] { return w[0].at >= 0.0 && all_active(level.indicators); };
    // Runs 1.3 s past the last expected moment, so that an event arriving somewhat late is
    // reported with its time and not as missing.
    run(frames_for(16.0), w);

    // The moments are running sums of the waits: 0.5, then StartTime 3 and the 10 s head step to
    // reach 13.5, then 1 s behind the fade panel for 14.5, and 0.2 s more for 14.7.
    expect_at(w[0], t0, 0.0);
    expect_at(w[1], t0, 0.5);
    expect_at(w[2], t0, 13.5);
    // Creature, camera, controls, indicators and base tree all appear in one go, while the fade
    // panel still covers the screen.
    for (int k = 3; k <= 7; ++k) {
        expect_at(w[k], t0, 14.5);
    }
    // The panel goes, the session checks for completion and the director is removed in the same
    // last step.
    for (int k = 8; k <= 10; ++k) {
        expect_at(w[k], t0, 14.7);
    }
    // The plain variant removes the director's own object but leaves the root above it alone.
    EXPECT_TRUE(level.cutscenes->active_self());
    EXPECT_TRUE(level.player->active_self());

    // The number in a line is the wait that follows it, so each time is the previous time plus the
    // previous number: 0.5 + 3 = 3.5, then + 10 = 13.5, then + 1 = 14.5. The first and last lines
    // print fixed waits, not the StartTime field.
    const std::vector<std::pair<double, std::string>> expected = {
        {0.0, "StartTime 0.5"},    {0.5, "Enable Laser After 3"}, {3.5, "Enable orignal Zavel head 10"},
        {13.5, "Enable Player 1"}, {14.5, "StartTime 0.2"},
    };
    // Fatal, because the loop below indexes `lines` by the expected positions.
    ASSERT_EQ(lines.size(), expected.size());
    for (size_t k = 0; k < expected.size(); ++k) {
        EXPECT_EQ(lines[k].second, expected[k].second);
        EXPECT_NEAR(lines[k].first - t0, expected[k].first, kFrame) << expected[k].second;
    }
    EXPECT_EQ(world.count_logged(kNotReady), 0);
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(world.error_lines().empty()) << world.error_lines().front();
}

INSTANTIATE_TEST_SUITE_P(TpsPlayer, IntroByPlayerField, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "set" : "foundByTag"; });

TEST_F(StartCutsceneTest, LoggedNumbersAreInTheirShortestFormAndEqualTheWait) {
    // 0.2 is the telling case: as a float it is not exact, and printing it with full precision
    // would show further digits.
    const std::pair<float, const char*> cases[] = {
        {3.0f, "3"}, {2.5f, "2.5"}, {0.2f, "0.2"}, {1.75f, "1.75"}};
    for (const auto& [start_time, text] : cases) {
        SCOPED_TRACE(text);
        TestWorld fresh(kFps);
        // The init-capture makes a copy of the structured binding, which a C++17 lambda cannot
        // capture directly.
        fresh->register_scene("Gameplay", [&, st = start_time](engine::Engine& e, std::string&) {
            LevelSetup s;
            s.start_time = st;
            build(e, s, level);
            return true;
        });
        std::string error;
        ASSERT_TRUE(fresh->load_scene_now("Gameplay", error)) << error;
        const double t0 = fresh->time().game_time + kFrame;
        // The first frame starts the 0.5 s wait, so advancing by that much afterwards reaches the
        // frame that logs the laser line.
        fresh.step();
        fresh.advance(0.5);
        EXPECT_TRUE(fresh.logged(std::string("Enable Laser After ") + text));
        // The head line follows exactly StartTime later.
        fresh.step_until([&] { return fresh.logged("Enable orignal Zavel head 10"); });
        // step_until stops on the frame that logged the head line, so the clock now shows its
        // time. For 2.5 that is 0.5 + 2.5 = 3 s after the first frame.
        EXPECT_NEAR(fresh->time().game_time - t0, 0.5 + start_time, kFrame);
    }
}

TEST_F(StartCutsceneTest, MusicPlaysAtFullVolumeOnlyWhenTheMenuLeftItOn) {
    struct Case {
        // Without a value the preference is not written at all, which must count the same as a
        // stored 0: music on. A stored 1 means off.
        std::optional<int> stored;
        float volume;
    };
    const Case cases[] = {{std::nullopt, 1.0f}, {0, 1.0f}, {1, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? std::to_string(*c.stored) : "absent");
        TestWorld fresh(kFps);
        // Stored before the scene loads, so the director finds the setting already there in its
        // first frame.
        if (c.stored) {
            fresh->prefs().set_int("Music", *c.stored);
        }
        fresh->register_scene("Gameplay", [&](engine::Engine& e, std::string&) {
            build(e, LevelSetup{}, level);
            return true;
        });
        std::string error;
        ASSERT_TRUE(fresh->load_scene_now("Gameplay", error)) << error;
        engine::AudioSource* music = level.intro->MusicAudio.get();
        // Volume and switching on are two separate steps: the first frame sets the volume, and the
        // source itself follows half a second later.
        fresh.step();
        EXPECT_EQ(music->volume, c.volume);
        EXPECT_FALSE(music->enabled());
        fresh.advance(0.5);
        EXPECT_TRUE(music->enabled()) << "switched on whatever the setting";
        EXPECT_EQ(music->volume, c.volume);
    }
}

// The variant changes the head step and the end; the hand-over and the interstitial stay.
class TovWork : public StartCutsceneTest, public ::testing::WithParamInterface<bool> {};

TEST_P(TovWork, IntroShowsTheHeadAndHidesTheWholeHierarchyInsteadOfRemovingTheDirector) {
    const bool tov = GetParam();
    LevelSetup s;
    s.tov_work = tov;
    // Shifts the whole intro one second earlier than the default: the head step falls at 0.5 + 2 =
    // 2.5 s, the hand-over at 13.5 s and the interstitial at 13.7 s.
    s.start_time = 2.0f;
    const double t0 = enter(s, true);
    std::vector<Watch> w = {
        {"head shown", [&] { return level.head && level.head->object()->active_self(); }},
        {"interstitial asked", [&] { return world.count_logged(kNotReady) > 0; }},
        {"creature shown", [&] { return level.player->active_self(); }},
    };
    // The head watch tests its Ref before using it, because in the plain variant the head is
    // removed together with the director well before these 15 s are over.
    run(frames_for(15.0), w);

    if (tov) {
        expect_at(w[0], t0, 2.5);
        EXPECT_FALSE(level.cutscenes->active_self()) << "the root of the director's hierarchy";
        ASSERT_TRUE(level.intro) << "the director stays";
        // The director still exists but is inactive through its parent, hence the question about
        // the scene and not about its own flag.
        EXPECT_FALSE(level.intro->object()->active_in_scene());
    } else {
        // A time still at -1 means the condition never held in any frame of the run.
        EXPECT_LT(w[0].at, 0.0) << "the head stays hidden";
        EXPECT_FALSE(level.intro) << "the director's object is removed";
        EXPECT_TRUE(level.cutscenes->active_self());
    }
    expect_at(w[1], t0, 13.7);
    expect_at(w[2], t0, 13.5);
    // The watch would be content with one or more requests; this makes sure the intro asks a
    // single time.
    EXPECT_EQ(world.count_logged(kNotReady), 1);
    EXPECT_FALSE(level.fade->active_self());
}

// The real path: the session's completion check starts the final cutscene 4 s later.
TEST_P(TovWork, CompletionBranchCallsGameCompleteSixPointThreeSecondsInWithTheCreatureHidden) {
    const bool tov = GetParam();
    LevelSetup s;
    // With the intro off the creature is visible at first, so its later hiding can be credited to
    // the final cutscene.
    s.intro = false;
    s.bases_destroyed = true;
    s.tov_work = tov;
    // The returned time is not needed, since this test measures from the moment the final cutscene
    // is switched on.
    enter(s);
    world.step();
    level.session->CheckGameComplete();
    ASSERT_TRUE(level.session->Complete);

    StartCutscene* final = level.final.get();
    engine::AudioSource* music = final->MusicAudio.get();
    std::vector<Watch> w = {
        {"final cutscene on", [&] { return final->object()->active_self(); }},
        {"creature hidden", [&] { return !level.player->active_self(); }},
        {"music on", [&] { return music->enabled(); }},
        {"wave shown", [&] { return level.wave->active_self(); }},
        {"grass shown", [&] { return level.grass->active_self(); }},
        {"fireflies shown", [&] { return level.fireflies->active_self(); }},
        {"dissolve run started on hidden targets",
         [&] { return level.heal->running() && !level.heal_target->enabled(); }},
        {"tree shown", [&] { return level.tree->active_self(); }},
        {"butterflies shown", [&] { return level.butterfly->active_self(); }},
        {"game complete",
         [&] { return world->time_scale() == 0.001f && level.complete_panel->active_self(); }},
        {"creature shown again", [&] { return level.player->active_self(); }},
    };
    // Shown again only counts once it had been hidden.
    w[10].holds = [&] { return w[1].at >= 0.0 && level.player->active_self(); };
    // The last event is due about 10.3 s in: 4 s until the cutscene and 6.3 s of its own. The run
    // is counted in frames, so the tiny time scale set at completion cannot make the loop longer.
    run(frames_for(12.0), w);

    // Every time below is relative to this moment, so without it the other checks would mean
    // nothing.
    ASSERT_GE(w[0].at, 0.0);
    const double on = w[0].at;
    const double t0 = on + kFrame; // its first frame follows the frame that switched it on
    // The creature vanishes in the very frame that switches the cutscene on, one frame before the
    // director's first step, which is why this is measured from `on` and the rest from `t0`.
    expect_at(w[1], on, 0.0);
    // Here the music starts in the first frame, without the half second the intro waits.
    expect_at(w[2], t0, 0.0);
    expect_at(w[3], t0, 0.0);
    expect_at(w[4], t0, 0.0);
    // From here the waits add up: 1.2 s to the fireflies, 0.1 s to the tree, 1 s to the
    // butterflies and 4 s until the game is complete. Entry 6, the dissolve run, is checked below
    // because it depends on the variant.
    expect_at(w[5], t0, 1.2);
    expect_at(w[7], t0, 1.3);
    expect_at(w[8], t0, 2.3);
    expect_at(w[9], t0, 6.3);
    EXPECT_LT(w[10].at, 0.0) << "the creature stays hidden";
    // Camera and controls are hidden like the creature, and nothing is handed back to the player
    // after this sequence.
    EXPECT_FALSE(level.camera->active_self());
    EXPECT_FALSE(level.controls->active_self());
    ASSERT_TRUE(level.final) << "the director stays after the completion sequence";
    EXPECT_TRUE(level.final->object()->active_self());
    EXPECT_TRUE(lines.empty()) << "the completion sequence logs nothing: " << lines.front().second;

    if (tov) {
        // The variant skips the dissolve altogether, so the effect also keeps a mode of None and
        // shows that no settings were passed on.
        EXPECT_LT(w[6].at, 0.0) << "no dissolve run";
        EXPECT_EQ(level.heal->fading_mode, FadingMode::None);
    } else {
        expect_at(w[6], t0, 1.2);
        // Entry `count` (1) of every settings array.
        EXPECT_EQ(level.heal->fading_mode, FadingMode::InByCutoff);
        EXPECT_EQ(level.heal->particle_template.get(), level.heal_particles);
        EXPECT_EQ(level.heal->particle_multiplier, 2.5f);
        // The settings entry is a single name, yet the effect is expected to hold it twice.
        EXPECT_EQ(level.heal->substitute_materials, (std::vector<std::string>{"glow", "glow"}));
        EXPECT_EQ(level.heal->execution_interval, 0.25f);
        EXPECT_EQ(level.heal->fading_delay, 0.5f);
        EXPECT_EQ(level.heal->fading_duration, 1.5f);
        EXPECT_EQ(level.heal->out_in_duration, 3.0f);
        EXPECT_EQ(level.heal->audio_clip, "heal");
    }
    EXPECT_TRUE(world.error_lines().empty()) << world.error_lines().front();
}

INSTANTIATE_TEST_SUITE_P(PlainOrTov, TovWork, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "isTovWork" : "plain"; });

TEST_F(StartCutsceneTest, ACompletionRunWithSettingsArraysTooShortIsALoggedErrorAndTheLevelStillCompletes) {
    LevelSetup s;
    s.intro = false;
    s.bases_destroyed = true;
    enter(s);
    // Changed after loading but before the final cutscene is switched on. `count` stays 1, so one
    // remaining entry is as useless as none: index 1 is missing from both arrays.
    level.final->outInDuration = {2.0f};
    level.final->audioClip.clear();
    world.step();
    level.session->CheckGameComplete();
    // 4 s until the cutscene begins plus a little more than the 6.3 s it takes.
    world.advance(4.0 + 6.5);
    EXPECT_FALSE(level.heal->running());
    // Both messages are expected, so the first short array found must not end the search for
    // others.
    EXPECT_TRUE(world.logged_containing("outInDuration has no entry 1"));
    EXPECT_TRUE(world.logged_containing("audioClip has no entry 1"));
    // A failed run costs the level its dissolve and nothing else; the sequence goes on to the
    // complete panel.
    EXPECT_TRUE(level.complete_panel->active_self());
}

// No frame is stepped after loading, so what changes between the checks comes from the three calls
// and not from the intro's own timing.
TEST_F(StartCutsceneTest, TheAnimationEventsShowTheEffectsAndSwitchOnTheAnimatorsBeforeThem) {
    enter(LevelSetup{});
    StartCutscene& d = *level.intro;
    engine::Engine& e = world.engine();
    // The animator starts disabled, so seeing it enabled proves that one of the called methods did
    // it.
    auto effect = [&](const char* name) {
        SceneObject* obj = hidden(e, name);
        obj->add_component<engine::Animator>()->set_enabled(false);
        return obj;
    };
    d.AirEffect = effect("Air");
    d.LeafEffect_1 = effect("Leaf1");
    d.LeafEffect_2 = effect("Leaf2");
    d.ButterflyEffect = hidden(e, "Butterfly");
    // Dereferences the animator without a check, so it may be used on objects made by `effect` but
    // not on the butterfly, which has none.
    auto animating = [](const engine::Ref<SceneObject>& o) {
        return o->get_component<engine::Animator>()->enabled();
    };

    // Called by name, as the cutscene's animation does.
    ASSERT_TRUE(d.call_method("EnableAir"));
    // An effect is shown with its animator still off; the animator is switched on by the next
    // event in the chain. Air begins to move when the leaves appear, and the leaves when the
    // butterflies do.
    EXPECT_TRUE(d.AirEffect->active_self());
    EXPECT_FALSE(animating(d.AirEffect));
    EXPECT_FALSE(d.LeafEffect_1->active_self());

    ASSERT_TRUE(d.call_method("EnableLeafEffect"));
    EXPECT_TRUE(animating(d.AirEffect));
    EXPECT_TRUE(d.LeafEffect_1->active_self());
    EXPECT_TRUE(d.LeafEffect_2->active_self());
    EXPECT_FALSE(animating(d.LeafEffect_1));
    EXPECT_FALSE(d.ButterflyEffect->active_self());

    ASSERT_TRUE(d.call_method("EnableButterflyEffect"));
    EXPECT_TRUE(animating(d.LeafEffect_1));
    EXPECT_TRUE(animating(d.LeafEffect_2));
    EXPECT_TRUE(d.ButterflyEffect->active_self());
    EXPECT_TRUE(world.error_lines().empty());
}

TEST_F(StartCutsceneTest, EndStartCutsceneFadesOverToPlayOneSecondAfterTheAnimationsLastEvent) {
    LevelSetup s;
    s.intro = false;
    s.end_cutscene = true;
    enter(s);
    // Both are switched off by hand to tell them apart later: the hand-over must bring the
    // controls back but leave the camera as it found it.
    level.controls->set_active(false);
    level.camera->set_active(false);
    world.step();
    EXPECT_FALSE(level.player->active_self());
    EXPECT_TRUE(none_active(level.indicators));
    EXPECT_FALSE(level.controls->active_self());

    // Time alone must not end this cutscene; it waits for the animation to send its event.
    world.advance(2.0);
    ASSERT_TRUE(level.end->object()->send_message("GameplayObjects"));
    EXPECT_TRUE(level.fade->active_self()) << "at once";
    // Checked shortly before and then at the full second, which pins the wait between 0.9 and 1 s.
    world.advance(0.9);
    EXPECT_TRUE(level.fade->active_self());
    EXPECT_FALSE(level.player->active_self());
    world.advance(0.1);
    EXPECT_FALSE(level.fade->active_self());
    // It switches its own object off when done, where the plain intro director removes its object.
    EXPECT_FALSE(level.end->object()->active_self());
    EXPECT_TRUE(all_active(level.indicators));
    EXPECT_TRUE(level.player->active_self());
    EXPECT_TRUE(level.controls->active_self());
    EXPECT_FALSE(level.camera->active_self()) << "the camera is not touched";
    EXPECT_TRUE(world.error_lines().empty());
}

// A director in a scene file, listed before the creature it has to find, with three animation effects.
constexpr const char* kScene = R"({"objects": [
  {"name": "Intro", "id": "intro", "components": [{"type": "StartCutscene", "fields": {
      "count": 1, "executionInterval": [0, 0.25], "effects": [null, {"ref": "sparks"}],
      "maxPartilceMultiplier": [1, 2], "AirEffect": {"ref": "air"}, "fadingMode": [1, 8, 42],
      "materialSubstitute": ["", "glow"], "audioClip": ["a", "b"], "FadePanel": {"ref": "fade"},
      "TpsCamera": {"ref": "cam"}, "TpsControl": {"ref": "controls"}, "StartTime": 2.5,
      "MusicAudio": {"ref": "music", "component": "AudioSource"},
      "BaseIndicators": [{"ref": "ind"}], "isTovWork": true}}],
   "children": [{"name": "Music", "id": "music", "components": [{"type": "AudioSource"}]}]},
  {"name": "Air", "id": "air", "active": false, "components": [{"type": "Animator", "enabled": false}]},
  {"name": "Sparks", "id": "sparks", "components": [{"type": "ParticleSystem"}]},
  {"name": "FadePanel", "id": "fade", "active": false},
  {"name": "TpsCamera", "id": "cam"},
  {"name": "Controls", "id": "controls"},
  {"name": "Indicator", "id": "ind"},
  {"name": "Creature", "tag": "Player"}
]})";

// Used on the scene as loaded and again after writing and reloading it, so a field lost or altered
// on the way out fails here. Objects are compared by name because the two scenes live in different
// worlds.
void expect_loaded_fields(const StartCutscene& d) {
    EXPECT_EQ(d.count, 1);
    EXPECT_EQ(d.executionInterval, (std::vector<float>{0.0f, 0.25f}));
    ASSERT_EQ(d.effects.size(), 2u);
    // A null in the file must stay as an empty entry; dropping it would shift the sparks to index
    // 0, out of step with the other arrays.
    EXPECT_FALSE(d.effects[0]);
    EXPECT_EQ(d.effects[1]->name(), "Sparks");
    EXPECT_EQ(d.maxPartilceMultiplier, (std::vector<float>{1.0f, 2.0f}));
    // The file gives the modes as the numbers 1, 8 and 42. The first two become named modes, and
    // 42, which has no name, is kept as it is.
    EXPECT_EQ(d.fadingMode, (std::vector<FOM>{FOM::outInstantly, FOM::inByCutoff, static_cast<FOM>(42)}));
    EXPECT_EQ(d.materialSubstitute, (std::vector<std::string>{"", "glow"}));
    EXPECT_EQ(d.audioClip, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(d.AirEffect->name(), "Air");
    EXPECT_EQ(d.TpsCamera->name(), "TpsCamera");
    EXPECT_EQ(d.StartTime, 2.5f);
    EXPECT_EQ(d.MusicAudio->object()->name(), "Music");
    ASSERT_EQ(d.BaseIndicators.size(), 1u);
    EXPECT_TRUE(d.isTovWork);
}

TEST(StartCutsceneFile, LoadsWithItsFieldsWritesBackTheSameAndFindsACreatureListedAfterIt) {
    TestWorld world(kFps);
    std::string error;
    ASSERT_TRUE(world->system<engine::SceneFiles>().load_scene_text(kScene, "Intro.json", error)) << error;
    auto* d = world->find("Intro")->get_component<StartCutscene>();
    ASSERT_NE(d, nullptr);
    expect_loaded_fields(*d);
    SceneObject* creature = world->find("Creature");
    // The creature comes later in the file than the director, so the lookup at creation finds
    // nothing and hides nothing yet.
    EXPECT_TRUE(creature->active_self()) << "not active yet when the director was created";

    std::string text;
    // Written before any frame runs, since the first step hides objects and would put that changed
    // state into the text.
    ASSERT_TRUE(world->system<engine::SceneFiles>().write_running_scene(text, error)) << error;
    // A second world of its own, so the first scene stays as loaded for the checks on the first
    // frame further down.
    TestWorld again(kFps);
    ASSERT_TRUE(again->system<engine::SceneFiles>().load_scene_text(text, "Again.json", error)) << error;
    expect_loaded_fields(*again->find("Intro")->get_component<StartCutscene>());

    // Before its first frame the director looks again; without a session it plays the intro regardless.
    world.step();
    EXPECT_EQ(d->TpsPlayer.get(), creature);
    EXPECT_FALSE(creature->active_self());
    EXPECT_TRUE(world.logged_containing("no GameManager"));
    ASSERT_TRUE(world->find("Intro")->send_message("EnableAir"));
    EXPECT_TRUE(world->find("Air")->active_self());
}

// Fading modes are written by name; older files' numbers still read, a number that is no mode stays a
// number, and anything else fails the load naming the field and the item.
TEST(StartCutsceneFile, FadingModesAreWrittenByNameAndReadByNameOrNumber) {
    struct Case {
        const char* list;
        std::vector<FOM> read;
        const char* written; // empty when the load fails
        // Searched for as a part of the message. Items count from 0, so the wrong second entry is
        // reported as item 1.
        const char* error;
    };
    const Case cases[] = {
        {R"(["outInstantly", "inByCutoff"])",
         {FOM::outInstantly, FOM::inByCutoff},
         R"(["outInstantly","inByCutoff"])",
         ""},
        {"[1, 8]", {FOM::outInstantly, FOM::inByCutoff}, R"(["outInstantly","inByCutoff"])", ""},
        {R"([12, "none", 42])",
         {FOM::outInByCutoff, FOM::none, static_cast<FOM>(42)},
         R"(["outInByCutoff","none",42])",
         ""},
        {R"(["outInstantly", "inByCutof"])",
         {},
         "",
         "field 'fadingMode': item 1: expected one of 'none', 'outInstantly', "},
        {"[1, 2.5]", {}, "", "field 'fadingMode': item 1: expected a whole number, got 2.5"},
        {R"("outInstantly")", {}, "", "field 'fadingMode': expected a list of names, got a string"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        // All references point to one inactive object that also carries the audio source. They are
        // there because a StartCutscene without its required references fails to load, which would
        // hide the result for fadingMode.
        const std::string scene = std::string(R"({"objects": [{"name": "Fade", "id": "fade", "active": false,
            "components": [{"type": "AudioSource"}]},
            {"name": "Intro", "components": [{"type": "StartCutscene", "fields": {"FadePanel": {"ref": "fade"},
            "TpsCamera": {"ref": "fade"}, "TpsControl": {"ref": "fade"},
            "MusicAudio": {"ref": "fade", "component": "AudioSource"},
            "fadingMode": )") + c.list +
                                  "}}]}]}";
        TestWorld world(kFps);
        std::string error;
        const bool loaded = world->system<engine::SceneFiles>().load_scene_text(scene, "Intro.json", error);
        // The empty text marks the cases that must fail. They end here, as there is no scene to
        // write back.
        if (*c.written == '\0') {
            EXPECT_FALSE(loaded);
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
            continue;
        }
        ASSERT_TRUE(loaded) << error;
        EXPECT_EQ(world->find("Intro")->get_component<StartCutscene>()->fadingMode, c.read);
        std::string text;
        ASSERT_TRUE(world->system<engine::SceneFiles>().write_running_scene(text, error)) << error;
        const auto doc = nlohmann::json::parse(text);
        // Stays empty if no StartCutscene is found in the output, which then fails the comparison
        // because the cases that get here expect some text.
        std::string written;
        for (const auto& obj : doc["objects"]) {
            for (const auto& comp : obj.value("components", nlohmann::json::array())) {
                if (comp["type"] == "StartCutscene") {
                    // dump() writes compact JSON, which is why the expected lists have no space
                    // after the commas.
                    written = comp["fields"]["fadingMode"].dump();
                }
            }
        }
        EXPECT_EQ(written, c.written);
    }
}

TEST(StartCutsceneFile, EndStartCutsceneLoadsWithBothReferencesAndEitherDirectorRefusesAMissingOne) {
    struct Case {
        const char* scene;
        // Empty: the file loads.
        const char* missing;
    };
    const Case cases[] = {
        {R"({"objects": [{"name": "C", "id": "c"}, {"name": "End", "components": [{"type": "EndStartCutscene",
            "fields": {"TpsPlayer": {"ref": "c"}, "TpsControl": {"ref": "c"}}}]}]})",
         ""},
        {R"({"objects": [{"name": "C", "id": "c"}, {"name": "End", "components": [{"type": "EndStartCutscene",
            "fields": {"TpsPlayer": {"ref": "c"}}}]}]})",
         "TpsControl"},
        {R"({"objects": [{"name": "Intro", "components": [{"type": "StartCutscene"}]}]})", "FadePanel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        // No frame is stepped here, so the frame rate does not matter: a missing reference has to
        // be refused by the load itself.
        TestWorld world;
        std::string error;
        const bool loaded = world->system<engine::SceneFiles>().load_scene_text(c.scene, "Cut.json", error);
        if (*c.missing == '\0') {
            EXPECT_TRUE(loaded) << error;
            auto* end = world->find("End")->get_component<EndStartCutscene>();
            ASSERT_NE(end, nullptr);
            // Both fields refer to the same object, which is enough to show that each reference
            // was resolved.
            EXPECT_EQ(end->TpsPlayer.get(), world->find("C"));
            EXPECT_EQ(end->TpsControl.get(), world->find("C"));
        } else {
            EXPECT_FALSE(loaded);
            // The message has to name the field that is missing, so that the mistake can be found
            // in the scene file.
            EXPECT_NE(error.find(c.missing), std::string::npos) << error;
        }
    }
}

} // namespace
