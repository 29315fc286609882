// Profile accessors of Constants over the preference store.
#include "game/profile/constants.h"

#include "test_world.h"

#include <gtest/gtest.h>

#include <climits>

using game::Constants;
using testing_support::TestWorld;

namespace {

// Checks the static profile accessors of Constants from both sides: some tests write through an
// accessor and read the raw integer back from the preference store, others plant a raw integer and
// read it through the accessor. Every test gets its own TestWorld, so keys such as "Coins" and
// "playerXP" start absent. Raw reads pass -1 as the default, which tells an absent entry from a
// stored 0. The player level is derived from the stored experience, so tests change only
// "playerXP" and watch the level follow.
class Profile : public ::testing::Test {
protected:
    engine::PreferenceStore& prefs() { return world->prefs(); }
    TestWorld world;
    // The two star accessors are instance methods.
    Constants& stars = *world.object("Profile")->add_component<Constants>();
};

TEST_F(Profile, FreshProfileReadsItsDefaults) {
    EXPECT_EQ(Constants::Coins(), 100);
    EXPECT_TRUE(Constants::IsSound());
    EXPECT_FALSE(Constants::isLevelLocked(0));
    EXPECT_TRUE(Constants::isLevelLocked(1));
    EXPECT_EQ(stars.GetLevelStars(1), 0);
    EXPECT_EQ(Constants::playerXP(), 10);
    EXPECT_EQ(Constants::playerLevel(), 1);
    EXPECT_TRUE(Constants::isXpReached(1));
    EXPECT_FALSE(Constants::isXpReached(2));
    EXPECT_TRUE(prefs().entries().empty()) << "reads store nothing";
}

TEST_F(Profile, CoinsAreNeverStoredBelowZero) {
    const std::pair<int32_t, int32_t> cases[] = {{-50, 0}, {250, 250}, {0, 0}, {INT_MIN, 0}};
    for (const auto& [written, stored] : cases) {
        SCOPED_TRACE(written);
        Constants::Coins(written);
        EXPECT_EQ(prefs().get_int("Coins", -1), stored);
        EXPECT_EQ(Constants::Coins(), stored);
    }
}

TEST_F(Profile, SoundFlagStoresOneOrZeroAndReadsAnyNonZeroAsOn) {
    Constants::IsSound(false);
    EXPECT_EQ(prefs().get_int("Sound", -1), 0);
    EXPECT_FALSE(Constants::IsSound());
    Constants::IsSound(true);
    EXPECT_EQ(prefs().get_int("Sound", -1), 1);
    // The setter writes only 1 or 0, so the 7 is planted directly to show that the reader tests
    // for non-zero.
    prefs().set_int("Sound", 7);
    EXPECT_TRUE(Constants::IsSound());
}

TEST_F(Profile, UnlockingTheNextLevelHappensOnce) {
    EXPECT_TRUE(Constants::UnlockNextLevel(1));
    EXPECT_EQ(prefs().get_int("Level2", -1), 1);
    EXPECT_FALSE(Constants::UnlockNextLevel(1));
    EXPECT_FALSE(Constants::isLevelLocked(2));
    EXPECT_TRUE(Constants::isLevelLocked(1)) << "unlocking the next level leaves this one as it was";

    // A stored 5 already counts as open. Had the call written its usual 1, the 5 would be lost.
    prefs().set_int("Level11", 5);
    EXPECT_FALSE(Constants::UnlockNextLevel(10));
    EXPECT_EQ(prefs().get_int("Level11", -1), 5) << "an open level is not rewritten";
}

TEST_F(Profile, ExperienceAddsFromZeroWhenNothingIsStored) {
    // The setter adds to the stored value, and an absent entry counts as 0 here although the
    // getter reports 10. So 100 gives 100, not 110, and stays below level 2.
    Constants::playerXP(100);
    EXPECT_EQ(prefs().get_int("playerXP", -1), 100);
    EXPECT_EQ(Constants::playerLevel(), 1);
    Constants::playerXP(15);
    EXPECT_EQ(Constants::playerXP(), 115);
    EXPECT_EQ(Constants::playerLevel(), 2);
}

TEST_F(Profile, ExperienceSaturatesInsteadOfOverflowing) {
    const struct {
        int32_t stored;
        int32_t added;
        int32_t want;
    } cases[] = {
        {INT32_MAX - 1, 10, INT32_MAX},
        {INT32_MAX, INT32_MAX, INT32_MAX},
        {INT32_MIN + 1, -10, INT32_MIN},
        {INT32_MAX - 10, 10, INT32_MAX},
    };
    for (const auto& c : cases) {
        // Planted directly, because the setter would add to what the previous row left behind.
        prefs().set_int("playerXP", c.stored);
        Constants::playerXP(c.added);
        EXPECT_EQ(Constants::playerXP(), c.want) << c.stored << " + " << c.added;
    }
    EXPECT_EQ(Constants::playerLevel(), 11) << "the top of the range is the top level";
}

TEST_F(Profile, FirstAdditionOnAFreshProfileReplacesTheTenItReads) {
    ASSERT_EQ(Constants::playerXP(), 10);
    Constants::playerXP(5);
    EXPECT_EQ(Constants::playerXP(), 5);
    EXPECT_EQ(Constants::playerLevel(), 0);
}

TEST_F(Profile, PlayerLevelFollowsTheExperienceTable) {
    // Pairs sit on both sides of each threshold: 109 is still level 1 and 110 is level 2. Negative
    // experience is below level 0 and gives -1.
    const std::pair<int32_t, int32_t> cases[] = {
        {INT_MIN, -1}, {-1, -1},    {0, 0},        {9, 0},        {10, 1},       {109, 1},   {110, 2},
        {309, 2},      {310, 3},    {499, 3},      {500, 4},      {999, 4},      {1000, 5},  {1999, 5},
        {2000, 6},     {4999, 6},   {5000, 7},     {9999, 7},     {10000, 8},    {14999, 8}, {15000, 9},
        {19999, 9},    {20000, 10}, {4999999, 10}, {5000000, 11}, {INT_MAX, 11},
    };
    for (const auto& [xp, level] : cases) {
        SCOPED_TRACE(xp);
        prefs().set_int("playerXP", xp);
        EXPECT_EQ(Constants::playerLevel(), level);
        EXPECT_TRUE(Constants::isXpReached(level));
        EXPECT_FALSE(Constants::isXpReached(level + 1));
    }
}

// setLevelStars reads and stores nothing: the limited count is only the default of an absent entry.
TEST_F(Profile, SetLevelStarsReturnsTheStoredCountWithTheLimitedCountAsDefault) {
    const std::pair<int32_t, int32_t> absent[] = {{2, 2}, {3, 3}, {5, 3}, {-4, 0}};
    for (const auto& [asked, returned] : absent) {
        SCOPED_TRACE(asked);
        EXPECT_EQ(stars.setLevelStars(4, asked), returned);
        EXPECT_FALSE(prefs().has_key("star4"));
    }
    // Once an entry exists it wins over the argument: 3 is asked for, 1 comes back.
    prefs().set_int("star4", 1);
    EXPECT_EQ(stars.setLevelStars(4, 3), 1);
    EXPECT_EQ(stars.GetLevelStars(4), 1);
}

} // namespace
