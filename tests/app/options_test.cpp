// Flag parsing of the executable.
#include "app/options.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using app::parse_options;

// All flags go into one list, so this also shows that neighbours do not disturb each other:
// "--dump" and "-f" take no value, and the "-s" after them must still be read as a flag.
TEST(Options, AcceptsEveryFlag) {
    auto r = parse_options({"--headless", "--frames", "600", "--autoplay=die", "--seed", "7", "--data-dir",
                            "/tmp/d", "--scene", "Gameplay", "--record", "r.log", "--dump", "-f", "-s",
                            "1280x720", "--gles", "--trace", "t.txt"});
    // An assertion, because the field checks below would mean little after a refused parse.
    ASSERT_EQ(r.error, "");
    const auto& o = r.options;
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.frames, 600);
    EXPECT_EQ(o.autoplay, app::AutoplayMode::Die);
    EXPECT_EQ(o.seed, 7u);
    EXPECT_TRUE(o.seed_set);
    EXPECT_EQ(o.data_dir, "/tmp/d");
    EXPECT_EQ(o.scene, "Gameplay");
    EXPECT_EQ(o.record, "r.log");
    EXPECT_EQ(o.trace, "t.txt");
    EXPECT_TRUE(o.dump);
    EXPECT_EQ(o.window_mode, app::WindowMode::Fullscreen);
    EXPECT_EQ(o.width, 1280);
    EXPECT_EQ(o.height, 720);
    EXPECT_TRUE(o.gles);
    // A fresh parse of an empty list shows that gles is off by default, so the check above passes
    // because of the flag.
    EXPECT_FALSE(parse_options({}).options.gles);
    EXPECT_EQ(parse_options({"--autoplay"}).options.autoplay, app::AutoplayMode::Complete);
    EXPECT_EQ(parse_options({"--frames=5"}).options.frames, 5);
    EXPECT_EQ(parse_options({"--screenshot", "s.png", "--frames", "3"}).options.screenshot, "s.png");
    EXPECT_EQ(parse_options({"-s", "640x360"}).options.width, 640);
    // A frame time may be a fraction or a decimal, and the result is in seconds: "1/15" gives
    // about 0.0667.
    EXPECT_DOUBLE_EQ(parse_options({"--frame-time", "1/15"}).options.frame_time, 1.0 / 15.0);
    EXPECT_DOUBLE_EQ(parse_options({"--frame-time=0.25"}).options.frame_time, 0.25);
    // A value may still start with a dash when it is given inline.
    EXPECT_EQ(parse_options({"--scene=-odd"}).options.scene, "-odd");
}

TEST(Options, HelpDescriptionsStartInOneColumn) {
    std::istringstream in(app::usage_text());
    std::string line;
    size_t column = 0;
    int flags = 0;
    while (std::getline(in, line)) {
        // rfind with position 0 is a starts-with test. Lines not indented by exactly two spaces
        // before a dash, such as headings or wrapped text, are skipped.
        if (line.rfind("  -", 0) != 0) {
            continue;
        }
        ++flags;
        // The description starts after the first run of two or more spaces past the flag.
        const size_t gap = line.find("  ", 2);
        ASSERT_NE(gap, std::string::npos) << line;
        // For "  -f  Full" the search from index 2 passes over the indent, finds the gap at 4 and
        // the description at 6.
        const size_t at = line.find_first_not_of(' ', gap);
        // Zero can stand for "not set yet", since a description past the indent, the dash and the
        // gap never starts at column 0. The first flag line sets the column for the rest.
        if (column == 0) {
            column = at;
        }
        EXPECT_EQ(at, column) << line;
    }
    // Without this the test would pass with nothing compared if the flag lines changed their
    // indent.
    EXPECT_GT(flags, 10);
}

TEST(Options, RejectsBadFlagsWithTheFlagNamed) {
    struct Case {
        std::vector<std::string> args;
        std::string mentions;
    };
    // The sizes 639x360 and 640x359 each miss the smallest window, 640x360, by one pixel in one
    // direction, so the width and height limits are tested apart. Where two flags clash, the row
    // names the one the message has to mention.
    const Case cases[] = {
        {{"--frames"}, "--frames"},
        {{"--frames", "ten"}, "--frames"},
        {{"--frames", "-3"}, "--frames"},
        {{"--seed", "1.5"}, "--seed"},
        {{"-s", "1280"}, "-s"},
        {{"--screensize", "10x10"}, "--screensize"},
        {{"--autoplay=win"}, "--autoplay"},
        {{"--bogus"}, "--bogus"},
        {{"--record", "a", "--replay", "b"}, "--record"},
        {{"--data-dir="}, "--data-dir"},
        {{"--headless", "--screenshot", "s.png"}, "--screenshot"},
        {{"-s", "639x360"}, "-s"},
        {{"-s", "640x359"}, "-s"},
        {{"--trace"}, "--trace"},
        // A flag where a value belongs is a forgotten value, for every flag that takes one.
        {{"--data-dir", "--headless"}, "--data-dir"},
        {{"--scene", "-w"}, "--scene"},
        {{"--screenshot", "--frames", "3"}, "--screenshot"},
        {{"--record", "-f"}, "--record"},
        {{"--replay", "--dump"}, "--replay"},
        {{"--seed", "--headless"}, "--seed"},
        {{"-s", "--windowed"}, "-s"},
        {{"--frame-time", "--autoplay"}, "--frame-time"},
        {{"--frame-time", "0"}, "--frame-time"},
        {{"--frame-time", "1/0"}, "--frame-time"},
        {{"--frame-time", "nan"}, "--frame-time"},
    };
    for (const auto& c : cases) {
        auto r = parse_options(c.args);
        // An accepted list fails here too: its error is empty, and no flag name can be found in an
        // empty string.
        EXPECT_NE(r.error.find(c.mentions), std::string::npos) << c.args[0] << ": " << r.error;
    }
}

} // namespace
