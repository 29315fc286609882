// Mesh fragmentation: one scene-wide instance; exploding hides the object at once and removes it at the
// end of the frame, throws pieces that fill its bounds in its colour, fades them and hands them back to
// the pool, which later explosions reuse.
#include "platform/fragmentation/mesh_fragmenter.h"

#include "engine/components/components.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "test_world.h"

#include <gtest/gtest.h>

using engine::Ref;
using engine::SceneObject;
using engine::Vec3;
using platform::MeshFragmenter;
using testing_support::TestWorld;

namespace fragmentation_tests {

// A stomp-like volume that breaks whatever enters it.
class Breaker : public engine::Component {
    BB_COMPONENT(Breaker)
public:
    // The name check matters because the ground has a collider too and must not be blown up when
    // the volume touches it. Exploding from inside the callback means that an object is hidden
    // while physics is still reporting contacts.
    void on_trigger_enter(engine::Collider& other) override {
        if (other.object()->name() == "Hut") {
            MeshFragmenter::instance(engine())->explode(*other.object());
        }
    }
};

} // namespace fragmentation_tests

namespace {

class Fragments : public ::testing::Test {
protected:
    void SetUp() override {
        SceneObject* holder = world.object("Fragmenter");
        fragmenter = holder->add_component<MeshFragmenter>();
        // Two pieces along each of three axes gives 2 x 2 x 2 = 8 pieces per explosion, the number
        // the tests count in.
        fragmenter->pieces_per_axis = 2;
        fragmenter->fragment_lifetime = 2.0f;
        fragmenter->fade_time = 0.5f;
        SceneObject* ground = world.object("Ground");
        // The box is 1 high and centred at -0.5, so its top is at y = 0, where a hut centred at y
        // = 2 with a height of 4 stands.
        ground->set_position({0.0f, -0.5f, 0.0f});
        ground->add_component<engine::BoxCollider>()->set_size({200.0f, 1.0f, 200.0f});
    }

    // Builds an object to blow up, 2 x 4 x 2 in size and centred on `at`. It gets a collider only
    // when `solid` is set, which the trigger test needs; the direct calls to explode() work
    // without one.
    SceneObject* hut(Vec3 at, bool solid = false) {
        SceneObject* o = world.object("Hut");
        o->set_position(at);
        o->set_local_scale({2.0f, 4.0f, 2.0f});
        if (solid) {
            o->add_component<engine::BoxCollider>();
        }
        o->add_component<engine::MeshHolder>();
        o->add_component<engine::Renderer>()->color = colour;
        return o;
    }

    // The pooled renderer objects that show fragments now.
    std::vector<SceneObject*> shown() const {
        // The pool keeps its renderer objects as children of the fragmenter's object and
        // deactivates those not in use, so an active child is a fragment on show.
        std::vector<SceneObject*> out;
        SceneObject* holder = fragmenter->object();
        for (size_t i = 0; i < holder->child_count(); ++i) {
            if (holder->child(i)->active_self()) {
                out.push_back(holder->child(i));
            }
        }
        return out;
    }

    TestWorld world;
    MeshFragmenter* fragmenter = nullptr;
    const engine::Color colour{0.7f, 0.3f, 0.2f, 1.0f};
};

TEST_F(Fragments, OneSceneWideInstance) {
    EXPECT_EQ(MeshFragmenter::instance(world.engine()), fragmenter);
    world->remove(fragmenter->object());
    // The removal needs a frame to take effect before the instance can be asked for again.
    world.step();
    EXPECT_EQ(MeshFragmenter::instance(world.engine()), nullptr);
}

TEST_F(Fragments, ExplodingHidesTheObjectAndThrowsPiecesFillingItsBounds) {
    SceneObject* target = hut({10.0f, 2.0f, 0.0f});
    Ref<SceneObject> ref(target);
    MeshFragmenter::instance(world.engine())->explode(*target);
    EXPECT_FALSE(target->active_self()) << "hidden at once";
    EXPECT_TRUE(ref) << "removed only at the end of the frame";

    // Taken before any frame has run, so the pieces are still where the explosion placed them.
    const auto pieces = shown();
    ASSERT_EQ(pieces.size(), 8u);
    EXPECT_EQ(fragmenter->live_fragments(), 8u);
    for (SceneObject* p : pieces) {
        EXPECT_EQ(p->get_component<engine::Renderer>()->color, colour);
        // Half the hut's scale of (2, 4, 2) on each axis, so the eight pieces together fill its
        // volume. The hut spans x from 9 to 11 and y from 0 to 4, and each piece's centre must lie
        // strictly inside that.
        EXPECT_EQ(p->local_scale(), Vec3(1.0f, 2.0f, 1.0f));
        const Vec3 at = p->position();
        EXPECT_TRUE(at.x > 9.0f && at.x < 11.0f && at.y > 0.0f && at.y < 4.0f) << at.x << " " << at.y;
    }
    world.step();
    EXPECT_FALSE(ref);

    // They fly outward and up from where the object stood.
    world.advance(0.3);
    // Pieces of height 2 that fill the hut have the centres of their upper row at y = 3, so a
    // higher one must have risen.
    float highest = 0.0f;
    for (SceneObject* p : shown()) {
        highest = std::max(highest, p->position().y);
    }
    EXPECT_GT(highest, 3.0f);
}

TEST_F(Fragments, PiecesFadeOutThenGoBackToThePoolForTheNextExplosion) {
    fragmenter->explode(*hut({0.0f, 2.0f, 0.0f}));
    // With a lifetime of 2 s and a fade of 0.5 s, fading begins at 1.5 s. The checks fall at 1.0 s
    // (whole), 1.75 s (half-way through the fade) and 2.25 s (gone).
    world.advance(1.0);
    for (SceneObject* p : shown()) {
        EXPECT_FLOAT_EQ(p->get_component<engine::Renderer>()->dissolve, 0.0f) << "whole before the fade";
    }
    world.advance(0.75);
    float most = 0.0f;
    for (SceneObject* p : shown()) {
        most = std::max(most, p->get_component<engine::Renderer>()->dissolve);
    }
    EXPECT_GT(most, 0.2f) << "fading over the last half second";
    world.advance(0.5);
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(fragmenter->live_fragments(), 0u);

    // Counted when the first hut is gone and its pieces are back in the pool. The second hut is
    // added and removed again before the next count, so any difference would come from new pool
    // objects.
    const size_t objects = world->object_count();
    fragmenter->explode(*hut({0.0f, 2.0f, 0.0f}));
    world.step();
    EXPECT_EQ(shown().size(), 8u);
    EXPECT_EQ(world->object_count(), objects) << "the pool is reused, not grown (the hut itself is gone)";
}

TEST_F(Fragments, AFullPoolRecyclesTheOldestPieces) {
    // Two explosions ask for 16 pieces, 4 more than fit. Four pieces of the first must give way,
    // which leaves 4 on the left and 8 on the right.
    fragmenter->max_fragments = 12;
    fragmenter->explode(*hut({-20.0f, 2.0f, 0.0f}));
    world.step();
    fragmenter->explode(*hut({20.0f, 2.0f, 0.0f}));
    world.step();
    EXPECT_EQ(fragmenter->live_fragments(), 12u);
    int right = 0;
    for (SceneObject* p : shown()) {
        // The huts stand 40 units apart and one frame moves the pieces little, so the sign of x
        // tells which explosion a piece came from.
        right += p->position().x > 0.0f ? 1 : 0;
    }
    EXPECT_EQ(right, 8) << "every piece of the newest explosion is shown";
    // Physics must agree with the fragmenter's own count, so a recycled piece may not leave its
    // old body behind.
    EXPECT_EQ(world->system<engine::PhysicsWorld>().fragments_alive(), 12u);
}

TEST_F(Fragments, AVolumeCreatedOverThreeStructuresBreaksAllThree) {
    // References rather than plain pointers, because they read as false once their hut has been
    // removed.
    std::vector<Ref<SceneObject>> huts;
    for (float x : {-3.0f, 0.0f, 3.0f}) {
        huts.emplace_back(hut({x, 2.0f, 0.0f}, true));
    }
    world.step(2);
    SceneObject* stomp = world.object("Stomp");
    stomp->set_position({0.0f, 1.0f, 0.0f});
    auto* volume = stomp->add_component<engine::SphereCollider>();
    volume->set_trigger(true);
    // The huts reach out to x = -4 and x = 4, so a radius of 5 around the middle overlaps all
    // three at once.
    volume->set_radius(5.0f);
    stomp->add_component<fragmentation_tests::Breaker>();
    world.step(2);
    for (const auto& h : huts) {
        EXPECT_FALSE(h);
    }
    // Three huts of 8 pieces each. The fixture does not set max_fragments, so the default has to
    // allow at least 24.
    EXPECT_EQ(fragmenter->live_fragments(), 24u);
}

} // namespace
