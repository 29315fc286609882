// Scene loading by name: replacement at the end of the frame, surviving objects, failed builds.
#include "recorder.h"
#include "test_world.h"

#include <gtest/gtest.h>

using core_tests::journal;
using core_tests::Recorder;
using engine::Ref;
using engine::SceneObject;
using testing_support::TestWorld;

namespace {

void register_scenes(engine::Engine& e) {
    e.register_scene("MainMenu", [](engine::Engine& en, std::string&) {
        auto* menu = en.create_object("Menu");
        menu->add_component<Recorder>()->label = "menu";
        return true;
    });
    e.register_scene("Gameplay", [](engine::Engine& en, std::string&) {
        auto* a = en.create_object("A");
        a->set_tag("baseone");
        auto* b = en.create_object("B");
        b->set_tag("baseone");
        // Created calls run after the whole scene is built, so both are found by tag.
        auto* r = a->add_component<Recorder>();
        r->label = "gameplay";
        return true;
    });
    e.register_scene("Broken", [](engine::Engine& en, std::string& error) {
        en.create_object("Half");
        error = "scene: Broken.json: Root: unknown component 'Nope'";
        return false;
    });
}

TEST(Scenes, LoadReplacesAllButSurvivingObjectsAtTheEndOfTheFrame) {
    journal().clear();
    TestWorld world;
    register_scenes(world.engine());
    std::string error;
    ASSERT_TRUE(world->load_scene_now("MainMenu", error)) << error;
    SceneObject* keeper = world.object("AdsManager");
    keeper->set_survives_scene_change(true);
    Ref<SceneObject> keep(keeper);
    Ref<SceneObject> menu(world->find("Menu"));
    ASSERT_TRUE(menu);
    world->load_scene("Gameplay");
    EXPECT_TRUE(menu) << "the load waits for the end of the frame";
    world.step();
    EXPECT_FALSE(menu);
    EXPECT_TRUE(keep);
    EXPECT_EQ(world->scene_name(), "Gameplay");
    EXPECT_EQ(world->find_with_tag("baseone").size(), 2u);
    EXPECT_NE(std::find(journal().begin(), journal().end(), "menu:removed"), journal().end());
    EXPECT_NE(std::find(journal().begin(), journal().end(), "gameplay:created"), journal().end());
}

TEST(Scenes, FailedBuildKeepsTheOldSceneAndLoadsNothing) {
    TestWorld world;
    register_scenes(world.engine());
    std::string error;
    ASSERT_TRUE(world->load_scene_now("MainMenu", error)) << error;
    EXPECT_FALSE(world->load_scene_now("Broken", error));
    EXPECT_EQ(error, "scene: Broken.json: Root: unknown component 'Nope'");
    EXPECT_NE(world->find("Menu"), nullptr);
    EXPECT_EQ(world->find("Half"), nullptr);
    EXPECT_EQ(world->scene_name(), "MainMenu");
    EXPECT_FALSE(world->load_scene_now("Nowhere", error)) << error;
}

// A load asked for during play (the menu's play button, a scene change by the game) that fails leaves the
// old scene whole and running, and says so where the app can see it.
TEST(Scenes, FailedLoadAtTheEndOfAFrameKeepsTheOldSceneAndReportsIt) {
    journal().clear();
    TestWorld world;
    register_scenes(world.engine());
    std::string error;
    ASSERT_TRUE(world->load_scene_now("MainMenu", error)) << error;
    Ref<SceneObject> menu(world->find("Menu"));
    EXPECT_EQ(world->scene_load_error(), "");
    world->load_scene("Broken");
    world.step();
    EXPECT_EQ(world->scene_load_error(), "scene: Broken.json: Root: unknown component 'Nope'");
    ASSERT_TRUE(menu);
    EXPECT_TRUE(menu->active_in_scene());
    EXPECT_EQ(world->find("Half"), nullptr);
    EXPECT_EQ(world->scene_name(), "MainMenu");
    EXPECT_EQ(std::find(journal().begin(), journal().end(), "menu:removed"), journal().end());
    world.step();
    EXPECT_NE(world->scene_load_error(), "") << "kept until the app has dealt with it";
    world->clear_scene_load_error();
    world->load_scene("Gameplay");
    world.step();
    EXPECT_EQ(world->scene_load_error(), "");
    EXPECT_EQ(world->scene_name(), "Gameplay");
}

TEST(Scenes, SceneChangeSavesThePreferenceStore) {
    TestWorld world;
    register_scenes(world.engine());
    const std::string path = ::testing::TempDir() + "/scene_change_prefs.json";
    std::remove(path.c_str());
    world->prefs().set_path(path);
    world->prefs().set_int("SpawnPos", 2);
    std::string error;
    ASSERT_TRUE(world->load_scene_now("MainMenu", error)) << error;
    engine::PreferenceStore reread(path);
    reread.load();
    EXPECT_EQ(reread.get_int("SpawnPos", -1), 2);
}

} // namespace

namespace {

std::vector<std::string> names(const std::vector<SceneObject*>& objs) {
    std::vector<std::string> out;
    for (const SceneObject* o : objs) {
        out.push_back(o->name());
    }
    return out;
}

// Removal leaves what stays in its order: roots, children and the tag index alike, across many
// removals in one frame (the lists are squeezed in one pass, not per object).
TEST(Scenes, RemovingManyKeepsTheOrderOfWhatStays) {
    TestWorld world;
    SceneObject* holder = world.object("Holder");
    std::vector<SceneObject*> roots;
    std::vector<SceneObject*> kids;
    for (int i = 0; i < 40; ++i) {
        roots.push_back(world.object("R" + std::to_string(i)));
        roots.back()->set_tag("Piece");
        kids.push_back(world.object("K" + std::to_string(i), holder));
    }
    for (int i = 0; i < 40; ++i) {
        if (i % 3 != 0) {
            world->remove(roots[static_cast<size_t>(i)]);
            world->remove(kids[static_cast<size_t>(i)]);
        }
    }
    world.step();
    std::vector<std::string> want;
    std::vector<std::string> want_kids;
    for (int i = 0; i < 40; i += 3) {
        want.push_back("R" + std::to_string(i));
        want_kids.push_back("K" + std::to_string(i));
    }
    EXPECT_EQ(names(world->find_with_tag("Piece")), want);
    std::vector<std::string> root_names;
    for (const auto& r : world->roots()) {
        if (r->name()[0] == 'R') {
            root_names.push_back(r->name());
        }
    }
    EXPECT_EQ(root_names, want);
    std::vector<std::string> child_names;
    for (size_t i = 0; i < holder->child_count(); ++i) {
        child_names.push_back(holder->child(i)->name());
    }
    EXPECT_EQ(child_names, want_kids);

    // A tag given again after the holes were squeezed goes to the end.
    roots[0]->set_tag("Other");
    roots[0]->set_tag("Piece");
    want.erase(want.begin());
    want.push_back("R0");
    EXPECT_EQ(names(world->find_with_tag("Piece")), want);
}

// A few removals among many roots (the usual frame: an effect or a shot goes) leave the rest in order,
// wherever in the list the removed ones were, in one frame or over several.
TEST(Scenes, RemovingAFewRootsKeepsTheOrderOfWhatStays) {
    struct Case {
        const char* name;
        std::vector<std::vector<int>> removed_per_frame;
    };
    const Case cases[] = {
        {"the newest", {{39}}},
        {"the oldest", {{0}}},
        {"first, middle and last together", {{0, 20, 39}}},
        {"the two newest, then one from the middle", {{38, 39}, {17}}},
        {"out of order in one frame", {{25, 3, 31}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorld world;
        SceneObject* pattern = world->create_template("Pattern");
        std::vector<SceneObject*> roots;
        for (int i = 0; i < 40; ++i) {
            roots.push_back(world.object("R" + std::to_string(i)));
        }
        std::vector<bool> gone(40, false);
        for (const auto& frame : c.removed_per_frame) {
            for (int i : frame) {
                world->remove(roots[static_cast<size_t>(i)]);
                gone[static_cast<size_t>(i)] = true;
            }
            world.step();
            std::vector<std::string> want;
            for (int i = 0; i < 40; ++i) {
                if (!gone[static_cast<size_t>(i)]) {
                    want.push_back("R" + std::to_string(i));
                }
            }
            std::vector<std::string> got;
            for (const auto& r : world->roots()) {
                got.push_back(r->name());
            }
            EXPECT_EQ(got, want);
        }
        // The template is untouched by removals among the roots, and one made and removed goes too.
        SceneObject* copy = world->instantiate(pattern);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(world->roots().back().get(), copy);
        world->remove(copy);
        world.step();
        EXPECT_NE(world->roots().back()->name(), "Pattern");
        EXPECT_NE(world->instantiate(pattern), nullptr);
    }
}

// Removing a template and roots in one frame takes each from its own list.
TEST(Scenes, RemovingATemplateWithRootsTakesBothAway) {
    TestWorld world;
    SceneObject* pattern = world->create_template("Pattern");
    const Ref<SceneObject> pattern_ref(pattern);
    std::vector<SceneObject*> roots;
    for (int i = 0; i < 40; ++i) {
        roots.push_back(world.object("R" + std::to_string(i)));
    }
    world->remove(roots[39]);
    world->remove(pattern);
    world->remove(roots[5]);
    world.step();
    ASSERT_EQ(world->roots().size(), 38u);
    EXPECT_EQ(world->roots()[5]->name(), "R6");
    EXPECT_EQ(world->roots().back()->name(), "R38");
    EXPECT_FALSE(pattern_ref);
}

} // namespace
