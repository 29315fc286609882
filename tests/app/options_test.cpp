// Flag parsing of the executable.
#include "app/options.h"

#include <gtest/gtest.h>

namespace {

using app::parse_options;

TEST(Options, AcceptsEveryFlag) {
    auto r = parse_options({"--headless", "--frames", "600", "--autoplay=die", "--seed", "7", "--data-dir",
                            "/tmp/d", "--scene", "Gameplay", "--record", "r.log", "--dump", "-f", "-s",
                            "1280x720", "--gles", "--trace", "t.txt"});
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
    EXPECT_FALSE(parse_options({}).options.gles);
    EXPECT_EQ(parse_options({"--autoplay"}).options.autoplay, app::AutoplayMode::Complete);
    EXPECT_EQ(parse_options({"--frames=5"}).options.frames, 5);
    EXPECT_EQ(parse_options({"--screenshot", "s.png", "--frames", "3"}).options.screenshot, "s.png");
    EXPECT_EQ(parse_options({"-s", "640x360"}).options.width, 640);
}

TEST(Options, RejectsBadFlagsWithTheFlagNamed) {
    struct Case {
        std::vector<std::string> args;
        std::string mentions;
    };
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
    };
    for (const auto& c : cases) {
        auto r = parse_options(c.args);
        EXPECT_NE(r.error.find(c.mentions), std::string::npos) << c.args[0] << ": " << r.error;
    }
}

} // namespace
