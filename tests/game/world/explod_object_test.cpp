// Destructible structures: the bar on surviving hits, destruction at 0 or below, children detached at
// the first frame and demolished first, trees planted at their markers, the fire, and the base reports.
#include "game/world/explod_object.h"

#include "engine/components/components.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/world/tree_grow.h"
#include "world_fixture.h"

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include <string>
#include <vector>

using engine::Ref;
using engine::SceneObject;
using engine::Vec3;
using game::ExplodObject;

namespace world_tests {

// Writes the tags of the watched structures to the journal each time its object is switched on or
// copied in, so a test sees what the session had been told at each step of one destroying hit.
class TagJournal : public engine::Component {
    BB_COMPONENT(TagJournal)
public:
    // Static, so that copies made from a template in the middle of a hit write to the same list as
    // objects placed by the test. The order of the lines is then the order of events.
    static inline std::vector<std::string> journal;
    // The tags appear on a line in the order of this list. With Hall, Left and Right watched,
    // "RightFire: basetwo Untagged baseone" says that Left has been reported while Hall and Right
    // have not.
    static inline std::vector<Ref<SceneObject>> watched;

    void on_enabled() override {
        std::string line = object()->name() + ":";
        for (const auto& w : watched) {
            // The reference turns false once its object is removed, so a structure taken away
            // early shows up as a word in the line and not as a crash.
            line += " " + (w ? w->tag() : std::string("gone"));
        }
        journal.push_back(line);
    }
};

namespace {

class Structure : public WorldTest {
protected:
    void SetUp() override {
        // The session receives the reports and the fragmenter breaks the meshes up. Both are in
        // place before a test adds its structures.
        session = add_session();
        fragmenter = add_fragmenter();
        // The lists outlive the fixture, so lines and references from an earlier test in the same
        // process have to be dropped here.
        TagJournal::journal.clear();
        TagJournal::watched.clear();
    }

    // A floating bar under `s`, with its fill.
    engine::Image* give_bar(ExplodObject* s) {
        // The fill hangs below the bar, so switching the bar alone hides both. The structure
        // controls the bar through healthCanvas and the fill level through healthImage.
        SceneObject* bar = world.object("Bar", s->object());
        bar->set_local_position({0.0f, 3.0f, 0.0f});
        auto* fill = world.object("Fill", bar)->add_component<engine::Image>();
        s->healthCanvas = bar;
        s->healthImage = fill;
        return fill;
    }

    SceneObject* give_fire(ExplodObject* s, Vec3 local) {
        // Named after its structure, which lets a journal line tell whose fire was lit.
        SceneObject* fire = world.object(s->object()->name() + "Fire", s->object());
        fire->set_local_position(local);
        // Starts switched off because being switched on is what destruction does to it, and that
        // switch is also what a TagJournal on it records.
        fire->set_active(false);
        s->Fire = fire;
        return fire;
    }

    // A tree template with its growth component, turned by `yaw` degrees.
    SceneObject* tree_template(const std::string& name, float yaw) {
        // A template is not part of the scene: world->find does not return it, which is why
        // finding the same name later proves that a copy was planted.
        SceneObject* t = world->create_template(name);
        t->set_rotation(glm::angleAxis(glm::radians(yaw), Vec3(0.0f, 1.0f, 0.0f)));
        t->add_component<game::TreeGrow>();
        return t;
    }

    SceneObject* marker(ExplodObject* s, const std::string& name, Vec3 local) {
        // Gives the place where a tree grows. The same object is hidden during the growth and
        // shown afterwards as the standing tree.
        SceneObject* m = world.object(name, s->object());
        m->set_local_position(local);
        return m;
    }

    // Right after the hit the object may still exist, switched off, and a frame later it may be
    // gone. Either state counts as broken up.
    bool broken_up(const Ref<SceneObject>& obj) const { return !obj || !obj->active_self(); }

    game::GameManager* session = nullptr;
    platform::MeshFragmenter* fragmenter = nullptr;
};

TEST_F(Structure, DefaultHealthFallsToOneStompAndTheBarNeverShows) {
    ExplodObject* hut = structure("Hut", "baseone", {0.0f, 0.0f, 0.0f});
    give_bar(hut);
    world.step();
    EXPECT_FLOAT_EQ(hut->Health, 50.0f);
    EXPECT_FALSE(hut->healthCanvas->active_self()) << "the bar starts hidden";
    // Whatever the holder shows by then, the structure breaks up with the mesh it was created with.
    hut->Mesh_Filter->mesh = "box";
    // Held as a reference before the hit, because the component pointer must not be used once the
    // structure has been removed.
    Ref<SceneObject> obj = hut->object();

    hut->TPSApplyDamage(300.0f);
    // Health is not clamped at zero: 50 - 300 gives -250.
    EXPECT_FLOAT_EQ(hut->Health, -250.0f);
    EXPECT_FALSE(hut->healthCanvas->active_self());
    EXPECT_FALSE(hut->is_invoking("DisableHealth")) << "the bar is only timed after a hit it survives";
    EXPECT_EQ(hut->Mesh_Filter->mesh, "cylinder");
    EXPECT_EQ(obj->tag(), "Untagged") << "reported to the session";
    // The hut is the single structure this test tags "baseone", so losing it completes the base.
    EXPECT_EQ(session->TeskText[0]->text, "100%");
    EXPECT_GT(fragmenter->live_fragments(), 0u);
    world.step();
    EXPECT_FALSE(obj) << "the fragmenter takes the structure away";
}

TEST_F(Structure, ASurvivingHitShowsTheBarAtHalfFacingTheCameraForFourSeconds) {
    SceneObject* eye = world.object("Camera");
    eye->set_position({6.0f, 8.0f, -12.0f});
    eye->add_component<engine::Camera>();
    // The fill is measured against the starting health: 600 - 300 leaves 300, and 300 / 600 is
    // 0.5.
    ExplodObject* tower = structure("Tower", "basetwo", {2.0f, 0.0f, 3.0f}, 600.0f);
    engine::Image* fill = give_bar(tower);
    world.step();

    tower->TPSApplyDamage(300.0f);
    SceneObject* bar = tower->healthCanvas.get();
    ASSERT_TRUE(bar->active_self());
    EXPECT_FLOAT_EQ(fill->fill_amount(), 0.5f);
    // The bar hangs at (2, 3, 3) and the camera is at (6, 8, -12), so the direction is (4, 5,
    // -15). The upward part means the bar has to tilt as well as turn, and a turn about the
    // vertical axis alone would miss the bound.
    const Vec3 to_camera = glm::normalize(eye->position() - bar->position());
    EXPECT_GT(glm::dot(bar->forward(), to_camera), 0.9999f);
    EXPECT_EQ(tower->object()->tag(), "basetwo") << "a survivor reports nothing";

    // The two waits bracket the limit: still shown at 3.9 seconds, hidden by 4.05.
    world.advance(3.9);
    EXPECT_TRUE(bar->active_self());
    world.advance(0.15);
    EXPECT_FALSE(bar->active_self());
}

TEST_F(Structure, ASecondHitWithinTheBarTimeDestroysAndHidesTheBarAtOnce) {
    ExplodObject* tower = structure("Tower", "basetwo", {0.0f, 0.0f, 0.0f}, 600.0f);
    give_bar(tower);
    world.step();
    tower->TPSApplyDamage(300.0f);
    world.advance(2.0);
    ASSERT_TRUE(tower->healthCanvas->active_self());

    // The second hit brings health to exactly 0, which already destroys. The bar still has two
    // seconds to run at this point and must go without waiting for them.
    tower->TPSApplyDamage(300.0f);
    EXPECT_FALSE(tower->healthCanvas->active_self());
    // The object can still be read here, since the fragmenter takes it away on a later step and
    // not inside the hit.
    EXPECT_EQ(tower->object()->tag(), "Untagged");
}

TEST_F(Structure, EachSurvivingHitRestartsTheBarTime) {
    ExplodObject* wall = structure("Wall", "baseone", {0.0f, 0.0f, 0.0f}, 1000.0f);
    engine::Image* fill = give_bar(wall);
    world.step();
    wall->TPSApplyDamage(300.0f);
    world.advance(2.0);
    // Leaves 1000 - 600 = 400, a fill of 0.4. This hit comes at 2.0 seconds and moves the hiding
    // to 6.0; if the first timer were kept, the bar would vanish at 4.0, before the check at 5.9.
    wall->TPSApplyDamage(300.0f);
    EXPECT_FLOAT_EQ(fill->fill_amount(), 0.4f);

    world.advance(3.9);
    EXPECT_TRUE(wall->healthCanvas->active_self()) << "5.9 s after the first hit, 3.9 s after the second";
    world.advance(0.15);
    EXPECT_FALSE(wall->healthCanvas->active_self());
}

TEST_F(Structure, HealthAtOrBelowZeroDestroys) {
    struct Case {
        float health;
        float damage;
        bool destroyed;
    };
    // The pair 300.5 and 300 leaves 0.5 and survives, so health is not rounded before the
    // comparison. The last two rows use other amounts to show that the damage passed in counts,
    // not a fixed 300.
    const Case cases[] = {{300.0f, 300.0f, true},
                          {50.0f, 300.0f, true},
                          {300.5f, 300.0f, false},
                          {40.0f, 40.0f, true},
                          {40.0f, 39.0f, false}};
    for (const Case& c : cases) {
        ExplodObject* s = structure("S", "basethree", {0.0f, 0.0f, 0.0f}, c.health);
        world.step();
        Ref<SceneObject> obj = s->object();
        s->TPSApplyDamage(c.damage);
        EXPECT_EQ(broken_up(obj), c.destroyed) << c.health << " - " << c.damage;
        EXPECT_EQ(obj->tag() == "Untagged", c.destroyed) << c.health << " - " << c.damage;
        // Clears the structure away whether it survived or not, so the next case does not share
        // its spot with a leftover.
        world->remove(obj.get());
        world.step();
    }
}

TEST_F(Structure, ChildrenStandAloneFromTheFirstFrameWhereTheyWere) {
    ExplodObject* keep = structure("Keep", "baseone", {4.0f, 0.0f, -2.0f}, 50.0f);
    // Turning and scaling the parent makes detaching a real test. The tower's local (1, 2, 0)
    // becomes about (1.73, 4, -1) after scale and turn, so it stands near (5.73, 4, -3). Dropping
    // the parent without converting the pose would move it.
    keep->object()->set_rotation(glm::angleAxis(glm::radians(30.0f), Vec3(0.0f, 1.0f, 0.0f)));
    keep->object()->set_local_scale({2.0f, 2.0f, 2.0f});
    ExplodObject* tower = structure("Tower", "baseone", {0.0f, 0.0f, 0.0f}, 50.0f, keep->object());
    tower->object()->set_local_position({1.0f, 2.0f, 0.0f});
    ExplodObject* flag = structure("Flag", "baseone", {0.0f, 0.0f, 0.0f}, 50.0f, tower->object());
    flag->object()->set_local_position({0.0f, 1.0f, 0.0f});
    ExplodObject* shed = structure("Shed", "baseone", {0.0f, 0.0f, 0.0f}, 50.0f, keep->object());
    shed->object()->set_active(false);
    ExplodObject* lone = structure("Lone", "baseone", {20.0f, 0.0f, 0.0f});
    // Recorded before the first frame, while the children still hang below their parents, for
    // comparison once they stand alone.
    const Vec3 tower_at = tower->object()->position();
    const Vec3 flag_at = flag->object()->position();
    const engine::Quat flag_turn = flag->object()->rotation();
    world.step();

    // The list starts with the structure itself and goes down the tree depth first: keep, tower,
    // then the flag below the tower. Code that walks it has to reckon with its own entry at the
    // front.
    ASSERT_EQ(keep->ChildExplodObject.size(), 3u) << "the inactive shed is not taken";
    EXPECT_EQ(keep->ChildExplodObject[0].get(), keep);
    EXPECT_EQ(keep->ChildExplodObject[1].get(), tower);
    EXPECT_EQ(keep->ChildExplodObject[2].get(), flag);
    EXPECT_EQ(tower->object()->parent(), nullptr);
    EXPECT_EQ(flag->object()->parent(), nullptr);
    EXPECT_EQ(shed->object()->parent(), keep->object());
    EXPECT_NEAR(glm::distance(tower->object()->position(), tower_at), 0.0f, 1e-4f);
    EXPECT_NEAR(glm::distance(flag->object()->position(), flag_at), 0.0f, 1e-4f);
    EXPECT_GT(std::abs(glm::dot(flag->object()->rotation(), flag_turn)), 0.9999f);
    EXPECT_NEAR(flag->object()->lossy_scale().x, 2.0f, 1e-4f);
    // With no child structures the list stays empty and does not hold the structure itself, unlike
    // the list of a parent.
    EXPECT_TRUE(lone->ChildExplodObject.empty());
    EXPECT_TRUE(tower->ChildExplodObject.empty()) << "its child was taken from it first";
}

TEST_F(Structure, OneHitReportsTheChildrenInOrderThenPlantsTreesThenReportsItself) {
    ExplodObject* hall = structure("Hall", "basetwo", {0.0f, 0.0f, 0.0f}, 100.0f);
    ExplodObject* left = structure("Left", "basetwo", {3.0f, 0.0f, 0.0f}, 100.0f, hall->object());
    // Tagged for another base than its parent. The report goes by each child's own tag, which is
    // why this one hit finishes both bases.
    ExplodObject* right = structure("Right", "baseone", {-3.0f, 0.0f, 0.0f}, 100.0f, hall->object());
    // Each fire shows in its structure's own demolition, just before that structure reports.
    for (ExplodObject* s : {hall, left, right}) {
        // The journal component is added while the fire is off, so its first line is written when
        // the demolition lights it.
        give_fire(s, {0.0f, 1.0f, 0.0f})->add_component<TagJournal>();
        TagJournal::watched.emplace_back(s->object());
    }
    SceneObject* tree = tree_template("Oak", 0.0f);
    tree->add_component<TagJournal>();
    hall->Trees.emplace_back(tree);
    hall->TreePostion.emplace_back(marker(hall, "OakSpot", {0.0f, 0.0f, 4.0f}));
    world.step();

    hall->TPSApplyDamage(300.0f);
    // Watched: Hall, Left, Right.
    const std::vector<std::string> expected{
        "LeftFire: basetwo basetwo baseone",
        "RightFire: basetwo Untagged baseone",
        "Oak: basetwo Untagged Untagged",
        "HallFire: basetwo Untagged Untagged",
    };
    EXPECT_EQ(TagJournal::journal, expected);
    EXPECT_EQ(hall->object()->tag(), "Untagged");
    // Children are demolished directly and not through TPSApplyDamage, so the 300 damage is not
    // subtracted from them.
    EXPECT_FLOAT_EQ(left->Health, 100.0f) << "a demolished child keeps its health";
    EXPECT_TRUE(session->BaseOne);
    EXPECT_TRUE(session->BaseTwo);
}

TEST_F(Structure, AnInactiveChildIsNeitherDemolishedNorReported) {
    ExplodObject* hall = structure("Hall", "basetwo", {0.0f, 0.0f, 0.0f});
    ExplodObject* annex = structure("Annex", "basetwo", {3.0f, 0.0f, 0.0f}, 50.0f, hall->object());
    ExplodObject* porch = structure("Porch", "basetwo", {-3.0f, 0.0f, 0.0f}, 50.0f, hall->object());
    world.step();
    ASSERT_EQ(hall->ChildExplodObject.size(), 3u);
    // Switched off after the first frame, when the hall already holds it in its list. The skip
    // therefore has to happen at the moment of the hit, not while the list is gathered.
    annex->object()->set_active(false);
    Ref<SceneObject> porch_obj = porch->object();
    world->remove(porch_obj.get());
    world.step();

    hall->TPSApplyDamage(300.0f);
    EXPECT_EQ(annex->object()->tag(), "basetwo");
    EXPECT_FALSE(porch_obj) << "a removed child is skipped";
    EXPECT_EQ(hall->object()->tag(), "Untagged");
    // Gives the fragmenter the frame it needs to take away whatever was handed to it; before this
    // step the check below would tell little.
    world.step();
    EXPECT_TRUE(Ref<ExplodObject>(annex)) << "not handed to the fragmenter";
}

TEST_F(Structure, AStructureOutsideTheBasesBreaksUpBurnsAndGrowsTreesButReportsNothing) {
    ExplodObject* barn = structure("Barn", "Scenery", {5.0f, 0.0f, 5.0f});
    SceneObject* fire = give_fire(barn, {0.0f, 2.0f, 0.0f});
    barn->Trees.emplace_back(tree_template("Pine", 0.0f));
    SceneObject* spot = marker(barn, "PineSpot", {1.0f, 0.0f, 0.0f});
    barn->TreePostion.emplace_back(spot);
    world.step();
    // The fire stands at (5, 2, 5) while it hangs below the barn. It has to keep that place after
    // being detached, or it would burn somewhere else.
    const Vec3 fire_at = fire->position();
    Ref<SceneObject> obj = barn->object();

    barn->TPSApplyDamage(300.0f);
    EXPECT_TRUE(broken_up(obj));
    EXPECT_TRUE(fire->active_self());
    EXPECT_EQ(fire->parent(), nullptr) << "the fire outlives the barn";
    EXPECT_NEAR(glm::distance(fire->position(), fire_at), 0.0f, 1e-4f);
    EXPECT_NE(world->find("Pine"), nullptr);
    EXPECT_EQ(obj->tag(), "Scenery");
    for (const auto& label : session->TeskText) {
        EXPECT_EQ(label->text, "");
    }
    // The barn is removed during this step. A fire still attached would go with it, so checking it
    // afterwards proves that the detachment holds.
    world.step();
    EXPECT_TRUE(fire->active_in_scene());
}

TEST_F(Structure, ThreeTreesGrowAtTheirMarkersAndGiveWayToThemTenSecondsLater) {
    ExplodObject* depot = structure("Depot", "basethree", {10.0f, 0.0f, 0.0f}, 50.0f);
    // The growth takes its turn from the template and its position from the marker. Unequal angles
    // and spots make a mixed-up pair show.
    const float yaws[] = {0.0f, 90.0f, 200.0f};
    const Vec3 spots[] = {{2.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 2.0f}, {-2.0f, 0.5f, -1.0f}};
    std::vector<SceneObject*> markers;
    for (int i = 0; i < 3; ++i) {
        depot->Trees.emplace_back(tree_template("Tree" + std::to_string(i), yaws[i]));
        markers.push_back(marker(depot, "Spot" + std::to_string(i), spots[i]));
        depot->TreePostion.emplace_back(markers.back());
    }
    world.step();
    std::vector<Vec3> marker_at;
    // Measured while the markers still hang below the depot: the first local spot (2, 0, 0) lies
    // at (12, 0, 0) in the world.
    for (SceneObject* m : markers) {
        marker_at.push_back(m->position());
    }

    depot->TPSApplyDamage(300.0f);
    std::vector<Ref<SceneObject>> growths;
    for (int i = 0; i < 3; ++i) {
        SceneObject* g = world->find("Tree" + std::to_string(i));
        ASSERT_NE(g, nullptr) << i;
        growths.emplace_back(g);
        EXPECT_EQ(g->parent(), nullptr);
        EXPECT_NEAR(glm::distance(g->position(), marker_at[i]), 0.0f, 1e-4f) << i;
        const engine::Quat turn = glm::angleAxis(glm::radians(yaws[i]), Vec3(0.0f, 1.0f, 0.0f));
        EXPECT_GT(std::abs(glm::dot(g->rotation(), turn)), 0.9999f) << i;
        // The growth carries a reference to its marker, which is how it knows what to show when
        // its time is up.
        EXPECT_EQ(g->get_component<game::TreeGrow>()->Tree.get(), markers[i]);
        EXPECT_FALSE(markers[i]->active_self());
        // The marker must leave the depot before the depot is removed. Otherwise the finished tree
        // would be gone before its ten seconds have passed.
        EXPECT_EQ(markers[i]->parent(), nullptr);
        EXPECT_NEAR(glm::distance(markers[i]->position(), marker_at[i]), 0.0f, 1e-4f);
    }

    world.advance(9.9);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(growths[i]) << i;
        EXPECT_FALSE(markers[i]->active_self()) << i;
    }
    // Reaches 10.1 seconds. The growth disappears and the marker appears in its place, so a tree
    // stands on the spot without a gap.
    world.advance(0.2);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(growths[i]) << "the growth object is gone " << i;
        EXPECT_TRUE(markers[i]->active_in_scene()) << "the tree stands " << i;
    }
}

TEST_F(Structure, TreesWithoutMarkersPlantNothing) {
    ExplodObject* hut = structure("Hut", "baseone", {0.0f, 0.0f, 0.0f});
    // One tree and no entry in TreePostion. A tree without a matching marker is skipped, and the
    // hit still runs on to the report.
    hut->Trees.emplace_back(tree_template("Lonely", 0.0f));
    world.step();
    hut->TPSApplyDamage(300.0f);
    EXPECT_EQ(world->find("Lonely"), nullptr);
    EXPECT_EQ(hut->object()->tag(), "Untagged");
}

} // namespace
} // namespace world_tests
