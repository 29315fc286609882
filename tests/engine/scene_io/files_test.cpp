// Scenes by name from the asset folder, checking a whole folder, the inspector dump, writing limits.
#include "fixtures.h"
#include "test_world.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using engine::SceneFiles;
using engine::SceneObject;
using scene_io_tests::Probe;
using scene_io_tests::TempAssets;
using testing_support::TestWorld;

namespace {

// Three files are written but only the two .json ones become scenes, each under its file name
// without the extension.
TEST(SceneFilesByName, RegisteredScenesReplaceEachOther) {
    TempAssets assets;
    assets.write("scenes/MainMenu.json", R"({"objects": [{"name": "Menu"}]})");
    assets.write("scenes/Gameplay.json", R"({"objects": [{"name": "Map"}, {"name": "Session"}]})");
    assets.write("scenes/notes.txt", "not a scene");
    TestWorld world;
    auto& files = world->system<SceneFiles>();
    files.set_asset_root(assets.root());
    EXPECT_EQ(files.register_scenes(), 2);
    EXPECT_TRUE(world->has_scene("MainMenu"));
    EXPECT_FALSE(world->has_scene("notes"));

    // Unlike load_scene_now, load_scene hands back no result here, so each request is followed by
    // a step before the test looks at the world.
    world->load_scene("MainMenu");
    world.step();
    EXPECT_NE(world->find("Menu"), nullptr);
    world->load_scene("Gameplay");
    world.step();
    EXPECT_EQ(world->scene_name(), "Gameplay");
    EXPECT_EQ(world->find("Menu"), nullptr);
    // Two roots are exactly Map and Session, so Menu was replaced and not added to.
    EXPECT_EQ(world->roots().size(), 2u);
}

// A phone's package cannot be listed, so only what the build's manifest lists is a scene.
TEST(SceneFilesByName, ScenesAreFoundThroughTheManifestOnly) {
    TempAssets assets;
    assets.write("scenes/Listed.json", R"({"objects": [{"name": "A"}]})");
    // A file in a subfolder of scenes/ does not become a scene, which is why the count below is 1
    // and "Nested" is unknown.
    assets.write("scenes/deeper/Nested.json", R"({"objects": [{"name": "B"}]})");
    // Present on disk but not listed: written behind the manifest's back.
    std::ofstream(assets.root() + "/scenes/Unlisted.json") << R"({"objects": []})";
    TestWorld world;
    auto& files = world->system<SceneFiles>();
    files.set_asset_root(assets.root());
    EXPECT_EQ(files.register_scenes(), 1);
    EXPECT_TRUE(world->has_scene("Listed"));
    EXPECT_FALSE(world->has_scene("Unlisted"));
    EXPECT_FALSE(world->has_scene("Nested"));

    // A second world starts with no scenes registered, so the zero below cannot be confused with
    // results from the first one.
    TestWorld bare;
    auto& none = bare->system<SceneFiles>();
    // The root is set one level too deep. Registering then returns 0 and logs the reason, and the
    // test goes on normally.
    none.set_asset_root(assets.root() + "/scenes");
    EXPECT_EQ(none.register_scenes(), 0);
    EXPECT_TRUE(bare.logged_containing("no manifest")) << "a folder without one says why nothing loads";
}

// Both folders are covered: Good.json needs the template Fine, and Worse.json is itself a
// template, whose message still starts with "scene:".
TEST(SceneFilesCheck, ValidateAssetsNamesEveryFileThatDoesNotLoad) {
    TempAssets assets;
    assets.write("scenes/Good.json", R"({"objects": [{"name": "A", "components": [
        {"type": "Spawner", "fields": {"Effect": {"template": "Fine"}}}]}]})");
    assets.write("scenes/Bad.json", R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})");
    assets.write("templates/Fine.json", R"({"objects": [{"name": "Fine"}]})");
    assets.write("templates/Worse.json", R"({"objects": [{"name": "Worse", "tag": 3}]})");
    const auto problems = engine::validate_assets(assets.root());
    // The lists are compared whole, so the order counts too: the scene's problem comes before the
    // template's, and the two good files add nothing.
    EXPECT_EQ(problems, (std::vector<std::string>{
                            "scene: Bad.json: A: unknown component 'Nope'",
                            "scene: Worse.json: Worse: key 'tag': expected a string, got 3",
                        }));
    // A missing folder is reported as a problem of its own, since an empty list would read as
    // every file being fine.
    EXPECT_EQ(engine::validate_assets(assets.root() + "/none"),
              std::vector<std::string>{"scene: no asset folder " + assets.root() + "/none"});
}

// The expected text also pins what the file never says: Clip shows its class default "click", and
// the empty Spares list is printed. Root sits at (1, 0, 0) while Canvas shows (0, 0, 0), so
// positions are relative to the parent.
TEST(SceneFilesDump, PrintsTheTreeWithEveryField) {
    TestWorld world;
    const char* text = R"({"objects": [{"name": "Root", "id": "root", "position": [1, 0, 0], "children": [
        {"name": "Canvas", "active": false, "components": [
            {"type": "Beeper", "enabled": false},
            {"type": "Needy", "fields": {"Player": {"ref": "root"}}}]}]}]})";
    std::string error;
    ASSERT_TRUE(world->system<SceneFiles>().load_scene_text(text, "Dump.json", error)) << error;
    EXPECT_EQ(engine::dump_scene(world.engine()), "scene (unnamed)\n"
                                                  "  Root pos(1, 0, 0)\n"
                                                  "    Canvas (inactive) pos(0, 0, 0)\n"
                                                  "      - Beeper (disabled)\n"
                                                  "          Clip: \"click\"\n"
                                                  "      - Needy\n"
                                                  "          Player: Root\n"
                                                  "          Spares: []\n");
}

TEST(SceneFilesWrite, ReferenceOutsideTheWrittenObjectsIsAnError) {
    TestWorld world;
    SceneObject* outside = world.object("Outside");
    SceneObject* inside = world.object("Inside");
    // Item 0 refers to the written object itself and is fine, so the error has to name item 1.
    inside->add_component<Probe>()->Targets = {inside, outside};
    std::string out;
    std::string error;
    EXPECT_FALSE(world->system<SceneFiles>().write_objects({inside}, out, error));
    EXPECT_EQ(error,
              "scene: write: Inside: Probe: field 'Targets': item 1: refers to Outside, which is neither "
              "written nor a template");
    // A removed target is simply unset.
    world->remove(outside);
    // The step lets the removal finish before the second write. The reference then counts as unset
    // and no longer as pointing outside.
    world.step();
    EXPECT_TRUE(world->system<SceneFiles>().write_objects({inside}, out, error)) << error;
    // The removed target stays as a null in its place, so the list keeps its length. "Inside" was
    // never given an id, and the writer uses its name as one.
    EXPECT_NE(out.find(R"("Targets": [{"ref": "Inside"}, null])"), std::string::npos) << out;
}

// The example in assets/README.md is a file that loads.
TEST(SceneFilesDocs, ReadmeExampleLoads) {
    // If the file cannot be opened, the text stays empty and the search for the opening fence
    // stops the test.
    std::ifstream in(std::string(BB_ASSETS_DIR) + "/README.md");
    std::stringstream buf;
    buf << in.rdbuf();
    const std::string readme = buf.str();
    const size_t start = readme.find("```json\n");
    ASSERT_NE(start, std::string::npos);
    // The opening fence with its newline is 8 characters long. Searching from start + 8 skips it,
    // as it would otherwise be found again as the closing one.
    const size_t end = readme.find("```", start + 8);
    ASSERT_NE(end, std::string::npos);
    const std::string example = readme.substr(start + 8, end - start - 8);

    TempAssets assets;
    // The example refers to this template, so it has to exist under the asset root before the text
    // is loaded.
    assets.write("templates/StompEffect.json", R"({"objects": [{"name": "StompEffect"}]})");
    TestWorld world;
    auto& files = world->system<SceneFiles>();
    files.set_asset_root(assets.root());
    std::string error;
    ASSERT_TRUE(files.load_scene_text(example, "README.md", error)) << error;
    SceneObject* player = world->find("Root/Player");
    ASSERT_NE(player, nullptr);
    auto* spawner = player->get_component<scene_io_tests::Spawner>();
    ASSERT_NE(spawner, nullptr);
    // Comparing pointers shows that the field and find_template share one template object and do
    // not each load a copy.
    EXPECT_EQ(spawner->Effect.get(), files.find_template("StompEffect", error));
    EXPECT_EQ(spawner->Sound.get(), player->get_component<engine::AudioSource>());
}

} // namespace
