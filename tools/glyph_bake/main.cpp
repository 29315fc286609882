// Bakes the UI font's glyphs for the game's texts (printable Latin-1) into a file beside the font, so the
// game reads them at start-up instead of rasterising each one on first use. Run by the build:
//   glyph_bake FONT.ttf OUT.glyphs
#include "engine/gfx/font.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: glyph_bake FONT.ttf OUT.glyphs\n");
        return 2;
    }
    engine::gfx::Font font;
    std::string error;
    if (!font.load(argv[1], error)) {
        std::fprintf(stderr, "glyph_bake: %s\n", error.c_str());
        return 1;
    }
    for (uint32_t cp : engine::gfx::Font::baked_code_points()) {
        font.glyph(cp);
    }
    if (font.atlas_full()) {
        std::fprintf(stderr, "glyph_bake: the glyphs do not fit the atlas\n");
        return 1;
    }
    const fs::path out = argv[2];
    std::error_code ec;
    if (out.has_parent_path()) {
        fs::create_directories(out.parent_path(), ec);
    }
    // Through a scratch file and a rename, so an interrupted build never leaves half a file behind.
    const fs::path scratch = out.string() + ".new";
    const std::string bytes = font.encode_baked();
    {
        std::ofstream f(scratch, std::ios::binary | std::ios::trunc);
        f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!f) {
            std::fprintf(stderr, "glyph_bake: cannot write %s\n", scratch.string().c_str());
            return 1;
        }
    }
    fs::rename(scratch, out, ec);
    if (ec) {
        std::fprintf(stderr, "glyph_bake: cannot write %s: %s\n", out.string().c_str(), ec.message().c_str());
        return 1;
    }
    return 0;
}
