// The level generator: the committed scenes are exactly what the description generates, the "Gameplay"
// scene loads with every game library and plays (intro, a stomp on a base, a heal cutscene) without an
// error, and faulty descriptions and fragments are refused with the file and the field named.
#include "tools/level_gen/level_gen.h"

#include "engine/core/engine.h"
#include "engine/scene_io/scene_io.h"
#include "engine/ui/button.h"
#include "engine/ui/draw_list.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/ui_testing.h"
#include "game/menu/ui_customization.h"
#include "game/session/game_manager.h"
#include "game/world/red_zone.h"
#include "platform/ads/simulator_local.h"
#include "platform/character/character_health.h"
#include "platform/character/third_person_camera.h"
#include "platform/touch/touch_joystick.h"
#include "test_world.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using testing_support::TestWorld;

// The committed files are compared in the source tree; scenes are played from the build's copy.
const std::string kSourceAssets = BB_SOURCE_ASSETS_DIR;
const std::string kAssets = BB_ASSETS_DIR;
// The description is taken from the source tree, like the committed scenes it is compared with, so
// an edit counts before the build has copied the assets.
const std::string kDescription = kSourceAssets + "/level/Gameplay.level.json";

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// "line N: <committed> | <fresh>" for the first line that differs, so a stale file shows where.
std::string first_difference(const std::string& a, const std::string& b) {
    std::istringstream sa(a);
    std::istringstream sb(b);
    std::string la;
    std::string lb;
    for (int line = 1;; ++line) {
        // Both reads come before any test, so neither stream falls a line behind the other. The
        // results are kept because a failed read is what marks the end of a text.
        const bool ga = static_cast<bool>(std::getline(sa, la));
        const bool gb = static_cast<bool>(std::getline(sb, lb));
        if (!ga && !gb) {
            return "no difference";
        }
        if (!ga || !gb || la != lb) {
            return "line " + std::to_string(line) + ":\n  committed: " + (ga ? la : "(end)") +
                   "\n  generated: " + (gb ? lb : "(end)");
        }
    }
}

// Uses EXPECT because gtest's ASSERT macros return without a value and do not compile in a
// function that returns one. After a failure the caller still gets `text`, whatever the generator
// left in it.
std::string generate_or_fail(int scale) {
    std::string text;
    std::string error;
    EXPECT_TRUE(level_gen::generate({kDescription, "", scale}, text, error)) << error;
    return text;
}

TEST(LevelGen, CommittedScenesAreWhatTheDescriptionGenerates) {
    const struct {
        int scale;
        const char* file;
    } cases[] = {{1, "Gameplay.json"}, {10, "Gameplay_x10.json"}};
    for (const auto& c : cases) {
        const std::string committed = read_file(kSourceAssets + "/scenes/" + c.file);
        const std::string fresh = generate_or_fail(c.scale);
        // Compared with == inside EXPECT_TRUE, since EXPECT_EQ would print both scenes in full.
        // The message names the first differing line instead.
        EXPECT_TRUE(committed == fresh)
            << c.file << " is stale; rewrite it with "
            << "`cmake --build --preset dev --target gameplay_scenes`. First difference at "
            << first_difference(committed, fresh);
    }
}

TEST(LevelGen, FreshScenesLoadWithEveryComponentAndRun) {
    // Each scale gets its own world, so no object or log line of the small scene is left when the
    // large one loads.
    for (int scale : {1, 10}) {
        TestWorld world;
        auto& files = world->system<engine::SceneFiles>();
        files.set_asset_root(kAssets);
        std::string error;
        // The text goes straight from the generator to the loader, so this test judges the current
        // description even while the committed files are stale.
        ASSERT_TRUE(files.load_scene_text(generate_or_fail(scale), "Gameplay.json", error)) << error;
        ASSERT_TRUE(game::GameManager::instance) << "scale " << scale;
        // 300 frames at the default 60 per second are five seconds of play.
        world.step(300);
        // gtest evaluates the streamed message only when the check fails, and then the list has a
        // first entry, so front() is not reached on an empty list.
        EXPECT_TRUE(world.error_lines().empty()) << "scale " << scale << ": " << world.error_lines().front();
    }
}

// Structures placed directly under each base's root, by base.
std::vector<int> placed_structures(const std::string& scene_text) {
    // Parsing throws on malformed or empty text, so a failed generation ends the test here instead
    // of giving wrong counts.
    const Json scene = Json::parse(scene_text);
    // Counts come in the order the bases stand in the scene, and only direct children are counted,
    // not what is nested in them. A base without a "children" key counts as 0.
    std::vector<int> counts;
    for (const Json& root : scene["objects"]) {
        const std::string name = root.value("name", "");
        if (name == "Base1" || name == "Base2" || name == "Base3") {
            counts.push_back(static_cast<int>(root.value("children", Json::array()).size()));
        }
    }
    return counts;
}

TEST(LevelGen, ScaleGivesThatManyTimesTheStructures) {
    const std::vector<int> one = placed_structures(generate_or_fail(1));
    const std::vector<int> three = placed_structures(generate_or_fail(3));
    ASSERT_EQ(one.size(), 3u);
    ASSERT_EQ(three.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        // Without this check a base with no structures would pass the next line, as 0 equals 3
        // times 0.
        EXPECT_GT(one[i], 0);
        EXPECT_EQ(three[i], 3 * one[i]) << "base " << i + 1;
    }
}

// [SECTION] Faulty input
// A small valid level in a scratch folder, broken one way per case.

Json minimal_description() {
    // The centres lie at x -40, 0 and 40, all at -30 on the other axis. Two neighbours of radius
    // 12 leave a gap of 16 between them, and zones of radius 18 still stay 4 apart, so nothing
    // overlaps until a case changes it. The tags must follow the base numbers, which one of the
    // fault cases relies on.
    Json bases = Json::array();
    const char* tags[] = {"baseone", "basetwo", "basethree"};
    for (int i = 0; i < 3; ++i) {
        bases.push_back({{"number", i + 1},
                         {"tag", tags[i]},
                         {"center", {-40 + 40 * i, -30}},
                         {"radius", 12},
                         {"color", {0.5, 0.5, 0.5}},
                         {"structures", {{"block", 2}}},
                         {"zone", {{"radius", 18}, {"regeneration", 1}, {"msg", "hello"}}}});
    }
    // The sections under "objects" are generated in this order. "@extra.json" comes last, so the
    // fragment's objects end up at the end of the scene, where the test for placed templates looks
    // for them. "Sapling" and the fragment are files that the fixture's SetUp writes.
    return {{"scene", "Gameplay"},
            {"seed", 3},
            {"objects", {"map", "bases", "@extra.json"}},
            {"map",
             {{"half_size", 80},
              {"ground", {0.4, 0.5, 0.3}},
              {"road_color", {0.3, 0.3, 0.3}},
              {"road_width", 6},
              {"line_color", {1, 1, 1}},
              {"roads", {{{0, 60}, {0, -30}}}}}},
            {"structure_health",
             {{"hq", 600},
              {"tower", 100},
              {"cabin", 50},
              {"block", 50},
              {"roof", 50},
              {"silo", 80},
              {"dome", 50},
              {"barracks", 50}}},
            {"tree_template", "Sapling"},
            {"bases", bases},
            {"spawns", {{{"position", {0, 50}}}, {{"position", {5, 50}}}, {{"position", {-5, 50}}}}},
            {"cutscenes", Json::object()}};
}

// The fragment uses both kinds of reference the generator has to resolve: "environment" is an id
// that the generated map provides, and "Sapling" is a template file. The valid level therefore
// covers both lookups, and the fault cases break them one at a time.
const char* const kExtraFragment = R"({"objects": [{"name": "Extra", "id": "extra", "components": [
    {"type": "Spawner", "fields": {"Target": {"ref": "environment"}, "Model": {"template": "Sapling"}}}]}]})";

// Gives each test a small asset tree of its own on disk, with a template and a fragment that are
// valid to begin with. A test breaks one piece, either through the edit passed to run() or by
// overwriting a file with write(), and then reads the generator's verdict and message.
class LevelGenInput : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep folders apart when several tests run at the same
        // time.
        root_ = fs::temp_directory_path() / ("bb_level_gen_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was cut short may have left a folder of the same name, and its files must not
        // leak into this one.
        fs::remove_all(root_);
        fs::create_directories(root_ / "level" / "fragments");
        fs::create_directories(root_ / "templates");
        write("templates/Sapling.json", R"({"objects": [{"name": "Sapling"}]})");
        write("level/fragments/extra.json", kExtraFragment);
    }
    void TearDown() override { fs::remove_all(root_); }

    // The stream is a temporary, closed at the end of the statement, so the text is on disk before
    // the generator opens the file. An existing file is replaced. The folder must exist already,
    // since ofstream does not create one.
    void write(const std::string& rel, const std::string& text) { std::ofstream(root_ / rel) << text; }

    // The generator's verdict on the description as `edit` leaves it.
    bool run(const std::function<void(Json&)>& edit, std::string& error, int scale = 1) {
        // Each call starts from the valid description again, so the edit of one case does not
        // carry over to the next.
        Json d = minimal_description();
        edit(d);
        // The generator takes a path, so the edited description has to go through a file. Its
        // name, Test.level.json, is the one the expected messages quote.
        write("level/Test.level.json", d.dump(2));
        std::string text;
        return level_gen::generate({(root_ / "level" / "Test.level.json").string(), root_.string(), scale},
                                   text, error);
    }

    fs::path root_;
};

// The baseline for the fault tests below: the unedited level is accepted, so a refusal there is
// due to the one thing that was changed.
TEST_F(LevelGenInput, TheSmallLevelGenerates) {
    std::string error;
    EXPECT_TRUE(run([](Json&) {}, error)) << error;
}

TEST_F(LevelGenInput, FaultsAreRefusedNamingTheFileAndTheField) {
    // Each case makes one edit to the valid description and gives a part of the message that must
    // come back, usually with the path of the faulty field. Array positions in those paths count
    // from 0, so base two is bases[1].
    const struct {
        const char* what;
        std::function<void(Json&)> edit;
        const char* message;
    } cases[] = {
        {"missing base list", [](Json& d) { d.erase("bases"); }, "Test.level.json: bases: missing"},
        {"two bases", [](Json& d) { d["bases"].erase(2); }, "bases: expected exactly three bases"},
        {"wrong tag", [](Json& d) { d["bases"][1]["tag"] = "BaseTwo"; },
         "bases[1].tag: expected \"basetwo\""},
        {"unknown kind",
         [](Json& d) {
             // The assignment replaces the whole object, so the valid "block" entry is gone and
             // the unknown kind is the only one left.
             d["bases"][0]["structures"] = {{"castle", 1}};
         },
         "bases[0].structures.castle: unknown structure kind"},
        {"count of the wrong kind",
         [](Json& d) {
             // A fraction must be refused, not rounded to 1 or 2.
             d["bases"][0]["structures"] = {{"block", 1.5}};
         },
         "bases[0].structures.block: expected a whole number"},
        {"zone inside the base", [](Json& d) { d["bases"][2]["zone"]["radius"] = 5; },
         "bases[2].zone.radius: must be larger than the base's radius"},
        {"colour out of range",
         [](Json& d) {
             // Only the middle channel is wrong: 2 lies above the range, while the other two are
             // valid.
             d["map"]["ground"] = {0.4, 2, 0.3};
         },
         "map.ground: expected a colour"},
        {"road of one point",
         [](Json& d) {
             // The valid level's road has two points; this one is left with a single point, which
             // makes no stretch of road.
             d["map"]["roads"] = {{{0, 1}}};
         },
         "map.roads[0]: expected a list"},
        {"two spawns", [](Json& d) { d["spawns"].erase(0); }, "spawns: expected exactly three spawn points"},
        {"crowded base",
         [](Json& d) {
             // The first headquarters fits inside the radius of 12 and the second no longer does,
             // so the message counts "2 of 9". The generator has to refuse the base and not
             // quietly place fewer structures than asked for.
             d["bases"][0]["structures"] = {{"hq", 9}};
         },
         "bases[0]: no room for hq 2 of 9"},
        {"unknown section", [](Json& d) { d["objects"].push_back("castles"); },
         "objects: unknown section 'castles'"},
        {"missing fragment", [](Json& d) { d["objects"].push_back("@gone.json"); },
         "fragments/gone.json: cannot be read"},
        {"fragment outside its folder", [](Json& d) { d["objects"].push_back("@../x.json"); },
         "fragment names are plain file names"},
    };
    // The message is searched for as a part of the error, so the temporary folder's path in front
    // of it does not matter. The case's label is printed with a failure, since all cases share
    // these two checks.
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(run(c.edit, error)) << c.what;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": got '" << error << "'";
    }
}

TEST_F(LevelGenInput, FragmentFaultsNameTheFragmentAndTheObject) {
    // Here the description stays valid and the fragment's text is the fault. Where an object is to
    // blame, the expected message leads to it step by step: file, object name, component type,
    // then the problem.
    const struct {
        const char* what;
        const char* fragment;
        const char* message;
    } cases[] = {
        {"malformed", R"({"objects": [)", "fragments/extra.json: malformed JSON"},
        {"no object list", R"({"things": []})", "fragments/extra.json: expected {\"objects\": [...]}"},
        {"unknown id",
         R"({"objects": [{"name": "A", "components": [{"type": "X", "fields": {"r": {"ref": "nope"}}}]}]})",
         "fragments/extra.json: A: X: reference to unknown id 'nope'"},
        {"id used twice", R"({"objects": [{"name": "A", "id": "environment"}]})",
         "id 'environment' is used twice: by generated map: Environment and by fragments/extra.json: A"},
        {"missing template",
         R"({"objects": [{"name": "A", "components": [
             {"type": "X", "fields": {"t": {"template": "Oak"}}}]}]})",
         "fragments/extra.json: A: X: no template 'Oak'"},
        {"unknown insert", R"({"objects": [{"insert": "radar"}]})", "unknown insert \"radar\""},
        {"placed template with a stray key", R"({"objects": [{"insert_template": "Sapling", "colour": 1}]})",
         "template Sapling: unknown key 'colour'"},
        {"fields for a component the template lacks",
         R"({"objects": [{"insert_template": "Sapling", "fields": {"Renderer": {"color": [1, 0, 0]}}}]})",
         "template Sapling: its root has no Renderer"},
    };
    for (const auto& c : cases) {
        // Overwrites the file that the valid description already names as "@extra.json", so run()
        // needs no edit.
        write("level/fragments/extra.json", c.fragment);
        std::string error;
        EXPECT_FALSE(run([](Json&) {}, error)) << c.what;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": got '" << error << "'";
    }
}

TEST_F(LevelGenInput, APlacedTemplateTakesItsPlaceAndFields) {
    // This template has an id and a coloured Renderer of its own, so the test can tell what the
    // placing replaces from what it keeps.
    write("templates/Sapling.json", R"({"objects": [{"name": "Sapling", "id": "sap", "components": [
        {"type": "Renderer", "fields": {"color": [0, 1, 0]}}]}]})");
    write("level/fragments/extra.json",
          R"({"objects": [{"insert_template": "Sapling", "name": "Oak", "id": "oak",
        "position": [1, 2, 3], "fields": {"Renderer": {"material": "glow"}}}]})");
    // run() is not used here because it throws the generated text away, and this test needs to
    // read it.
    Json d = minimal_description();
    write("level/Test.level.json", d.dump());
    std::string text;
    std::string error;
    ASSERT_TRUE(
        level_gen::generate({(root_ / "level" / "Test.level.json").string(), root_.string(), 1}, text, error))
        << error;
    const Json scene = Json::parse(text);
    // The last object in the scene is the placed one, because the fragment is the last section of
    // the description.
    const Json& oak = scene["objects"].back();
    EXPECT_EQ(oak["name"], "Oak");
    EXPECT_EQ(oak["id"], "oak");
    EXPECT_EQ(oak["position"], Json::array({1, 2, 3}));
    // Fields are merged one by one: the colour comes from the template and the material from the
    // placing. Replacing the component's fields as a whole would lose the colour.
    EXPECT_EQ(oak["components"][0]["fields"], Json({{"color", {0, 1, 0}}, {"material", "glow"}}));
}

// [SECTION] The committed scene, played

class GameplayScene : public ::testing::Test {
protected:
    // Loads the scene by name from the build's assets, on a 1280 by 720 screen that is set before
    // the load so the layout has its size from the start. A fatal failure here makes gtest skip
    // the test's body, so the tests may count on a loaded scene.
    void SetUp() override {
        auto& files = world->system<engine::SceneFiles>();
        files.set_asset_root(kAssets);
        files.register_scenes();
        world->system<engine::UiSystem>().set_screen_size({1280.0f, 720.0f});
        std::string error;
        ASSERT_TRUE(world->load_scene_now("Gameplay", error)) << error;
        world.step();
    }

    engine::SceneObject* find(std::string_view path) {
        return engine::ui_testing::find(world.engine(), path);
    }

    // Looked up on each call, because loading the scene again may replace the manager. It is
    // dereferenced without a check, so call it only once a scene with a manager is loaded.
    game::GameManager& session() { return *game::GameManager::instance.get(); }

    // Past the intro: the creature, its camera and the controls are back.
    void skip_intro() {
        // Sixteen seconds of game time, about 960 frames at the default rate. A longer intro would
        // need a larger number here.
        world.advance(16.0);
        ASSERT_TRUE(find("Creature") && find("Creature")->active_in_scene());
    }

    TestWorld world;
};

TEST_F(GameplayScene, HoldsWhatThePlayerAndTheAutoplayNeed) {
    ASSERT_TRUE(game::GameManager::instance);
    EXPECT_GT(game::GameManager::TotalBaseOneObject, 20);
    EXPECT_GT(game::GameManager::TotalBaseTwoObject, 20);
    EXPECT_GT(game::GameManager::TotalBaseThreeObject, 20);

    // The names the autoplay and the tests click by.
    for (const char* name :
         {"StompButton", "ZavelButton", "PickUpButton", "HealButton", "AttackButton", "ReviveButton",
          "PauseButton", "FailPanel", "CompletePanel", "PausePanel", "ObjectivePanel", "Loading", "Msg"}) {
        // The panels among these are looked up by name only; they may well be inactive at this
        // point, as find() also returns inactive objects.
        EXPECT_NE(find(name), nullptr) << name;
    }
    // Gathers over all three zones, so the check after the loop asks for at least one with
    // negative regeneration, whichever it is.
    bool draining = false;
    for (int n = 1; n <= 3; ++n) {
        engine::SceneObject* zone = find("Zone" + std::to_string(n));
        ASSERT_NE(zone, nullptr) << n;
        auto* red = zone->get_component<game::RedZone>();
        ASSERT_NE(red, nullptr) << n;
        EXPECT_EQ(red->baseNumber, n);
        EXPECT_FALSE(red->msg.empty()) << n;
        draining = draining || red->_Regeneration < 0.0f;
    }
    EXPECT_TRUE(draining) << "one zone drains the creature's health";
    // The search by tag passes over inactive objects, so the hidden creature gives a count of 0
    // here and 1 once the intro is over.
    EXPECT_EQ(world->find_with_tag("Player").size(), 0u) << "the intro hides the creature";
}

TEST_F(GameplayScene, TheIntroHandsOverToPlayWithoutAnError) {
    skip_intro();
    EXPECT_TRUE(find("PlayControl")->active_in_scene());
    EXPECT_TRUE(find("MainCamera")->active_in_scene());
    // As find() returns inactive objects too, nullptr means the cutscene was removed and not just
    // switched off.
    EXPECT_EQ(find("IntroCutscene"), nullptr) << "the intro's director removes its cutscene";
    EXPECT_FALSE(find("FadePanel")->active_self());
    EXPECT_EQ(world->find_with_tag("Player").size(), 1u);
    EXPECT_EQ(world->find_with_tag("position").size(), 1u) << "the stomp marker rides on the creature";
    EXPECT_EQ(world->find_with_tag("effect").size(), 0u) << "the burst is off until its button";
    // Two more seconds of play, so that errors from the first frames after the intro are caught as
    // well.
    world.step(120);
    EXPECT_TRUE(world.error_lines().empty()) << world.error_lines().front();
}

TEST_F(GameplayScene, AStompInsideBaseOneBreaksStructuresAndRaisesItsLabel) {
    skip_intro();
    engine::SceneObject* creature = find("Creature");
    engine::SceneObject* base = find("Base1");
    ASSERT_NE(base, nullptr);
    // Walked up to the base's headquarters, standing in its zone.
    creature->set_position(base->position() + engine::Vec3(0.0f, 0.1f, 8.0f));
    // The creature was moved by hand, so a few frames must pass for the zone to notice it and set
    // the current base number.
    world.step(5);
    EXPECT_EQ(session().CurentBasenumber, 1);
    // Counted just before the stomp and compared afterwards, so the test does not depend on how
    // many structures the description places.
    const int standing = static_cast<int>(world->find_with_tag("baseone").size());

    ASSERT_TRUE(engine::ui_testing::click(world.engine(), "StompButton"));
    auto* camera = find("MainCamera")->get_component<platform::ThirdPersonCamera>();
    ASSERT_NE(camera, nullptr);
    // Looks at the camera frame by frame for up to one second, because the landing comes some time
    // after the click and a single check after a fixed wait could miss the shake.
    EXPECT_TRUE(world.step_until([&] { return camera->shake_offset() > 0.0f; }, 60))
        << "the landing shakes the view";
    // Leaves time for the struck structures to break and drop out of the search by tag before they
    // are counted again.
    world.advance(2.0);
    EXPECT_LT(static_cast<int>(world->find_with_tag("baseone").size()), standing);
    EXPECT_NE(find("Base1Label/Percent")->get_component<engine::Text>()->text, "0%");
    EXPECT_TRUE(world.error_lines().empty()) << world.error_lines().front();
}

TEST_F(GameplayScene, AHealedBaseRegrowsAndTheCutsceneHandsBack) {
    skip_intro();
    game::GameManager& gm = session();
    // Base two has fallen and the creature stands in its zone.
    gm.BaseTwo = true;
    // The fallen base is set up through the manager's fields, which saves the test from destroying
    // it first.
    gm.CurentBasenumber = 2;
    // Shown by hand to match the state set above, since the click needs an active button.
    find("HealButton")->set_active(true);
    ASSERT_TRUE(engine::ui_testing::click(world.engine(), "HealButton"));
    world.step();
    EXPECT_FALSE(find("Creature")->active_in_scene()) << "the heal cutscene hides the creature";
    // Fifteen seconds have to cover the whole cutscene, up to the point where the creature is
    // active again.
    world.advance(15.0);
    EXPECT_TRUE(find("Base2Regrowth")->active_in_scene());
    EXPECT_TRUE(find("Creature")->active_in_scene());
    // Removed altogether: an inactive leftover would still be found.
    EXPECT_EQ(find("Base2HealCutscene"), nullptr);
    EXPECT_FALSE(gm.Complete) << "two bases still stand";
    EXPECT_TRUE(world.error_lines().empty()) << world.error_lines().front();
}

TEST_F(GameplayScene, TheLayoutEditorSwapsInForThePlayControlsItIsWiredTo) {
    skip_intro();
    auto* editor = game::UICustomization::Instance.get();
    ASSERT_NE(editor, nullptr);
    // Record order of the editor: each live control sits where its proxy's default puts it.
    const char* const live[] = {"AttackButton", "Joystick",   "StompButton", "ZavelButton",
                                "PickUpButton", "HealButton", "PauseButton", "ObjectiveButton"};
    // Has to hold before the loop, which uses the same index for the records and for `live`.
    ASSERT_EQ(editor->uiButtons.size(), std::size(live));
    for (size_t i = 0; i < std::size(live); ++i) {
        const auto& record = editor->uiButtons[i];
        ASSERT_TRUE(record.controllButton) << live[i];
        EXPECT_EQ(record.controllButton->object()->name(), live[i]);
        const engine::Vec2 at = record.controllButton->anchored_position;
        // The comparison is exact, so the stored default and the control's position in the scene
        // must be the same numbers, not merely close ones.
        EXPECT_EQ(at, engine::Vec2(record.vectorPosition.x, record.vectorPosition.y)) << live[i];
        // An anchored position is measured from the anchor. With different anchors the same
        // numbers would put the proxy and its control in different places on the screen.
        EXPECT_EQ(record.controllButton->anchor_min, record.dragableButton->anchor_min) << live[i];
    }

    ASSERT_TRUE(engine::ui_testing::click(world.engine(), "LayoutButton"));
    EXPECT_FALSE(find("PlayControl")->active_in_scene());
    EXPECT_TRUE(find("DrageableUICanvas")->active_in_scene());
    // The parent is part of the path, so the toolbar's own button is pressed and not another
    // object named Exit.
    ASSERT_TRUE(engine::ui_testing::click(world.engine(), "Toolbar/Exit"));
    EXPECT_TRUE(find("PlayControl")->active_in_scene());
    EXPECT_FALSE(find("DrageableUICanvas")->active_in_scene());
    EXPECT_TRUE(world.error_lines().empty()) << world.error_lines().front();
}

// Saving a layout nobody touched changes no control's look, in this run or the next; the editor names
// the controls as the play screen does.
TEST_F(GameplayScene, SavingAnUntouchedLayoutKeepsEveryControlsLook) {
    skip_intro();
    // Takes the name and colour of each image under the play controls, in tree order. The lambda
    // searches the scene anew on every call, so it still works after the reload below, when
    // pointers into the old scene would be stale.
    auto looks = [&] {
        std::vector<std::pair<std::string, engine::Color>> out;
        for (engine::Image* img : find("PlayControl")->get_components_in_children<engine::Image>(true)) {
            out.emplace_back(img->object()->name(), img->color);
        }
        return out;
    };
    const auto before = looks();
    // Two empty lists would compare equal and prove nothing.
    ASSERT_FALSE(before.empty());
    ASSERT_TRUE(engine::ui_testing::click(world.engine(), "LayoutButton"));
    // Both labels are checked for first, because the lines below use them without a test for null.
    for (const char* label : {"Attack/Face/Label", "Objectives/Art/Label"}) {
        ASSERT_NE(find(label), nullptr) << label;
    }
    EXPECT_EQ(find("Attack/Face/Label")->get_component<engine::Text>()->text, "SMASH");
    EXPECT_EQ(find("Objectives/Art/Label")->get_component<engine::Text>()->text, "OBJECTIVE");
    ASSERT_TRUE(engine::ui_testing::click(world.engine(), "Toolbar/Save"));
    world.step();
    // Compares names, colours and order together, so an image that was added, lost or tinted by
    // the save shows up.
    EXPECT_EQ(looks(), before);

    std::string error;
    // Loading the scene again in the same engine plays the part of the next run: the objects are
    // new, and the saved layout is applied to them from the start.
    ASSERT_TRUE(world->load_scene_now("Gameplay", error)) << error;
    world.step();
    skip_intro();
    EXPECT_EQ(looks(), before) << "the next run loads the saved layout in the same colours";
    EXPECT_TRUE(world.error_lines().empty()) << world.error_lines().front();
}

// [Screens kept clear of the banner]

// The bottom banner as the simulator places it on each screen, and every control a player can press
// on the menu and in the level laid out above it, at the sizes players run the game at.
class BannerClear : public ::testing::TestWithParam<engine::Vec2> {
protected:
    void SetUp() override {
        auto& files = world->system<engine::SceneFiles>();
        files.set_asset_root(kAssets);
        files.register_scenes();
        // The size comes before the inset and before any scene is loaded, so that the first layout
        // already has both.
        ui().set_screen_size(GetParam());
        // The banner's place is computed, not typed in, so the test follows the simulator if its
        // banner size changes. The result has y down, which makes min.y its upper edge.
        banner = platform::ads::detail::banner_rect(platform::ads::AdSize::smart_banner(),
                                                    platform::ads::AdPosition::Bottom, GetParam());
        // The strip as the ad layer reports it: pixels from the bottom edge.
        ui().set_safe_insets(0.0f, GetParam().y - banner.min.y);
    }
    engine::UiSystem& ui() { return world->system<engine::UiSystem>(); }

    // Every active control: buttons, the joystick and sliders; each on screen and clear of the banner.
    void expect_controls_clear(const std::string& where) {
        const engine::Vec2 screen = GetParam();
        // UI rectangles have y up; the banner's has y down.
        const float banner_top = screen.y - banner.min.y;
        int checked = 0;
        // Controls of three types are gathered into one list of base pointers, so that the same
        // checks run on all of them, root by root.
        for (const auto& root : world->roots()) {
            std::vector<engine::Component*> controls;
            for (auto* b : root->get_components_in_children<engine::Button>()) {
                controls.push_back(b);
            }
            for (auto* j : root->get_components_in_children<platform::TouchJoystick>()) {
                controls.push_back(j);
            }
            for (auto* sl : root->get_components_in_children<engine::Slider>()) {
                controls.push_back(sl);
            }
            for (engine::Component* c : controls) {
                auto* rt = c->object()->get_component<engine::RectTransform>();
                // A control without a RectTransform or outside any canvas has no place on the
                // screen to check, so it is passed over and not counted.
                if (!rt || !rt->canvas()) {
                    continue;
                }
                const engine::UiRect r = rt->screen_rect();
                const std::string name = where + ": " + c->object()->path();
                // The lower edge of the control must be at or above the banner's upper edge. The
                // hundredth of a pixel allows for rounding in the layout's scaling.
                EXPECT_GE(r.min.y, banner_top - 0.01f) << name << " reaches under the banner";
                EXPECT_GE(r.min.x, -0.01f) << name;
                EXPECT_LE(r.max.x, screen.x + 0.01f) << name;
                EXPECT_LE(r.max.y, screen.y + 0.01f) << name;
                ++checked;
            }
        }
        // At least four controls must have been checked; otherwise a screen that failed to show
        // anything would pass.
        EXPECT_GT(checked, 3) << where;
    }
    // Every text drawn is at least 12 pixels tall.
    void expect_readable_text(const std::string& where) {
        engine::UiDrawList list;
        // Built at the tested size, so the font sizes in the list are already scaled for that
        // screen. The smallest one, 640 by 360, is the hardest on the 12-pixel limit.
        engine::build_ui_draw_list(world.engine(), static_cast<int>(GetParam().x),
                                   static_cast<int>(GetParam().y), list);
        int texts = 0;
        for (const engine::UiDrawItem& item : list.items) {
            if (item.kind == engine::UiDrawItem::Kind::Text) {
                EXPECT_GE(item.font_size, 12.0f) << where << ": '" << item.text << "'";
                ++texts;
            }
        }
        // Guards against a pass on a screen that draws hardly any text.
        EXPECT_GT(texts, 3) << where;
    }

    TestWorld world;
    platform::ads::ScreenRect banner;
};

TEST_P(BannerClear, MenuAndLevelControlsSitAboveTheBannerAndTheirTextsAreReadable) {
    std::string error;
    ASSERT_TRUE(world->load_scene_now("MainMenu", error)) << error;
    world.step();
    expect_controls_clear("MainMenu");
    expect_readable_text("MainMenu");

    ASSERT_TRUE(world->load_scene_now("Gameplay", error)) << error;
    world.step();
    // The intro has to end first, as the play controls are not back until then.
    world.advance(16.0);
    expect_controls_clear("Gameplay");
    expect_readable_text("Gameplay");
    // Paused through the manager rather than by a click; the pause screen is checked for the place
    // of its controls only.
    game::GameManager::instance->GamePause();
    expect_controls_clear("Gameplay paused");
    // Resumed so that the editor is opened from play and not from the pause screen.
    game::GameManager::instance->GameResume();
    ASSERT_TRUE(engine::ui_testing::click(world.engine(), "LayoutButton"));
    expect_controls_clear("layout editor");
}

// Three of the sizes are 16:9, 1280 by 800 is 16:10 and 2400 by 1080 is 20:9, so both the shape of
// the screen and its scale vary.
INSTANTIATE_TEST_SUITE_P(Screens, BannerClear,
                         ::testing::Values(engine::Vec2(1280.0f, 720.0f), engine::Vec2(1280.0f, 800.0f),
                                           engine::Vec2(1920.0f, 1080.0f), engine::Vec2(2400.0f, 1080.0f),
                                           engine::Vec2(640.0f, 360.0f)),
                         [](const ::testing::TestParamInfo<engine::Vec2>& info) {
                             // gtest allows only letters, digits and underscores in these names.
                             // The cast to int drops the decimals that to_string would print for a
                             // float, which gives "1280x720".
                             return std::to_string(static_cast<int>(info.param.x)) + "x" +
                                    std::to_string(static_cast<int>(info.param.y));
                         });

} // namespace
