// Recorded runs keep the player's bindings, so a replay on another machine presses the same actions.
#include "app/input_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

TEST(InputLog, TheHeaderKeepsTheBindingsAndAReplayGetsThemBack) {
    const auto path =
        std::filesystem::path(::testing::TempDir()) / ("bindings_" + std::to_string(::getpid()) + ".log");
    engine::Bindings mine;
    mine.bind("Attack", engine::BindingSlot::Key, "k");
    app::ReplayHeader h;
    h.seed = 5;
    h.scene = "Gameplay";
    h.bindings = mine.codes();
    {
        app::InputRecorder rec;
        ASSERT_TRUE(rec.open(path.string(), h, nullptr));
        rec.write(app::InputFrame{});
    }
    app::InputReplay replay;
    std::string error;
    ASSERT_TRUE(replay.load(path.string(), &error)) << error;
    engine::Bindings theirs;
    ASSERT_TRUE(theirs.set_codes(replay.header().bindings));
    EXPECT_EQ(theirs.get("Attack", engine::BindingSlot::Key), "k");
    EXPECT_EQ(theirs.codes(), mine.codes());

    // A list of the wrong length, or a code that is no input for its slot, changes nothing.
    std::vector<int32_t> bad = mine.codes();
    bad[2] = 106; // "j" in a pad slot
    EXPECT_FALSE(theirs.set_codes(bad));
    EXPECT_FALSE(theirs.set_codes({1, 2, 3}));
    EXPECT_EQ(theirs.get("Attack", engine::BindingSlot::Key), "k");
    std::filesystem::remove(path);
}

} // namespace
