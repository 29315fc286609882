// The executable in a window: one replayed frame drawn through OpenGL ES 3.0 against the same frame
// through OpenGL 3.3 core.
#include "game_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace fs = std::filesystem;

namespace {

struct Image {
    int w = 0;
    int h = 0;
    std::vector<unsigned char> rgb;
};

bool load_png(const fs::path& path, Image& out) {
    int channels = 0;
    unsigned char* data = stbi_load(path.string().c_str(), &out.w, &out.h, &channels, 3);
    if (!data) {
        return false;
    }
    out.rgb.assign(data, data + static_cast<size_t>(out.w) * static_cast<size_t>(out.h) * 3);
    stbi_image_free(data);
    return true;
}

bool have_display() {
#if BB_HAVE_WINDOW
    const char* d = std::getenv("DISPLAY");
    return d && *d;
#else
    return false;
#endif
}

TEST(EndToEndDrawing, AReplayedFrameOnOpenGlEsMatchesTheSameFrameOnOpenGl33) {
    if (!have_display()) {
        GTEST_SKIP() << "no display; scripts/test runs this under xvfb-run";
    }
    const fs::path dir = hardening::fresh_dir("es_vs_gl");
    const std::string input = (dir / "run.input").string();
    // The level's intro and first steps: terrain, trees, bases, the creature, texts and shadows.
    const std::string frames = "600";
    hardening::RunRequest rec;
    rec.args = {"--headless", "--autoplay", "--scene",    "Gameplay",
                "--seed",     "4",          "--frames",   frames,
                "--record",   input,        "--data-dir", hardening::fresh_dir("es_vs_gl_rec")};
    const auto recorded = hardening::run_game(rec);
    ASSERT_EQ(recorded.term_signal, 0) << recorded.err;
    ASSERT_TRUE(fs::exists(input)) << recorded.err;

    Image shots[2];
    const char* contexts[] = {"gl33", "es30"};
    for (int i = 0; i < 2; ++i) {
        const fs::path png = dir / (std::string(contexts[i]) + ".png");
        // Other windows on a shared display take the focus now and then; a level that paused for that
        // would show its pause panel in one shot and not the other.
        const std::string data = hardening::fresh_dir(std::string("es_vs_gl_") + contexts[i]);
        std::ofstream(fs::path(data) / "prefs.json")
            << "{\"version\": 1, \"int\": {\"PauseOnFocusLoss\": 0}, \"float\": {}}\n";
        hardening::RunRequest play;
        play.args = {"--replay", input,          "--frames",   frames,       "-s",
                     "1280x720", "--screenshot", png.string(), "--data-dir", data};
        if (i == 1) {
            play.args.push_back("--gles");
        }
        const auto r = hardening::run_game(play);
        ASSERT_EQ(r.exit_code, 0) << contexts[i] << ": " << r.err;
        EXPECT_EQ(r.err.find("OpenGL error"), std::string::npos) << contexts[i] << ": " << r.err;
        ASSERT_TRUE(load_png(png, shots[i])) << png;
    }
    ASSERT_EQ(shots[0].w, shots[1].w);
    ASSERT_EQ(shots[0].h, shots[1].h);
    ASSERT_GT(shots[0].w, 0);

    size_t differing = 0;
    int largest = 0;
    size_t lit = 0;
    for (size_t p = 0; p + 2 < shots[0].rgb.size(); p += 3) {
        int d = 0;
        for (int c = 0; c < 3; ++c) {
            d = std::max(d, std::abs(shots[0].rgb[p + c] - shots[1].rgb[p + c]));
        }
        differing += d > 0 ? 1 : 0;
        largest = std::max(largest, d);
        lit += shots[0].rgb[p] + shots[0].rgb[p + 1] + shots[0].rgb[p + 2] > 60 ? 1 : 0;
    }
    const size_t pixels = shots[0].rgb.size() / 3;
    ASSERT_GT(lit, pixels / 2) << "the frame shows the level, not a blank screen";
    // The two shading languages round a few values differently; anything more is a real difference.
    EXPECT_LE(static_cast<double>(differing), 0.01 * static_cast<double>(pixels))
        << differing << " of " << pixels << " pixels differ (largest by " << largest << "/255)";
    EXPECT_LE(largest, 4) << differing << " of " << pixels << " pixels differ";
    std::printf("es30 vs gl33: %zu of %zu pixels differ (%.3f %%), by at most %d/255\n", differing, pixels,
                100.0 * static_cast<double>(differing) / static_cast<double>(pixels), largest);
}

} // namespace
