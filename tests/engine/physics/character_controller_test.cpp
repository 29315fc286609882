// The capsule mover: landing, walls, sliding, steps, slopes, and what it ignores.
#include "physics_fixture.h"

#include <glm/gtc/quaternion.hpp>

using engine::CharacterController;
using engine::SceneObject;
using engine::Vec3;
using physics_tests::journal;
using physics_tests::PhysicsTest;
using physics_tests::TriggerLog;
using Lines = std::vector<std::string>;

namespace {

class MoverTest : public PhysicsTest {
public:
    void SetUp() override {
        PhysicsTest::SetUp();
        // Centred at -0.5 and 1 thick, the slab has its top at y = 0, the level that the expected
        // heights below are measured from.
        box("Ground", Vec3(0.0f, -0.5f, 0.0f), Vec3(200.0f, 1.0f, 200.0f), false, false);
    }

    // A default capsule (radius 0.5, height 2) centred on its object, standing on the ground.
    CharacterController* mover(Vec3 pos = Vec3(0.0f, 1.5f, 0.0f)) {
        SceneObject* o = world.object("Mover");
        o->set_position(pos);
        auto* cc = o->add_component<CharacterController>();
        // The log component lets the trigger test read events from the mover's side as well.
        o->add_component<TriggerLog>();
        land(cc);
        return cc;
    }

    static void land(CharacterController* cc) {
        // At most 100 moves of 0.1 are made, so a mover comes down 10 units at the most. One that
        // starts higher than that is returned still in the air.
        for (int i = 0; i < 100 && !cc->is_grounded(); ++i) {
            cc->move(Vec3(0.0f, -0.1f, 0.0f));
        }
    }

    // One move per frame, the world stepping in between.
    void walk(CharacterController* cc, Vec3 per_frame, int frames) {
        for (int i = 0; i < frames; ++i) {
            cc->move(per_frame);
            world.step();
        }
    }

    static float x(CharacterController* cc) { return cc->object()->position().x; }
    static float y(CharacterController* cc) { return cc->object()->position().y; }
};

TEST_F(MoverTest, LandsOnTheGroundAndStaysThere) {
    CharacterController* cc = mover(Vec3(0.0f, 4.0f, 0.0f));
    ASSERT_TRUE(cc->is_grounded());
    // The capsule's centre rests half its height, 1, above the ground, plus the skin it keeps
    // between itself and surfaces.
    EXPECT_NEAR(y(cc), 1.0f + cc->skin_width(), 0.01f);
    const float rest = y(cc);
    for (int i = 0; i < 30; ++i) {
        // A move of zero must still report the ground below, or a character standing still would
        // flicker between grounded and falling.
        EXPECT_TRUE(cc->move(Vec3(0.0f)).below) << "frame " << i;
    }
    EXPECT_NEAR(y(cc), rest, 1e-4f);
    cc->move(Vec3(0.0f, -0.5f, 0.0f));
    EXPECT_NEAR(y(cc), rest, 0.01f) << "it never sinks into the ground";
}

TEST_F(MoverTest, StopsAtAWall) {
    box("Wall", Vec3(3.0f, 1.5f, 0.0f), Vec3(1.0f, 3.0f, 10.0f), false, false);
    CharacterController* cc = mover();
    walk(cc, Vec3(0.2f, 0.0f, 0.0f), 40);
    // The near face of the wall is at 3 - 0.5 = 2.5, and the centre stops a radius and a skin
    // short of it. The 40 moves ask for 8 units, far more than the gap.
    EXPECT_NEAR(x(cc), 2.5f - 0.5f - cc->skin_width(), 0.03f);
    EXPECT_TRUE(cc->collision_flags().sides);
    EXPECT_TRUE(cc->is_grounded());
}

TEST_F(MoverTest, SlidesAlongAWallItWalksInto) {
    box("Wall", Vec3(3.0f, 1.5f, 0.0f), Vec3(1.0f, 3.0f, 40.0f), false, false);
    CharacterController* cc = mover();
    walk(cc, Vec3(0.2f, 0.0f, 0.2f), 40);
    EXPECT_LT(x(cc), 2.0f);
    // The walk asks for 40 * 0.2 = 8 units along z, and the margin of 1 allows for a little loss
    // while sliding.
    EXPECT_GT(cc->object()->position().z, 7.0f) << "the part along the wall is kept";
}

struct Ledge {
    float height;
    bool climbs;
};

class MoverLedges : public MoverTest, public ::testing::WithParamInterface<Ledge> {};

// The step offset is left at its default, so the parameters expect it to lie from 0.25 up to less
// than 0.45.
TEST_P(MoverLedges, ClimbsOnlyStepsUpToTheStepOffset) {
    const float h = GetParam().height;
    // Half the height as centre puts the ledge's foot on the ground and its top at h. It covers x
    // from 3 to 11, so a climber that walks 6 units is still on it, while a blocked one stops near
    // 3 - 0.5 = 2.5.
    box("Ledge", Vec3(7.0f, h * 0.5f, 0.0f), Vec3(8.0f, h, 10.0f), false, false);
    CharacterController* cc = mover();
    walk(cc, Vec3(0.1f, 0.0f, 0.0f), 60);
    if (GetParam().climbs) {
        EXPECT_GT(x(cc), 5.0f);
        EXPECT_NEAR(y(cc), 1.0f + h + cc->skin_width(), 0.03f);
        EXPECT_TRUE(cc->is_grounded());
    } else {
        EXPECT_LT(x(cc), 2.6f);
        EXPECT_NEAR(y(cc), 1.0f + cc->skin_width(), 0.03f);
    }
}

INSTANTIATE_TEST_SUITE_P(Physics, MoverLedges,
                         ::testing::Values(Ledge{0.1f, true}, Ledge{0.25f, true}, Ledge{0.45f, false},
                                           Ledge{1.0f, false}));

struct Ramp {
    float degrees;
    bool climbs;
};

class MoverRamps : public MoverTest, public ::testing::WithParamInterface<Ramp> {};

TEST_P(MoverRamps, WalksUpSlopesWithinTheLimit) {
    // A slab tilted about z rises towards +x; it comes out of the ground between x = 1.5 and 3.
    SceneObject* ramp = box("Ramp", Vec3(3.0f, 0.0f, 0.0f), Vec3(12.0f, 1.0f, 10.0f), false, false);
    // The turn is about the slab's centre, so its top meets the ground at 3 - 0.5 / sin(angle):
    // about 1.54 for 20 degrees and 2.45 for 65.
    ramp->set_rotation(glm::angleAxis(glm::radians(GetParam().degrees), Vec3(0.0f, 0.0f, 1.0f)));
    CharacterController* cc = mover();
    walk(cc, Vec3(0.1f, 0.0f, 0.0f), 60);
    if (GetParam().climbs) {
        EXPECT_GT(y(cc), 1.8f);
    } else {
        // On the steep ramp a small rise is tolerated, and the contact has to count as a side, not
        // as ground.
        EXPECT_LT(y(cc), 1.0f + 0.35f);
        EXPECT_TRUE(cc->collision_flags().sides);
    }
}

INSTANTIATE_TEST_SUITE_P(Physics, MoverRamps,
                         ::testing::Values(Ramp{20.0f, true}, Ramp{35.0f, true}, Ramp{65.0f, false}));

TEST_F(MoverTest, MovesTheFullAskedDistanceThroughOpenAir) {
    // A PlayerController falling at 60 frames a second asks for 500 x (1/60)^2 per frame.
    const Vec3 deltas[] = {Vec3(0.0f, -500.0f / 3600.0f, 0.0f), Vec3(0.3f, -0.05f, -0.2f),
                           Vec3(0.0f, 0.4f, 0.0f), Vec3(-1.0f, 0.0f, 0.5f)};
    // Starting at 50, the landing helper runs out of moves near y = 40, so the mover is in free
    // air with nothing in reach.
    CharacterController* cc = mover(Vec3(0.0f, 50.0f, 0.0f));
    for (const Vec3& d : deltas) {
        // Each delta is measured from where the previous one ended, so errors do not add up across
        // the list.
        const Vec3 before = cc->object()->position();
        const engine::MoveFlags flags = cc->move(d);
        const Vec3 moved = cc->object()->position() - before;
        EXPECT_NEAR(moved.x, d.x, 1e-4f);
        EXPECT_NEAR(moved.y, d.y, 1e-4f);
        EXPECT_NEAR(moved.z, d.z, 1e-4f);
        EXPECT_TRUE(flags.none());
        EXPECT_FALSE(cc->is_grounded());
    }
}

TEST_F(MoverTest, TriggerVolumesSeeItComeAndGo) {
    box("Zone", Vec3(5.0f, 1.0f, 0.0f), Vec3(2.0f), true);
    CharacterController* cc = mover();
    walk(cc, Vec3(0.2f, 0.0f, 0.0f), 60);
    EXPECT_GT(x(cc), 10.0f) << "a trigger is no obstacle";
    // The zone covers x from 4 to 6 and the walk goes right through it. Exactly one enter and one
    // leave are expected on each side, in this order.
    EXPECT_EQ(journal(), (Lines{"Zone+Mover", "Mover+Zone", "Zone-Mover", "Mover-Zone"}));
}

TEST_F(MoverTest, ItsOwnPartsDoNotBlockIt) {
    CharacterController* cc = mover();
    SceneObject* fist = world.object("Fist", cc->object());
    fist->set_local_position(Vec3(0.8f, 0.0f, 0.0f));
    // The fist covers 0.5 to 1.1 ahead of the centre, right against the capsule's front, so it
    // would stop the very first move if it counted as an obstacle. The full 20 * 0.2 = 4 units
    // must be covered.
    fist->add_component<engine::SphereCollider>()->set_radius(0.3f);
    walk(cc, Vec3(0.2f, 0.0f, 0.0f), 20);
    EXPECT_NEAR(x(cc), 4.0f, 1e-3f);
}

TEST_F(MoverTest, PushesOutOfWhatAppearsInsideIt) {
    CharacterController* cc = mover();
    const float rest = y(cc);
    // A slab dropped around its feet: the next move lifts the capsule out of it.
    box("Slab", Vec3(0.0f, 0.1f, 0.0f), Vec3(4.0f, 0.2f, 4.0f), false, false);
    // Even a move of zero has to resolve overlaps. The slab's top is at 0.1 + 0.1 = 0.2, which is
    // how far the capsule should rise.
    cc->move(Vec3(0.0f));
    EXPECT_NEAR(y(cc), rest + 0.2f, 0.03f);
    EXPECT_TRUE(cc->is_grounded());
}

} // namespace
