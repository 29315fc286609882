// Ray casts and sphere overlaps: what they hit, in which order, and what they skip.
#include "physics_fixture.h"

#include <algorithm>

using engine::Collider;
using engine::QueryTriggers;
using engine::RaycastHit;
using engine::SceneObject;
using engine::Vec3;
using physics_tests::PhysicsTest;

namespace {

class QueryTest : public PhysicsTest {
public:
    void SetUp() override {
        PhysicsTest::SetUp();
        // Along the x axis a ray from the origin meets Zone at 1.5..2.5, Near at 4.5..5.5 and Far
        // at 9.5..10.5. Zone is a trigger and the closest, so a query that counted triggers when
        // told not to would return it first. None of the three carries a TriggerLog.
        near_ = box("Near", Vec3(5.0f, 0.0f, 0.0f), Vec3(1.0f), false, false);
        far_ = box("Far", Vec3(10.0f, 0.0f, 0.0f), Vec3(1.0f), false, false);
        zone_ = box("Zone", Vec3(2.0f, 0.0f, 0.0f), Vec3(1.0f), true, false);
        far_->set_layer(3);
    }

    SceneObject* near_ = nullptr;
    SceneObject* far_ = nullptr;
    SceneObject* zone_ = nullptr;
};

TEST_F(QueryTest, RaycastFindsTheNearestSolidWithPointAndNormal) {
    RaycastHit hit;
    // The direction has length 2 but the expected distance is 4.5 in world units, not 2.25, so
    // raycast must normalise what it is given. With no trigger argument Zone is passed over.
    ASSERT_TRUE(physics().raycast(Vec3(0.0f), Vec3(2.0f, 0.0f, 0.0f), 100.0f, hit));
    EXPECT_EQ(hit.collider->object(), near_);
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
    EXPECT_NEAR(hit.point.x, 4.5f, 1e-3f);
    EXPECT_NEAR(hit.normal.x, -1.0f, 1e-3f);

    std::vector<RaycastHit> all;
    EXPECT_EQ(physics().raycast_all(Vec3(0.0f), Vec3(1.0f, 0.0f, 0.0f), 100.0f, all), 2u);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].collider->object(), near_);
    EXPECT_EQ(all[1].collider->object(), far_);
}

struct RayCase {
    const char* name;
    Vec3 direction;
    float max_distance;
    uint32_t mask;
    QueryTriggers triggers;
    const char* expected; // object name, or nullptr for a miss
};

class RayCases : public QueryTest, public ::testing::WithParamInterface<RayCase> {};

TEST_P(RayCases, HitWhatTheFiltersAllow) {
    const RayCase& c = GetParam();
    RaycastHit hit;
    const bool got = physics().raycast(Vec3(0.0f), c.direction, c.max_distance, hit, c.mask, c.triggers);
    if (!c.expected) {
        EXPECT_FALSE(got);
    } else {
        ASSERT_TRUE(got);
        EXPECT_EQ(hit.collider->object()->name(), c.expected);
    }
}

// Near's face is 4.5 away, so a limit of 4 stops short of it. Layer 5 holds none of the three
// objects, and masking out layer 0 removes Near while Far stays reachable on layer 3. A zero
// direction has to come back as a plain miss, as it cannot be normalised.
INSTANTIATE_TEST_SUITE_P(
    Physics, RayCases,
    ::testing::Values(
        RayCase{"triggers_included", Vec3(1, 0, 0), 100.0f, engine::kAllLayers, QueryTriggers::Include,
                "Zone"},
        RayCase{"layer_masked_out", Vec3(1, 0, 0), 100.0f, ~engine::layer_bit(0), QueryTriggers::Ignore,
                "Far"},
        RayCase{"only_other_layers", Vec3(1, 0, 0), 100.0f, engine::layer_bit(5), QueryTriggers::Ignore,
                nullptr},
        RayCase{"too_short", Vec3(1, 0, 0), 4.0f, engine::kAllLayers, QueryTriggers::Ignore, nullptr},
        RayCase{"wrong_way", Vec3(-1, 0, 0), 100.0f, engine::kAllLayers, QueryTriggers::Ignore, nullptr},
        RayCase{"no_direction", Vec3(0, 0, 0), 100.0f, engine::kAllLayers, QueryTriggers::Ignore, nullptr}),
    [](const ::testing::TestParamInfo<RayCase>& info) { return std::string(info.param.name); });

TEST_F(QueryTest, OverlapSphereListsShapesItReallyTouchesInRegistrationOrder) {
    // A pebble inside the sphere's bounds but outside the sphere itself is not listed.
    box("Pebble", Vec3(5.0f + 2.6f, 2.6f, 0.0f), Vec3(0.2f), false, false);
    std::vector<Collider*> found;
    // Pebble's nearest corner is 2.5 away on both x and y, about 3.54 from the centre and just
    // beyond 3.5. Near contains the centre, Zone ends 2.5 away and Far starts 4.5 away, which
    // leaves two. Unlike raycast, the default here includes triggers.
    EXPECT_EQ(physics().overlap_sphere(Vec3(5.0f, 0.0f, 0.0f), 3.5f, found), 2u);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0]->object(), near_);
    EXPECT_EQ(found[1]->object(), zone_);

    // The vector still holds two entries from the call above, yet the count is for this call
    // alone: Near without Zone.
    EXPECT_EQ(physics().overlap_sphere(Vec3(5.0f, 0.0f, 0.0f), 3.5f, found, engine::kAllLayers,
                                       QueryTriggers::Ignore),
              1u);
    EXPECT_EQ(physics().overlap_sphere(Vec3(50.0f, 0.0f, 0.0f), 1.0f, found), 0u);
}

TEST_F(QueryTest, BoundsFollowShapeCentreAndScale) {
    SceneObject* o = world.object("Scaled");
    o->set_position(Vec3(0.0f, 10.0f, 0.0f));
    o->set_local_scale(Vec3(2.0f, 1.0f, 3.0f));
    auto* c = o->add_component<engine::BoxCollider>();
    c->set_size(Vec3(1.0f, 2.0f, 1.0f));
    c->set_center(Vec3(1.0f, 0.0f, 0.0f));
    // Scale applies to both the centre offset and the size: in x the offset is 1 * 2 = 2 and the
    // half width 1 * 2 / 2 = 1, giving 1..3. In y the lower edge is 10 - 1 = 9, and in z the upper
    // one is 3 / 2 = 1.5.
    const engine::Bounds b = c->bounds();
    EXPECT_NEAR(b.min.x, 1.0f, 1e-4f);
    EXPECT_NEAR(b.max.x, 3.0f, 1e-4f);
    EXPECT_NEAR(b.min.y, 9.0f, 1e-4f);
    EXPECT_NEAR(b.max.z, 1.5f, 1e-4f);
    c->set_enabled(false);
    EXPECT_FALSE(c->in_physics());
    EXPECT_EQ(c->bounds().size(), Vec3(0.0f));
}

TEST_F(QueryTest, QueriesSeeMovesMadeSinceTheStep) {
    RaycastHit hit;
    // Lifted in place: the ray meets its old bounds, checks again and passes under it.
    near_->set_position(Vec3(5.0f, 1.2f, 0.0f));
    // Near now spans y 0.7 to 1.7, above the ray at y 0, and no step or sync has run in between.
    ASSERT_TRUE(physics().raycast(Vec3(0.0f), Vec3(1, 0, 0), 100.0f, hit));
    EXPECT_EQ(hit.collider->object(), far_);

    // Brought in from far away: found once the world has caught up.
    SceneObject* post = box("Post", Vec3(3.0f, 40.0f, 0.0f), Vec3(1.0f), false, false);
    // The step lets physics take in Post at y 40, so that the later move is a real change of place
    // and not its first registration.
    physics_steps();
    post->set_position(Vec3(3.0f, 0.0f, 0.0f));
    physics().sync_transforms();
    ASSERT_TRUE(physics().raycast(Vec3(0.0f), Vec3(1, 0, 0), 100.0f, hit));
    EXPECT_EQ(hit.collider->object(), post);
}

// Turned into a trigger and back, a collider is seen by each query as what it is now, and the solid
// sitting inside it starts and stops being reported.
TEST_F(QueryTest, AColliderMadeATriggerAndBackIsSeenAsWhatItIsNow) {
    SceneObject* gate = box("Gate", Vec3(20.0f, 0.0f, 0.0f), Vec3(2.0f), false);
    SceneObject* visitor = sphere("Visitor", Vec3(20.0f, 0.0f, 0.0f), 0.3f, false, false);
    auto* gate_collider = gate->get_component<engine::BoxCollider>();
    // Starting at x 15 leaves Near and Far behind, so only Gate (19..21) and Visitor (19.7..20.3)
    // can be hit.
    auto nearest_solid = [&] {
        RaycastHit hit;
        EXPECT_TRUE(physics().raycast(Vec3(15.0f, 0.0f, 0.0f), Vec3(1, 0, 0), 100.0f, hit));
        return hit.collider ? hit.collider->object() : nullptr;
    };
    auto overlapping = [&](QueryTriggers triggers) {
        std::vector<Collider*> found;
        physics().overlap_sphere(Vec3(20.0f, 0.0f, 0.0f), 0.5f, found, engine::kAllLayers, triggers);
        std::vector<SceneObject*> objs;
        for (Collider* c : found) {
            objs.push_back(c->object());
        }
        // Sorted by address, because the comparison is about which objects are found and not about
        // their order.
        std::sort(objs.begin(), objs.end());
        return objs;
    };
    auto both = std::vector<SceneObject*>{gate, visitor};
    std::sort(both.begin(), both.end());

    physics_steps(2);
    EXPECT_TRUE(physics_tests::journal().empty());
    EXPECT_EQ(nearest_solid(), gate);
    EXPECT_EQ(overlapping(QueryTriggers::Ignore), both);

    gate_collider->set_trigger(true);
    physics_steps();
    // Only Gate has a TriggerLog, so the pair leaves one line instead of two.
    EXPECT_EQ(physics_tests::journal(), std::vector<std::string>{"Gate+Visitor"});
    EXPECT_EQ(nearest_solid(), visitor);
    EXPECT_EQ(overlapping(QueryTriggers::Ignore), std::vector<SceneObject*>{visitor});
    EXPECT_EQ(overlapping(QueryTriggers::Include), both);
    RaycastHit hit;
    ASSERT_TRUE(physics().raycast(Vec3(15.0f, 0.0f, 0.0f), Vec3(1, 0, 0), 100.0f, hit, engine::kAllLayers,
                                  QueryTriggers::Include));
    EXPECT_EQ(hit.collider->object(), gate);

    gate_collider->set_trigger(false);
    physics_steps(2);
    // The journal was not cleared, so the one old line also proves that no Gate-Visitor followed.
    EXPECT_EQ(physics_tests::journal(), std::vector<std::string>{"Gate+Visitor"})
        << "a solid again: the overlap ends without a word";
    EXPECT_EQ(nearest_solid(), gate);
    EXPECT_EQ(overlapping(QueryTriggers::Ignore), both);
}

} // namespace
