// Text for the UI: a TrueType font rasterised glyph by glyph into a signed-distance atlas (so one
// atlas serves every text size), and the layout of a string inside a rectangle.
#pragma once

#include "engine/core/types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine::gfx {

// Decodes UTF-8; a malformed sequence becomes U+FFFD and decoding goes on with the next byte.
std::vector<uint32_t> decode_utf8(std::string_view text);
// The same, appended to `out`.
void decode_utf8_into(std::string_view text, std::vector<uint32_t>& out);

class Font {
public:
    // Glyphs are rasterised at this pixel size; other sizes scale the distance field.
    static constexpr float kBaseSize = 32.0f;
    static constexpr int kPadding = 5;
    static constexpr int kAtlasSize = 1024;

    struct Glyph {
        // At kBaseSize, relative to the pen on the baseline, y down.
        float advance = 0.0f;
        Vec2 offset_min{0.0f};
        Vec2 offset_max{0.0f};
        // Atlas coordinates 0..1; no bitmap for blanks.
        Vec2 uv_min{0.0f};
        Vec2 uv_max{0.0f};
        bool has_bitmap = false;
        int index = 0;
        // The code point's place in the flat Latin-1 tables, -1 past them.
        int flat = -1;
    };

    Font();
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Reads a .ttf file; false with `error` naming the file.
    bool load(const std::string& path, std::string& error);
    bool loaded() const { return loaded_; }

    // Glyphs rasterised ahead of time (the build bakes those of the game's texts, tools/glyph_bake): the
    // glyphs placed so far and their atlas, for the font now loaded. load_baked() takes them back into a
    // font just loaded from the same file; false with `error` set (and the font as it was) for a file
    // that is damaged, of another version, or made from another font.
    std::string encode_baked() const;
    bool load_baked(std::string_view bytes, std::string& error);
    // The code points the build bakes: printable Latin-1, which the game's texts are written in.
    static std::vector<uint32_t> baked_code_points();
    // Where the baked glyphs of the font at `font_path` are kept: beside it, as <name>.glyphs.
    static std::string baked_path(const std::string& font_path);

    // The glyph of a code point, rasterised on first use. A code point the font lacks falls back
    // to '?'; when the atlas is full, new glyphs keep their advance but draw nothing.
    const Glyph& glyph(uint32_t codepoint);
    // Extra advance between two glyphs at kBaseSize.
    float kerning(const Glyph& left, const Glyph& right);

    // Vertical metrics at kBaseSize.
    float ascent() const { return ascent_; }
    float descent() const { return descent_; }
    float line_height() const { return ascent_ - descent_ + line_gap_; }

    // Single-channel atlas, kAtlasSize squared; the revision changes whenever glyphs are added.
    const std::vector<uint8_t>& atlas() const { return atlas_; }
    uint32_t atlas_revision() const { return revision_; }
    // Changes with each load only: glyphs once placed keep their place until then, so a layout made
    // since stays right.
    uint32_t generation() const { return generation_; }
    bool atlas_full() const { return full_; }

private:
    struct Impl;
    bool place(int w, int h, int& x, int& y);
    const Glyph& remember(uint32_t codepoint, Glyph g);

    // Latin-1, which the game's texts are written in, has flat tables made at load: meeting one of
    // its letters or letter pairs for the first time then allocates nothing. The rest goes to maps.
    static constexpr uint32_t kFlatCodePoints = 256;

    std::unique_ptr<Impl> impl_;
    bool loaded_ = false;
    // Of the font file loaded, so baked glyphs are only taken from the same font.
    uint64_t file_hash_ = 0;
    float scale_ = 1.0f;
    float ascent_ = 0.0f;
    float descent_ = 0.0f;
    float line_gap_ = 0.0f;
    std::unordered_map<uint32_t, Glyph> glyphs_;
    std::unordered_map<uint64_t, float> kerning_;
    std::vector<Glyph> flat_glyphs_;
    std::vector<uint8_t> flat_known_;
    // Left * kFlatCodePoints + right; NaN until asked for.
    std::vector<float> flat_kerning_;
    std::vector<uint8_t> atlas_;
    uint32_t revision_ = 0;
    uint32_t generation_ = 0;
    bool full_ = false;
    int shelf_x_ = 0;
    int shelf_y_ = 0;
    int shelf_h_ = 0;
};

// One placed glyph, in screen pixels.
struct GlyphQuad {
    Vec2 min{0.0f};
    Vec2 max{0.0f};
    Vec2 uv_min{0.0f};
    Vec2 uv_max{0.0f};
};

// The working lists of layout_text, kept by a caller that lays out every frame so that laying out
// allocates nothing once they have grown to the longest text.
struct TextLayoutScratch {
    struct Line {
        size_t begin = 0;
        size_t end = 0;
        // End of the last word: the width the line may shrink back to.
        size_t words_end = 0;
    };
    std::vector<uint32_t> shown;
    std::vector<uint32_t> measured;
    std::vector<float> pen;
    std::vector<float> start;
    std::vector<const Font::Glyph*> glyphs;
    std::vector<Line> lines;
};

// Lays out a string in the rectangle [rect_min, rect_max] at `size` pixels: lines break at '\n'
// and wrap at spaces to fit the width (a word longer than the width keeps its own line); each
// line is aligned by align_x (-1 left, 0 centre, 1 right), the block by align_y (-1 top, 0 middle,
// 1 bottom). Every character's advance counts, spaces too, so centred text padded with spaces keeps its
// place. When `measure_as` has as many characters as `text`, lines are measured and broken on it and
// each glyph of `text` takes its counterpart's place. Glyphs are appended to `out`.
void layout_text(Font& font, std::string_view text, float size, Vec2 rect_min, Vec2 rect_max, int align_x,
                 int align_y, std::vector<GlyphQuad>& out, std::string_view measure_as = {});
// The same with the caller's working lists.
void layout_text_with(TextLayoutScratch& scratch, Font& font, std::string_view text, float size,
                      Vec2 rect_min, Vec2 rect_max, int align_x, int align_y, std::vector<GlyphQuad>& out,
                      std::string_view measure_as = {});

} // namespace engine::gfx
