// Running the executable in a window for the end-to-end tests: a data folder set up for a software
// renderer, the runner, and reading what the run left behind.
#pragma once

#include "game_run.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace window_run {

inline bool has_display() {
    const char* d = std::getenv("DISPLAY");
    return d && *d;
}

// A fresh data folder whose stored settings are the cheapest a software renderer can draw (the
// lowest quality, no vsync, no frame cap), so a whole level in a window fits in the suite's time. The
// scenes, the input path and the scripted player are the player's own.
inline std::string fast_data_dir(const std::string& name) {
    const std::string dir = hardening::fresh_dir("window_" + name);
    std::ofstream(std::filesystem::path(dir) / "prefs.json")
        << R"({"version": 1, "int": {"Quality": 0, "VSync": 0, "FrameCap": 0}})" << '\n';
    return dir;
}

// Runs the game with `args` (no shell, through the test launcher); `seconds` bounds a hung run.
inline hardening::RunResult run(const std::vector<std::string>& args, int seconds) {
    hardening::RunRequest request;
    request.args = args;
    request.timeout_seconds = seconds;
    return hardening::run_game(request);
}

inline int count_lines(const std::string& text, const std::string& line) {
    int n = 0;
    for (const std::string& l : hardening::lines_of(text)) {
        n += l == line ? 1 : 0;
    }
    return n;
}

// The width and height in a PNG's header; zero when the file is missing or is no PNG.
struct PngSize {
    uint32_t width = 0;
    uint32_t height = 0;
};

inline PngSize png_size(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    unsigned char h[24] = {};
    if (!in.read(reinterpret_cast<char*>(h), sizeof h) || h[1] != 'P' || h[2] != 'N' || h[3] != 'G' ||
        h[12] != 'I' || h[13] != 'H' || h[14] != 'D' || h[15] != 'R') {
        return {};
    }
    auto be32 = [&](int at) {
        return static_cast<uint32_t>(h[at]) << 24 | static_cast<uint32_t>(h[at + 1]) << 16 |
               static_cast<uint32_t>(h[at + 2]) << 8 | static_cast<uint32_t>(h[at + 3]);
    };
    return {be32(16), be32(20)};
}

inline std::string size_text(PngSize s) {
    return std::to_string(s.width) + "x" + std::to_string(s.height);
}

} // namespace window_run
