// Steady play allocates nothing in physics once warmed up: colliders that come and go, overlaps that
// begin and end, and ray and sphere queries.
#include "physics_fixture.h"

#include "alloc_counter.h"

using engine::Vec3;
using physics_tests::PhysicsTest;

namespace physics_tests {

// Counts events without building anything, so the count itself allocates nothing.
class EntryCounter : public engine::Component {
    BB_COMPONENT(EntryCounter)
public:
    void on_trigger_enter(engine::Collider&) override { ++enters; }
    void on_trigger_leave(engine::Collider&) override { ++leaves; }
    int enters = 0;
    int leaves = 0;
};

} // namespace physics_tests

namespace {

using physics_tests::EntryCounter;

TEST_F(PhysicsTest, CollidersComingAndGoingOverlapsAndQueriesAllocateNothingAfterWarmUp) {
    ASSERT_TRUE(physics_tests::bullet_counted());
    box("Ground", Vec3(0.0f, -0.5f, 0.0f), Vec3(200.0f, 1.0f, 200.0f), false, false);
    std::vector<EntryCounter*> counters;
    for (int i = 0; i < 12; ++i) {
        engine::SceneObject* s = box("Structure", Vec3(float(i) * 3.0f, 1.0f, 0.0f), Vec3(2.0f), true, false);
        counters.push_back(s->add_component<EntryCounter>());
    }
    // A solid walker pushed along the row by hand, and an effect that a pool would switch on and
    // off where the walker is, as a stomp does.
    engine::SceneObject* walker = sphere("Walker", Vec3(-3.0f, 1.0f, 0.0f), 0.5f, false, false);
    engine::SceneObject* effect = sphere("Effect", Vec3(-3.0f, 1.0f, 0.0f), 2.0f, true, false);
    counters.push_back(effect->add_component<EntryCounter>());
    auto* effect_collider = effect->get_component<engine::SphereCollider>();

    std::vector<engine::RaycastHit> hits;
    hits.reserve(64);
    std::vector<engine::Collider*> near;
    near.reserve(64);
    auto entries = [&] {
        int n = 0;
        for (const EntryCounter* c : counters) {
            n += c->enters + c->leaves;
        }
        return n;
    };

    int counted_entries = 0;
    physics_tests::AllocationCount counted;
    for (int round = 0; round < 6; ++round) {
        if (round == 3) {
            counted_entries = entries();
            physics_tests::start_counting();
        }
        for (int s = 0; s < 80; ++s) {
            const float x = -3.0f + float(round % 2 == 0 ? s : 80 - s) * 0.5f;
            walker->set_position(Vec3(x, 1.0f, 0.0f));
            if (s % 10 == 0) {
                effect_collider->set_enabled(false);
                effect->set_position(walker->position());
                effect_collider->set_enabled(true);
            }
            engine::RaycastHit hit;
            EXPECT_TRUE(physics().raycast(walker->position() + Vec3(0.0f, 5.0f, 0.0f),
                                          Vec3(0.0f, -1.0f, 0.0f), 20.0f, hit));
            physics().raycast_all(Vec3(-10.0f, 1.0f, 0.0f), Vec3(1.0f, 0.0f, 0.0f), 60.0f, hits,
                                  engine::kAllLayers, engine::QueryTriggers::Include);
            physics().overlap_sphere(walker->position(), 3.0f, near);
            physics_steps(1);
        }
    }
    counted = physics_tests::stop_counting();
    // The counted rounds saw overlaps begin and end, so the bookkeeping was exercised.
    EXPECT_GT(entries() - counted_entries, 50);
    EXPECT_EQ(counted.ours, 0) << "operator new calls in three steady rounds (Bullet's own: "
                               << counted.bullet << ")";
}

} // namespace
