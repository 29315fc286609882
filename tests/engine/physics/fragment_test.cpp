// The fragment pool: fragments fly, settle, go back to the pool, and reusing them allocates nothing.
#include "physics_fixture.h"

#include "alloc_counter.h"

using engine::FragmentDesc;
using engine::FragmentHandle;
using engine::FragmentState;
using engine::Vec3;
using physics_tests::PhysicsTest;

namespace {

class FragmentTest : public PhysicsTest {
public:
    void SetUp() override {
        PhysicsTest::SetUp();
        ASSERT_TRUE(physics_tests::bullet_counted());
        box("Ground", Vec3(0.0f, -0.5f, 0.0f), Vec3(400.0f, 1.0f, 400.0f), false, false);
    }

    // A burst like an exploding structure: a grid of pieces thrown up and out.
    // Handles go to `out`, which callers counting allocations reserve ahead.
    void burst(std::vector<FragmentHandle>& out, int count, float lifetime,
               Vec3 at = Vec3(0.0f, 2.0f, 0.0f)) {
        out.clear();
        for (int i = 0; i < count; ++i) {
            FragmentDesc s;
            const float gx = float(i % 10) - 4.5f;
            const float gz = float((i / 10) % 10) - 4.5f;
            s.position = at + Vec3(gx * 0.6f, float(i / 100) * 0.6f, gz * 0.6f);
            s.half_extents = Vec3(0.15f + 0.05f * float(i % 3), 0.1f, 0.12f);
            s.velocity = Vec3(gx, 4.0f + float(i % 5), gz);
            s.angular_velocity = Vec3(float(i % 7) - 3.0f, 1.0f, float(i % 4) - 1.5f);
            s.lifetime = lifetime;
            out.push_back(physics().spawn_fragment(s));
        }
    }

    void fixed_steps(int n) {
        for (int i = 0; i < n; ++i) {
            physics().on_fixed_step(engine::Time::kFixedDelta);
        }
    }
};

TEST_F(FragmentTest, FragmentsSettleOnTheGroundAndGoBackToThePool) {
    physics().reserve_fragments(64);
    std::vector<FragmentHandle> handles;
    burst(handles, 40, 12.0f);
    EXPECT_EQ(physics().fragments_alive(), 40u);

    FragmentState s;
    ASSERT_TRUE(physics().fragment_state(handles[0], s));
    const Vec3 start = s.position;
    world.advance(0.2);
    ASSERT_TRUE(physics().fragment_state(handles[0], s));
    EXPECT_NE(s.position, start) << "thrown fragments move";

    world.advance(9.0);
    for (const FragmentHandle& h : handles) {
        ASSERT_TRUE(physics().fragment_state(h, s));
        EXPECT_TRUE(s.sleeping) << "slot " << h.slot;
        EXPECT_GT(s.position.y, 0.0f) << "resting on the ground, not through it";
        EXPECT_LT(s.position.y, 1.0f);
    }

    world.advance(3.5);
    EXPECT_EQ(physics().fragments_alive(), 0u);
    for (const FragmentHandle& h : handles) {
        EXPECT_FALSE(physics().fragment_alive(h));
        EXPECT_FALSE(physics().fragment_state(h, s));
    }
    // The next burst reuses the freed slots; the old handles to them keep reading as gone.
    std::vector<FragmentHandle> again;
    burst(again, 40, 5.0f);
    EXPECT_EQ(physics().fragment_capacity(), 64u);
    for (const FragmentHandle& h : handles) {
        EXPECT_FALSE(physics().fragment_alive(h));
    }
    int reused = 0;
    for (const FragmentHandle& h : again) {
        EXPECT_TRUE(physics().fragment_alive(h));
        for (const FragmentHandle& old : handles) {
            reused += old.slot == h.slot ? 1 : 0;
        }
    }
    EXPECT_EQ(reused, 40);
}

TEST_F(FragmentTest, ThousandsOverASessionAllocateNothingAfterWarmUp) {
    physics().reserve_fragments(512);
    std::vector<FragmentHandle> handles;
    handles.reserve(400);
    long counted = 0;
    for (int round = 0; round < 8; ++round) {
        // Four rounds, each burst twice, to warm up what Bullet keeps between steps (pair caches, contact
        // pools): on arm64 its arrays reach their high-water mark only in the second round of a burst.
        if (round == 4) {
            physics_tests::start_counting();
        }
        burst(handles, 400, 2.0f, Vec3(float(round % 2) * 3.0f, 2.0f, 0.0f));
        fixed_steps(120);
        EXPECT_EQ(physics().fragments_alive(), 0u) << "round " << round;
    }
    const physics_tests::AllocationCount c = physics_tests::stop_counting();
    counted = c.ours + c.bullet;
    EXPECT_EQ(counted, 0) << "allocations while 1600 fragments came and went";
    EXPECT_EQ(physics().fragment_capacity(), 512u);
}

TEST_F(FragmentTest, AFullPoolRecyclesTheFragmentNearestItsEnd) {
    FragmentDesc s;
    s.position = Vec3(0.0f, 50.0f, 0.0f);
    s.lifetime = 1.0f;
    const FragmentHandle first = physics().spawn_fragment(s);
    s.lifetime = 10.0f;
    while (physics().fragment_capacity() < 4096 || physics().fragments_alive() < 4096) {
        s.position.x += 1.0f;
        physics().spawn_fragment(s);
    }
    ASSERT_TRUE(physics().fragment_alive(first));
    const FragmentHandle extra = physics().spawn_fragment(s);
    EXPECT_EQ(physics().fragment_capacity(), 4096u);
    EXPECT_EQ(physics().fragments_alive(), 4096u);
    EXPECT_FALSE(physics().fragment_alive(first));
    EXPECT_EQ(extra.slot, first.slot);
}

TEST_F(FragmentTest, ALowMemoryWarningGivesBackTheFreeSlotsBehindTheLastLiveOne) {
    physics().reserve_fragments(64);
    std::vector<FragmentHandle> handles;
    burst(handles, 10, 10.0f, Vec3(0.0f, 50.0f, 0.0f));
    for (size_t i = 0; i < handles.size(); ++i) {
        if (i != 4) {
            physics().release_fragment(handles[i]);
        }
    }
    const FragmentHandle stale = handles[7];
    world->release_memory();
    EXPECT_TRUE(world.logged("engine: low memory, dropped 59 pooled or cached item(s)"));
    EXPECT_EQ(physics().fragment_capacity(), 5u);
    EXPECT_TRUE(physics().fragment_alive(handles[4]));
    fixed_steps(5);

    // The pool grows back on demand; a handle to a slot that went never names the new one.
    burst(handles, 10, 10.0f, Vec3(0.0f, 50.0f, 0.0f));
    EXPECT_EQ(physics().fragments_alive(), 11u);
    ASSERT_GT(physics().fragment_capacity(), stale.slot);
    EXPECT_FALSE(physics().fragment_alive(stale));
    // Slots 0 to 10 are taken now; the rest of the regrown block goes.
    world->release_memory();
    EXPECT_TRUE(world.logged("engine: low memory, dropped 10 pooled or cached item(s)"));
    EXPECT_EQ(physics().fragment_capacity(), 11u);
}

} // namespace

// Two pieces thrown at each other fly through one another; each still lands on the ground.
TEST_F(FragmentTest, FragmentsPassThroughEachOtherButNotTheGround) {
    FragmentDesc a;
    a.position = Vec3(-1.0f, 1.0f, 0.0f);
    a.half_extents = Vec3(0.3f);
    a.velocity = Vec3(5.0f, 0.0f, 0.0f);
    a.lifetime = 10.0f;
    FragmentDesc b = a;
    b.position = Vec3(1.0f, 1.0f, 0.0f);
    b.velocity = Vec3(-5.0f, 0.0f, 0.0f);
    const FragmentHandle ha = physics().spawn_fragment(a);
    const FragmentHandle hb = physics().spawn_fragment(b);
    fixed_steps(20);
    FragmentState sa;
    FragmentState sb;
    ASSERT_TRUE(physics().fragment_state(ha, sa));
    ASSERT_TRUE(physics().fragment_state(hb, sb));
    EXPECT_GT(sa.position.x, sb.position.x) << "they crossed instead of bouncing apart";
    fixed_steps(200);
    ASSERT_TRUE(physics().fragment_state(ha, sa));
    EXPECT_GT(sa.position.y, 0.0f) << "still stopped by the ground";
}
