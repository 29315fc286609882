// Component classes are known by name through the registration functions alone: every name a file under
// assets/ uses is registered in this plainly linked binary, and a name nobody registered still fails the
// load with the loader's message.
#include "engine/core/component.h"
#include "engine/scene_io/scene_io.h"
#include "game/registration.h"
#include "test_world.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// Component names in one document: the types of components, and the components references point at.
void collect_names(const Json& j, const std::string& file, std::map<std::string, std::string>& out) {
    if (j.is_object()) {
        if (j.contains("components") && j["components"].is_array()) {
            for (const Json& c : j["components"]) {
                if (c.is_object() && c.contains("type") && c["type"].is_string()) {
                    out.emplace(c["type"].get<std::string>(), file);
                }
            }
        }
        if (j.contains("ref") && j.contains("component") && j["component"].is_string()) {
            out.emplace(j["component"].get<std::string>(), file);
        }
        for (const auto& [key, value] : j.items()) {
            collect_names(value, file, out);
        }
    } else if (j.is_array()) {
        for (const Json& item : j) {
            collect_names(item, file, out);
        }
    }
}

TEST(Registration, EveryComponentNamedUnderAssetsIsRegistered) {
    // A registry of its own, so only the registration functions can have filled it.
    engine::ComponentRegistry registry;
    game::register_all_components(registry);

    std::map<std::string, std::string> names; // name -> first file naming it
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(BB_ASSETS_DIR)) {
        if (entry.path().extension() != ".json") {
            continue;
        }
        std::ifstream in(entry.path());
        const Json doc = Json::parse(in, nullptr, false);
        ASSERT_FALSE(doc.is_discarded()) << entry.path();
        collect_names(doc, fs::relative(entry.path(), BB_ASSETS_DIR).string(), names);
        ++files;
    }
    EXPECT_GE(files, 8);
    // The classes a whole-archive link used to be needed for are among them.
    for (const char* known :
         {"RedZone", "TW_Regular", "Zumo_DeactivateByTime", "MainMenu_Manager", "Renderer"}) {
        EXPECT_TRUE(names.count(known)) << known << " no longer named under assets/";
    }
    for (const auto& [name, file] : names) {
        const engine::ComponentType* type = registry.find(name);
        ASSERT_NE(type, nullptr) << file << " names '" << name << "', which no registration function lists";
        EXPECT_EQ(type->name, name);
    }
}

TEST(Registration, UnknownComponentFailsTheLoadNamingFileObjectAndName) {
    testing_support::TestWorld world;
    auto& files = world->system<engine::SceneFiles>();
    std::string error;
    const char* text = R"({"objects": [{"name": "Root", "children": [
        {"name": "Zone", "components": [{"type": "BoxCollider"}, {"type": "RedZon"}]}]}]})";
    EXPECT_FALSE(files.load_scene_text(text, "Gameplay.json", error));
    EXPECT_EQ(error, "scene: Gameplay.json: Root/Zone: unknown component 'RedZon'");
    EXPECT_TRUE(world->roots().empty());
}

} // namespace
