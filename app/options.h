// Command-line flags of the basebreaker executable.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace app {

enum class AutoplayMode { Off, Complete, Die };
enum class WindowMode { Default, Fullscreen, Windowed };

struct Options {
    bool headless = false;
    int64_t frames = -1; // -1: run until the game ends or the window closes
    // Seconds every frame steps by instead of the measured frame time; 0: the clock.
    double frame_time = 0.0;
    AutoplayMode autoplay = AutoplayMode::Off;
    uint64_t seed = 0;
    bool seed_set = false;
    std::string data_dir;
    std::string scene;
    std::string screenshot;
    std::string record;
    std::string replay;
    bool dump = false;
    // The creature's position once a second of game time, for comparing runs across builds and CPUs.
    std::string trace;
    WindowMode window_mode = WindowMode::Default;
    int width = 0;
    int height = 0;
    bool verbose = false;
    // Draw through an OpenGL ES 3.0 context, as on a phone.
    bool gles = false;
    bool show_version = false;
    bool show_help = false;
    // Filled by main from the executable's location, not a flag.
    std::string assets_dir;
    // Set by the run, not a flag: shown ads play to their end by themselves (headless, scripted and
    // replayed runs of such, where nobody presses close).
    bool ads_play_through = false;
};

struct ParseResult {
    Options options;
    // Empty when the flags were fine; otherwise one line naming the flag.
    std::string error;
};

ParseResult parse_options(const std::vector<std::string>& args);
std::string usage_text();
std::string version_text();

} // namespace app
