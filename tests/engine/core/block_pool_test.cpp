// The per-class block pools components are made from: distinct aligned blocks, reuse of freed ones,
// and one class's components side by side in the order they were made.
#include "engine/core/block_pool.h"
#include "engine/core/engine.h"
#include "test_world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

TEST(BlockPool, BlocksAreAlignedDistinctAndReusedOnceFreed) {
    struct Case {
        size_t size;
        size_t align;
    };
    for (const Case c : {Case{1, 1}, Case{24, 8}, Case{40, 16}, Case{136, 8}, Case{200, 64}}) {
        SCOPED_TRACE(testing::Message() << "size " << c.size << ", align " << c.align);
        engine::BlockPool pool(c.size, c.align);
        std::vector<unsigned char*> blocks;
        // Enough to need several slabs.
        for (int i = 0; i < 300; ++i) {
            auto* p = static_cast<unsigned char*>(pool.allocate());
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % c.align, 0u);
            std::memset(p, i & 0xff, c.size);
            blocks.push_back(p);
        }
        EXPECT_EQ(pool.in_use(), 300u);
        for (size_t i = 0; i < blocks.size(); ++i) {
            // A block written after it would show here if the two overlapped.
            EXPECT_EQ(blocks[i][0], static_cast<unsigned char>(i & 0xff));
            EXPECT_EQ(blocks[i][c.size - 1], static_cast<unsigned char>(i & 0xff));
        }
        const size_t slabs = pool.slab_count();
        EXPECT_LT(slabs, 10u) << "slabs grow, so many blocks need few of them";
        pool.deallocate(blocks[7]);
        pool.deallocate(blocks[123]);
        EXPECT_EQ(pool.in_use(), 298u);
        const void* again[] = {pool.allocate(), pool.allocate()};
        EXPECT_TRUE((again[0] == blocks[7] || again[0] == blocks[123]) &&
                    (again[1] == blocks[7] || again[1] == blocks[123]) && again[0] != again[1]);
        EXPECT_EQ(pool.slab_count(), slabs) << "freed blocks are used before new memory";
        for (size_t i = 0; i < blocks.size(); ++i) {
            pool.deallocate(blocks[i]);
        }
        EXPECT_EQ(pool.in_use(), 0u);
    }
}

class Packed : public engine::Component {
    BB_COMPONENT(Packed)
public:
    void on_frame() override { ++frames; }
    int frames = 0;
};

class Spacer : public engine::Component {
    BB_COMPONENT(Spacer)
public:
    void on_frame() override { ++frames; }
    int frames = 0;
};

// The every-frame walk reads a class's components from neighbouring memory, in the order they joined.
TEST(BlockPool, ComponentsOfOneClassLieSideBySideInTheOrderTheyWereMade) {
    if (!BB_POOLED_COMPONENTS) {
        GTEST_SKIP() << "sanitiser builds give each component its own allocation";
    }
    testing_support::TestWorld world;
    std::vector<uintptr_t> at;
    for (int i = 0; i < 100; ++i) {
        engine::SceneObject* o = world.object("P" + std::to_string(i));
        // Made in between, but from a pool of its own.
        o->add_component<Spacer>();
        at.push_back(reinterpret_cast<uintptr_t>(o->add_component<Packed>()));
    }
    // One block apart, except where a slab ends and the next begins (slabs double: 16, 32, 64).
    const uintptr_t stride = at[1] - at[0];
    EXPECT_GE(stride, sizeof(Packed));
    EXPECT_LT(stride, sizeof(Packed) + 64);
    int breaks = 0;
    for (size_t i = 1; i < at.size(); ++i) {
        if (at[i] - at[i - 1] != stride) {
            ++breaks;
        }
    }
    EXPECT_LE(breaks, 3);
    world.step();
}

} // namespace
