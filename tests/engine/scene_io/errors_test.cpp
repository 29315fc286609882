// A file that does not load fails with one message naming file, object, component and field, and
// leaves nothing behind.
#include "fixtures.h"
#include "test_world.h"

#include <gtest/gtest.h>

using engine::SceneFiles;
using scene_io_tests::journal;
using testing_support::TestWorld;

namespace {

// One row of the table. `what` labels the row in test output and becomes the test's name, so it
// must stay unique once punctuation and spaces are replaced. `message` is the whole expected
// error, compared with ==, so any change of wording in the reader has to be repeated here.
struct BadFile {
    const char* what;
    std::string text;
    std::string message;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the short label for a row
// instead of a dump of the struct's bytes.
void PrintTo(const BadFile& bad, std::ostream* os) {
    *os << bad.what;
}

// Wraps one object (with a good sibling before it, which must not survive the failure).
std::string scene_with(const std::string& object) {
    // The text leaves three lists open (top-level objects, Root's children, Canvas's children) and
    // the tail closes them in that order from the inside out, so `object` becomes child 0 of
    // Canvas. The ids "before" and "canvas" are there for rows to refer to or collide with.
    return R"({"objects": [{"name": "Before", "id": "before", "components": [{"type": "Probe"}]},
                           {"name": "Root", "children": [{"name": "Canvas", "id": "canvas", "children": [)" +
           object + "]}]}]}";
}

// `component` is pasted into the list as it is, so a caller can pass several components separated
// by commas, as the wrong-type row does with a Beeper and a Probe. The id "self" lets a component
// refer to its own object.
std::string panel_with(const std::string& component) {
    return scene_with(R"({"name": "PausePanel", "id": "self", "components": [)" + component + "]}");
}

// A count of zero or less gives an empty string.
std::string repeat(const std::string& part, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) {
        out += part;
    }
    return out;
}

// `levels` objects named L, each the only child of the one before.
std::string nested(int levels) {
    // For 2 levels this gives {"name": "L", "children": [{"name": "L", "children": []}]}: each
    // opening part needs its own "]}", and the innermost object has an empty child list.
    return repeat(R"({"name": "L", "children": [)", levels) + repeat("]}", levels);
}

// The path names each object from the root down to the one at fault. It ends in a colon and a
// space so that rows can append the component, the field or the complaint directly.
const std::string kAt = "scene: Gameplay.json: Root/Canvas/PausePanel: ";

// Each row breaks one thing and leaves the rest of its text valid, so the expected message can
// only come from that one mistake. In the unknown-field row, for example, "Tint" is a correct
// field beside the wrong "Colour". A new row needs a label of its own and the full message.
std::vector<BadFile> bad_files() {
    return {
        {"malformed", "{\n  \"objects\": [\n    {\"name\": }\n  ]\n}",
         "scene: Gameplay.json: malformed JSON at line 3, column 14: syntax error while parsing value - "
         "unexpected '}'; expected '[', '{', or a literal"},
        {"not an object list", R"({"objects": {}})",
         "scene: Gameplay.json: \"objects\" must be a list, got an object"},
        {"unknown top-level key", R"({"objects": [], "objcts": []})",
         "scene: Gameplay.json: unknown key 'objcts'"},
        {"object without a name", scene_with(R"({"id": "x"})"),
         "scene: Gameplay.json: Root/Canvas: child 0 has no \"name\" string"},
        {"unknown object key", scene_with(R"({"name": "PausePanel", "positon": [0, 0, 0]})"),
         kAt + "unknown key 'positon'"},
        {"wrong transform", scene_with(R"({"name": "PausePanel", "scale": [1, 1]})"),
         kAt + "key 'scale': expected [x, y, z], got a list of 2"},
        {"duplicate id", scene_with(R"({"name": "PausePanel", "id": "before"})"),
         kAt + "duplicate id 'before' (also on Before)"},
        {"unknown component", panel_with(R"({"type": "Imag"})"), kAt + "unknown component 'Imag'"},
        {"unknown component key", panel_with(R"({"type": "Probe", "feilds": {}})"),
         kAt + "Probe: unknown key 'feilds'"},
        {"unknown field",
         panel_with(R"({"type": "Probe", "fields": {"Tint": [1, 1, 1], "Colour": [1, 0, 0]}})"),
         kAt + "Probe: unknown field 'Colour'"},
        {"string for a number", panel_with(R"({"type": "Probe", "fields": {"Speed": "fast"}})"),
         kAt + "Probe: field 'Speed': expected a number, got a string"},
        {"fraction for a whole number", panel_with(R"({"type": "Probe", "fields": {"Count": 2.5}})"),
         kAt + "Probe: field 'Count': expected a whole number, got 2.5"},
        {"whole number out of range", panel_with(R"({"type": "Probe", "fields": {"Count": 3000000000}})"),
         kAt + "Probe: field 'Count': the number 3000000000 is out of range"},
        {"number for a flag", panel_with(R"({"type": "Probe", "fields": {"Flag": 1}})"),
         kAt + "Probe: field 'Flag': expected true or false, got 1"},
        {"short colour", panel_with(R"({"type": "Probe", "fields": {"Tint": [1, 0]}})"),
         kAt + "Probe: field 'Tint': expected a colour [r, g, b] or [r, g, b, a], got a list of 2"},
        {"bad vector item", panel_with(R"({"type": "Probe", "fields": {"Offset": [0, "up", 0]}})"),
         kAt + "Probe: field 'Offset': expected [x, y, z], item 1: expected a number, got a string"},
        {"bad list item", panel_with(R"({"type": "Probe", "fields": {"Words": ["a", 2]}})"),
         kAt + "Probe: field 'Words': item 1: expected a string, got 2"},
        {"unknown enum name", panel_with(R"({"type": "Probe", "fields": {"Mode": "fast"}})"),
         kAt + "Probe: field 'Mode': expected one of 'Off', 'Slow', 'Fast', got 'fast'"},
        {"reference to a missing id",
         panel_with(R"({"type": "Probe", "fields": {"Target": {"ref": "pause"}}})"),
         kAt + "Probe: field 'Target': no object with id 'pause'"},
        {"reference written as a bare id", panel_with(R"({"type": "Probe", "fields": {"Target": "before"}})"),
         kAt + "Probe: field 'Target': expected a reference {\"ref\": id}, {\"template\": name} or null, "
               "got a string"},
        {"reference to an object without the component",
         panel_with(R"({"type": "Probe", "fields": {"Peer": {"ref": "before", "component": "Beeper"}}})"),
         kAt + "Probe: field 'Peer': 'before' has no Beeper component"},
        {"reference to a component of the wrong type", panel_with(R"({"type": "Beeper"},
                       {"type": "Probe", "fields": {"Peer": {"ref": "self", "component": "Beeper"}}})"),
         kAt + "Probe: field 'Peer': expected a reference to Probe, got Beeper"},
        {"implicit component missing",
         panel_with(R"({"type": "Probe", "fields": {"Peer": {"ref": "canvas"}}})"),
         kAt + "Probe: field 'Peer': 'canvas' has no Probe component"},
        {"component named for an object field",
         panel_with(R"({"type": "Probe", "fields": {"Target": {"ref": "self", "component": "Probe"}}})"),
         kAt + "Probe: field 'Target': expected a reference to an object, got one to a component"},
        {"bad item in a reference list",
         panel_with(R"({"type": "Probe", "fields": {"Targets": [{"ref": "before"}, {"ref": "gone"}]}})"),
         kAt + "Probe: field 'Targets': item 1: no object with id 'gone'"},
        {"required reference left unset", panel_with(R"({"type": "Needy"})"),
         kAt + "Needy: required field 'Player' is not set"},
        {"required reference set to null",
         panel_with(R"({"type": "Needy", "fields": {"Player": {"ref": "before"}, "Spares": [null]}})"),
         kAt + "Needy: required field 'Spares[0]' is not set"},
        {"nesting beyond reason", scene_with(nested(300)),
         "scene: Gameplay.json: Root/Canvas" + repeat("/L", 198) +
             ": child 0: objects nested deeper than 200"},
        {"missing template", panel_with(R"({"type": "Spawner", "fields": {"Effect": {"template": "Nope"}}})"),
         kAt + "Spawner: field 'Effect': no template 'Nope' (assets/templates/Nope.json not found)"},
        {"template name leaving the folder",
         panel_with(R"({"type": "Spawner", "fields": {"Effect": {"template": "../scenes/Gameplay"}}})"),
         kAt + "Spawner: field 'Effect': template name '../scenes/Gameplay' is not a plain file name"},
    };
}

// The fixture holds no state; it only hands a row to the test body, which builds a new world for
// each one.
class SceneErrors : public testing::TestWithParam<BadFile> {};

// The failure is checked from each side a caller could notice it: return value, error string, log,
// object tree and callbacks, then once more after a frame has run.
TEST_P(SceneErrors, FailWithOneMessageAndLoadNothing) {
    const BadFile& bad = GetParam();
    // The journal is shared by the whole test process, so entries left by an earlier test would
    // otherwise fail the check for no callbacks below.
    journal().clear();
    TestWorld world;
    // With one object already present, the test can tell a load that added nothing from one that
    // also cleared the world.
    world->create_object("Existing");
    std::string error;
    EXPECT_FALSE(world->system<SceneFiles>().load_scene_text(bad.text, "Gameplay.json", error));
    EXPECT_EQ(error, bad.message);
    // Comparing the whole list requires the message to be logged exactly once, with no second line
    // from an outer layer.
    EXPECT_EQ(world.error_lines(), std::vector<std::string>{bad.message});
    // This has to be an ASSERT, because the next line indexes the first root. If the good sibling
    // "Before" had been kept, there would be more than one root here.
    ASSERT_EQ(world->roots().size(), 1u) << "only what was there before";
    EXPECT_EQ(world->roots()[0]->name(), "Existing");
    EXPECT_TRUE(journal().empty()) << "no callbacks for a scene that failed";
    // A frame is run before counting again, so that anything the failed load had left pending
    // would show up in the count.
    world.step();
    EXPECT_EQ(world->object_count(), 1u);
}

// GoogleTest accepts only letters, digits and underscores in a parameter name and refuses
// duplicates, so "string for a number" becomes "string_for_a_number". Two labels that differ only
// in punctuation would collide.
INSTANTIATE_TEST_SUITE_P(Table, SceneErrors, testing::ValuesIn(bad_files()), [](const auto& info) {
    std::string name = info.param.what;
    for (char& ch : name) {
        // The cast matters because std::isalnum is undefined for negative values, which a plain
        // char can hold for bytes above 127.
        ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    }
    return name;
});

// A scene registered by name that fails keeps the old scene and reports through the engine.
TEST(SceneErrorsByName, FailedSceneKeepsTheRunningOne) {
    // Declared before the world, so the folder is still on disk until the world has been
    // destroyed.
    scene_io_tests::TempAssets assets;
    assets.write("scenes/Menu.json", R"({"objects": [{"name": "Menu"}]})");
    assets.write("scenes/Gameplay.json", panel_with(R"({"type": "Needy"})"));
    TestWorld world;
    auto& files = world->system<SceneFiles>();
    files.set_asset_root(assets.root());
    // Both files count, although Gameplay.json cannot load: registering does not report a bad
    // component, loading does.
    EXPECT_EQ(files.register_scenes(), 2);
    std::string error;
    // Menu has to be running first, or there would be no old scene for the failed load to keep.
    ASSERT_TRUE(world->load_scene_now("Menu", error)) << error;
    EXPECT_FALSE(world->load_scene_now("Gameplay", error));
    // The message is the same as for text loaded directly: it names the file as Gameplay.json,
    // without its folder.
    EXPECT_EQ(error, kAt + "Needy: required field 'Player' is not set");
    EXPECT_EQ(world->scene_name(), "Menu");
    EXPECT_NE(world->find("Menu"), nullptr);
    // "Before" is the valid first object of the failing file, so its absence shows that not even
    // the good part was kept.
    EXPECT_EQ(world->find("Before"), nullptr);
}

} // namespace
