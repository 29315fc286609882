// Engine invariants are checked in debug builds (the asan preset): a broken one stops the program with
// its message instead of running on into undefined behaviour.
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "test_world.h"

#include <gtest/gtest.h>

namespace {

TEST(AssertDeathTest, EmptyRefDereferencedStopsWithItsMessage) {
#ifdef NDEBUG
    GTEST_SKIP() << "assertions are compiled out of this build; the asan preset checks them";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    testing_support::TestWorld world;
    engine::Ref<engine::SceneObject> gone(world.object("Gone"));
    world->remove(gone.get());
    world.step();
    ASSERT_FALSE(gone);
    EXPECT_DEATH((void)gone->name(), "assertion failed: .*empty Ref dereferenced");
    engine::Ref<engine::SceneObject> never;
    EXPECT_DEATH((void)(*never).name(), "empty Ref dereferenced");
#endif
}

} // namespace
