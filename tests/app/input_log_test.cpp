// Replay files: refused with their line when hostile or damaged, checked like the flags, applied exactly;
// recorded runs keep the player's bindings, so a replay on another machine presses the same actions.
#include "app/input_log.h"
#include "scratch_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Exercises the log format from both ends. Handwritten text goes through InputReplay::load to
// check its error messages, recorded frames go through InputRecorder and back for comparison, and
// apply_input runs on an engine::Input to see which keys and pointers it leaves. Each recorder
// sits in a block of its own, so it is destroyed before the replay opens the same path. The two
// constants here are one line each, which fixes the line numbers the refusals name.
const std::string kHeader = "basebreaker-input 1 seed=7 scene=Gameplay autoplay=- ads=manual\n";
// A frame with nothing held. Between the bars come frame time, keys, pointers, four mouse values
// and two stick values; the bad frame lines below break this layout in one place each.
const std::string kIdle = "f 0.0166666675 | | | 0,0,0,0 | 0,0\n";

std::string write_file(const std::string& name, const std::string& text) {
    // In a scratch folder of the test's own, removed when it passes.
    const fs::path p = fs::path(testing_support::scratch_dir("bb_replay_", name)) / "input.txt";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before its path is handed out.
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
}

// Joins count numbered copies of item. Without a '#' the index is appended, so many("k", 3, ",")
// gives k0,k1,k2. With one, the index replaces the first character, so '#' must come first:
// many("#,1,1,1", 2, ";") gives 0,1,1,1;1,1,1,1, a different id for each pointer.
std::string many(const std::string& item, int count, const std::string& sep) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        out += (i ? sep : "") + (item.find('#') == std::string::npos ? item + std::to_string(i)
                                                                     : std::to_string(i) + item.substr(1));
    }
    return out;
}

TEST(Replay, HostileOrDamagedFilesAreRefusedWithTheirLine) {
    struct Case {
        const char* name;
        std::string text;
        std::string message; // after "replay: <path>:"
    };
    // The counts sit one past the limit, 129 keys and 33 pointers, while the next test loads
    // exactly 128 and 32. The seed 18446744073709551615 is 2^64 - 1, which is what -1 wraps to in
    // an unsigned 64-bit number, so both spellings must be refused.
    const std::vector<Case> cases = {
        {"seed wraps", "basebreaker-input 1 seed=-1 scene=Gameplay\n" + kIdle,
         "1: seed needs a non-negative whole number, got '-1'"},
        {"seed past the range", "basebreaker-input 1 seed=18446744073709551615\n" + kIdle,
         "1: seed needs a non-negative whole number, got '18446744073709551615'"},
        {"seed with junk", "basebreaker-input 1 seed=12ab\n" + kIdle,
         "1: seed needs a non-negative whole number, got '12ab'"},
        {"unknown autoplay", "basebreaker-input 1 seed=1 autoplay=win\n" + kIdle,
         "1: autoplay must be '-', 'complete' or 'die', got 'win'"},
        {"unknown ads", "basebreaker-input 1 seed=1 ads=maybe\n" + kIdle,
         "1: ads must be 'through' or 'manual', got 'maybe'"},
        {"keys past the bound",
         kHeader + kIdle + "f 0.0166666675 | " + many("k", 129, ",") + " | | 0,0,0,0 | 0,0\n",
         "3: 129 keys held in one frame (at most 128)"},
        {"pointers past the bound",
         kHeader + "f 0.0166666675 | | " + many("#,1,1,1", 33, ";") + " | 0,0,0,0 | 0,0\n",
         "2: 33 pointers in one frame (at most 32)"},
        {"NaN pointer", kHeader + "f 0.0166666675 | | 0,nan,1,1 | 0,0,0,0 | 0,0\n",
         "2: bad pointer '0,nan,1,1' (expected id,x,y,0, 1 or c with finite numbers)"},
        {"unknown pointer state", kHeader + "f 0.0166666675 | | 0,1,1,x | 0,0,0,0 | 0,0\n",
         "2: bad pointer '0,1,1,x' (expected id,x,y,0, 1 or c with finite numbers)"},
        {"junk after the stick", kHeader + "f 0.0166666675 | | | 0,0,0,0 | 0,0 | away\n",
         "2: expected 'unfocused' after the stick, got 'away'"},
        {"a later version", "basebreaker-input 3 seed=1\n" + kIdle,
         "1: not an input log this game reads (first line must start with 'basebreaker-input 1' or "
         "'basebreaker-input 2')"},
        {"no version", "basebreaker-input seed=1\n" + kIdle,
         "1: not an input log this game reads (first line must start with 'basebreaker-input 1' or "
         "'basebreaker-input 2')"},
        {"infinite stick", kHeader + kIdle + kIdle + "f 0.0166666675 | | | 0,0,0,0 | inf,0\n",
         "4: bad mouse or stick values (expected four and two finite numbers)"},
        {"NaN mouse", kHeader + "f 0.0166666675 | | | nan,0,0,0 | 0,0\n",
         "2: bad mouse or stick values (expected four and two finite numbers)"},
        {"NaN frame time", kHeader + "f nan | | | 0,0,0,0 | 0,0\n", "2: bad frame time 'nan'"},
        {"frame time too long", kHeader + "f 50 | | | 0,0,0,0 | 0,0\n", "2: frame time out of range"},
    };
    for (const Case& c : cases) {
        const std::string path = write_file("bad", c.text);
        app::InputReplay replay;
        std::string error;
        EXPECT_FALSE(replay.load(path, error)) << c.name;
        EXPECT_EQ(error, "replay: " + path + ":" + c.message) << c.name;
    }
}

TEST(Replay, RecordedFramesReadBackAtTheBounds) {
    app::ReplayHeader header;
    // This is 2^63 - 1, the largest signed 64-bit value, and it must still load.
    header.seed = 9223372036854775807ull;
    header.scene = "MainMenu";
    header.autoplay = "die";
    header.ads_play_through = true;
    app::InputFrame frame;
    frame.dt = 0.0166666675f;
    for (int i = 0; i < 128; ++i) {
        frame.keys.push_back("key " + std::to_string(i));
    }
    for (int i = 0; i < 32; ++i) {
        frame.pointers.push_back({i, {1.5f * static_cast<float>(i), -2.25f}, i % 2 == 0});
    }
    // The small value must survive the text form, since the comparison below is exact and allows
    // no rounding to zero.
    frame.mouse_delta = {-3.0f, 1e-5f};
    frame.stick = {0.5f, -1.0f};
    const std::string path = write_file("rec", "");
    std::string error;
    {
        app::InputRecorder recorder;
        ASSERT_TRUE(recorder.open(path, header, error)) << error;
        EXPECT_TRUE(recorder.write(frame));
        EXPECT_TRUE(recorder.finish());
    }
    app::InputReplay replay;
    ASSERT_TRUE(replay.load(path, error)) << error;
    EXPECT_EQ(replay.header().seed, header.seed);
    EXPECT_EQ(replay.header().autoplay, "die");
    EXPECT_TRUE(replay.header().ads_play_through);
    ASSERT_EQ(replay.frame_count(), 1u);
    const app::InputFrame& back = *replay.frame(0);
    EXPECT_EQ(back.keys, frame.keys);
    ASSERT_EQ(back.pointers.size(), 32u);
    EXPECT_EQ(back.pointers[31].position, frame.pointers[31].position);
    EXPECT_EQ(back.mouse_delta, frame.mouse_delta);
    EXPECT_EQ(back.stick, frame.stick);
}

// A focus loss lets go of a held pointer without its click: the recording keeps that, and that the window
// had no focus, so the replay does the same.
TEST(Replay, AFocusLossReadsBackAsTheSameLetGo) {
    engine::Input input;
    input.set_pointer(4, {12.0f, 34.0f}, true);
    // Ends the frame of the press, so the capture below holds what clear() causes and not the
    // press itself.
    input.begin_frame();
    input.clear();
    const app::InputFrame frame = app::capture_input(input, 0.0166666675f, false);
    ASSERT_EQ(frame.pointers.size(), 2u) << "the release, then where the pointer ended up";
    const std::string path = write_file("focus", "");
    std::string error;
    {
        app::InputRecorder recorder;
        ASSERT_TRUE(recorder.open(path, app::ReplayHeader{}, error)) << error;
        EXPECT_TRUE(recorder.write(app::capture_input(engine::Input{}, 0.0166666675f, true)));
        EXPECT_TRUE(recorder.write(frame));
        EXPECT_TRUE(recorder.finish());
    }
    app::InputReplay replay;
    ASSERT_TRUE(replay.load(path, error)) << error;
    ASSERT_EQ(replay.frame_count(), 2u);
    EXPECT_TRUE(replay.frame(0)->focused);
    EXPECT_FALSE(replay.frame(1)->focused);

    engine::Input replayed;
    // The log starts after the press, so it is repeated by hand: the frame with the focus loss
    // needs a held pointer to let go of.
    replayed.set_pointer(4, {12.0f, 34.0f}, true);
    replayed.begin_frame();
    std::vector<std::string> held;
    app::apply_input(replayed, *replay.frame(1), held);
    // The frame lists pointer 4 twice, but the second entry only states where it ended up, so
    // applying both must give a single change.
    ASSERT_EQ(replayed.pointer_changes().size(), 1u);
    EXPECT_FALSE(replayed.pointer_changes()[0].down);
    EXPECT_TRUE(replayed.pointer_changes()[0].cancelled) << "the replayed release would click";
    EXPECT_TRUE(replayed.pointers()[0].cancelled);
}

TEST(Replay, ApplyingAFrameReleasesWhatItNoLongerHolds) {
    engine::Input input;
    // Both calls share this list of held keys. The key a is in the first frame and missing from
    // the second, so the second call must release it.
    std::vector<std::string> held;
    app::InputFrame first;
    first.keys = {"a", "w"};
    first.pointers = {{1, {10.0f, 10.0f}, true}, {2, {20.0f, 20.0f}, true}, {3, {30.0f, 30.0f}, false}};
    app::apply_input(input, first, held);
    EXPECT_TRUE(input.key("a"));
    EXPECT_TRUE(input.key_down("w"));
    ASSERT_EQ(input.pointers().size(), 3u);

    // Without a new frame the press of w would still count as fresh, and the key_down check below
    // could not tell held from pressed again.
    input.begin_frame();
    app::InputFrame second;
    second.keys = {"w", "space"};
    // Pointers 1 and 2 are gone, 3 goes from up to down and 7 is new. Listing 7 first shows that
    // the result keeps the existing order, not the frame's.
    second.pointers = {{7, {70.0f, 70.0f}, true}, {3, {33.0f, 33.0f}, true}};
    app::apply_input(input, second, held);
    EXPECT_FALSE(input.key("a"));
    EXPECT_TRUE(input.key_up("a"));
    EXPECT_TRUE(input.key("w"));
    EXPECT_FALSE(input.key_down("w")) << "held on, not pressed again";
    EXPECT_TRUE(input.key_down("space"));
    ASSERT_EQ(input.pointers().size(), 2u);
    EXPECT_EQ(input.pointers()[0].id, 3) << "a pointer still there keeps its place";
    EXPECT_EQ(input.pointers()[0].position, engine::Vec2(33.0f, 33.0f));
    EXPECT_TRUE(input.pointers()[0].down);
    EXPECT_EQ(input.pointers()[1].id, 7);
}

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
        std::string error;
        ASSERT_TRUE(rec.open(path.string(), h, error)) << error;
        rec.write(app::InputFrame{});
    }
    app::InputReplay replay;
    std::string error;
    ASSERT_TRUE(replay.load(path.string(), error)) << error;
    // A fresh set that never saw the bind call above, so the codes it takes on come from the
    // loaded header.
    engine::Bindings theirs;
    ASSERT_TRUE(theirs.set_codes(replay.header().bindings));
    EXPECT_EQ(theirs.get("Attack", engine::BindingSlot::Key), "k");
    EXPECT_EQ(theirs.codes(), mine.codes());

    // A list of the wrong length, or a code that is no input for its slot, changes nothing.
    std::vector<int32_t> bad = mine.codes();
    // The rest of the list is a valid copy, so this one entry must be enough to get the whole list
    // refused.
    bad[2] = 106; // "j" in a pad slot
    EXPECT_FALSE(theirs.set_codes(bad));
    EXPECT_FALSE(theirs.set_codes({1, 2, 3}));
    EXPECT_EQ(theirs.get("Attack", engine::BindingSlot::Key), "k");
    // A failed ASSERT returns from the test before this, which leaves the log on disk.
    std::filesystem::remove(path);
}

} // namespace
