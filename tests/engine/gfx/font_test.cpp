// Text: UTF-8 decoding, glyph rasterisation into the atlas, layout with alignment and wrapping.
#include "engine/gfx/font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

using engine::Vec2;
using engine::gfx::Font;
using engine::gfx::GlyphQuad;

// Follows text from bytes to quads: strings are decoded to code points, a Font rasterises glyphs
// into its atlas on first use, and layout_text places one quad per drawn glyph. The Text fixture
// loads a real font for each test and reduces layouts to bounds and line counts, so most checks
// use tolerances rather than exact positions. BakedGlyphs builds on it by saving one font's glyphs
// as bytes, reading them into a second font and comparing the two. A font has to be loaded before
// it can lay out text or accept baked glyphs.
const char* kFontPath = BB_ASSETS_DIR "/fonts/DejaVuSans.ttf";

TEST(Utf8, DecodesWellFormedAndReplacesMalformedSequences) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<uint32_t> cps;
    };
    // A malformed sequence gives one U+FFFD per byte, because decoding resumes at the very next
    // byte. In "a\xE2\x82" the E2 lacks its third byte and is replaced, then 82 is a lone
    // continuation and is replaced too. C0 AF would spell '/' in two bytes, ED A0 80 would be
    // U+D800 and F4 90 80 80 would be 0x110000, so none of them is accepted.
    const Case cases[] = {
        {"ascii", "Hi!", {'H', 'i', '!'}},
        {"two bytes", "\xC3\xA9", {0xE9}},
        {"three bytes", "\xE2\x82\xAC", {0x20AC}},
        {"four bytes", "\xF0\x9F\x98\x80", {0x1F600}},
        {"lone continuation",
         "a\x80"
         "b",
         {'a', 0xFFFD, 'b'}},
        {"truncated", "a\xE2\x82", {'a', 0xFFFD, 0xFFFD}},
        {"overlong slash", "\xC0\xAF", {0xFFFD, 0xFFFD}},
        {"surrogate", "\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}},
        {"past the last code point", "\xF4\x90\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},
        {"empty", "", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(engine::gfx::decode_utf8(c.text), c.cps) << c.name;
    }
}

class Text : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        // A fatal failure in SetUp skips the test body, so no test runs on a font that did not
        // load.
        ASSERT_TRUE(font.load(kFontPath, error)) << error << " (fonts-dejavu-core is a build dependency)";
    }
    // ax and ay are -1, 0 or 1 for left, centre or right and for top, centre or bottom. y grows
    // downwards, so the top of the rectangle is lo.y.
    std::vector<GlyphQuad> lay(const std::string& s, float size, Vec2 lo, Vec2 hi, int ax = -1, int ay = -1) {
        std::vector<GlyphQuad> out;
        engine::gfx::layout_text(font, s, size, lo, hi, ax, ay, out);
        return out;
    }
    static Vec2 extent_min(const std::vector<GlyphQuad>& q) {
        // Starts beyond any real position so that the first quad replaces it. An empty layout
        // returns this start value, so callers need at least one quad.
        Vec2 m(1e9f);
        for (const auto& g : q) {
            m = glm::min(m, g.min);
        }
        return m;
    }
    static Vec2 extent_max(const std::vector<GlyphQuad>& q) {
        Vec2 m(-1e9f);
        for (const auto& g : q) {
            m = glm::max(m, g.max);
        }
        return m;
    }
    // Distinct baselines, told apart by each glyph's top rounded to whole lines.
    static size_t line_count(const std::vector<GlyphQuad>& q, float line_height) {
        std::set<long> lines;
        for (const auto& g : q) {
            // max.y is the lower edge of the quad. Dividing by the line height and rounding is
            // there to give letters with and without descenders the same number. A line without
            // quads, such as a blank one, is not counted.
            lines.insert(std::lround(g.max.y / line_height));
        }
        return lines.size();
    }
    Font font;
};

TEST_F(Text, LoadingSomethingElseFailsWithTheFileName) {
    Font other;
    std::string error;
    EXPECT_FALSE(other.load("/nonexistent/font.ttf", error));
    EXPECT_NE(error.find("/nonexistent/font.ttf"), std::string::npos);
    // This needs a readable file that is not a font, so that the load gets as far as the format
    // check instead of failing on a missing file.
    EXPECT_FALSE(other.load("/etc/hostname", error));
    EXPECT_NE(error.find("not a TrueType font"), std::string::npos);
    EXPECT_FALSE(other.loaded());
    // Without a font there is simply nothing to lay out.
    std::vector<GlyphQuad> out;
    engine::gfx::layout_text(other, "abc", 20.0f, Vec2(0.0f), Vec2(100.0f), 0, 0, out);
    EXPECT_TRUE(out.empty());
}

TEST_F(Text, GlyphsAreRasterisedOnceIntoTheAtlas) {
    // The revision rises when the atlas gains a glyph, so an unchanged revision after the second
    // request shows that the glyph was reused.
    uint32_t rev = font.atlas_revision();
    const Font::Glyph& a = font.glyph('I');
    EXPECT_TRUE(a.has_bitmap);
    EXPECT_GT(a.advance, 0.0f);
    EXPECT_GT(a.uv_max.x, a.uv_min.x);
    EXPECT_GT(font.atlas_revision(), rev);
    rev = font.atlas_revision();
    font.glyph('I');
    EXPECT_EQ(font.atlas_revision(), rev);
    // The glyph's pixels are in the atlas: the middle of its box is inside the outline or near it.
    int x = static_cast<int>((a.uv_min.x + a.uv_max.x) * 0.5f * Font::kAtlasSize);
    // Steps up from the bottom edge of the box, past the padding and two more pixels, to land in
    // the foot of the letter's stem.
    int y = static_cast<int>(a.uv_max.y * Font::kAtlasSize) - Font::kPadding - 2;
    // The atlas holds one coverage byte per pixel, row by row, so a pixel is at y * kAtlasSize +
    // x.
    EXPECT_GT(font.atlas()[static_cast<size_t>(y) * Font::kAtlasSize + static_cast<size_t>(x)], 100);
}

TEST_F(Text, ASpaceAdvancesWithoutABitmapAndAMissingGlyphShowsAsQuestionMark) {
    const Font::Glyph& space = font.glyph(' ');
    EXPECT_FALSE(space.has_bitmap);
    EXPECT_GT(space.advance, 0.0f);
    const Font::Glyph& q = font.glyph('?');
    // A valid code point that the font has no glyph for. Matching both index and advance shows
    // that it is drawn and spaced as '?'.
    const Font::Glyph& missing = font.glyph(0x10FFFD);
    EXPECT_EQ(missing.index, q.index);
    EXPECT_FLOAT_EQ(missing.advance, q.advance);
}

TEST_F(Text, AlignmentPlacesTheLineInItsRectangle) {
    const Vec2 lo(100.0f, 50.0f);
    const Vec2 hi(500.0f, 150.0f);
    auto left = lay("Base", 24.0f, lo, hi, -1, 0);
    auto centre = lay("Base", 24.0f, lo, hi, 0, 0);
    auto right = lay("Base", 24.0f, lo, hi, 1, 0);
    ASSERT_EQ(left.size(), 4u);
    // The edges match only roughly, since a glyph's box includes atlas padding and the letter's
    // own side spacing.
    EXPECT_NEAR(extent_min(left).x, lo.x, 4.0f);
    EXPECT_NEAR(extent_max(right).x, hi.x, 4.0f);
    float mid = 0.5f * (extent_min(centre).x + extent_max(centre).x);
    EXPECT_NEAR(mid, 0.5f * (lo.x + hi.x), 3.0f);
    // Same line, only moved.
    EXPECT_NEAR(extent_max(right).x - extent_min(right).x, extent_max(left).x - extent_min(left).x, 1e-3f);

    auto top = lay("Base", 24.0f, lo, hi, -1, -1);
    auto bottom = lay("Base", 24.0f, lo, hi, -1, 1);
    EXPECT_GE(extent_min(top).y, lo.y - 2.0f);
    // The limits are uneven because a line is taller than its letters: above stands unused ascent,
    // below the room for descenders, while padding may reach slightly outside the rectangle.
    EXPECT_LT(extent_min(top).y, lo.y + 12.0f);
    EXPECT_LE(extent_max(bottom).y, hi.y + 2.0f);
    EXPECT_GT(extent_max(bottom).y, hi.y - 14.0f);
    float vmid = 0.5f * (extent_min(centre).y + extent_max(centre).y);
    EXPECT_NEAR(vmid, 0.5f * (lo.y + hi.y), 6.0f);
}

TEST_F(Text, SizeScalesTheText) {
    auto small = lay("Stomp", 16.0f, Vec2(0.0f), Vec2(1000.0f));
    auto big = lay("Stomp", 32.0f, Vec2(0.0f), Vec2(1000.0f));
    float ws = extent_max(small).x - extent_min(small).x;
    float wb = extent_max(big).x - extent_min(big).x;
    EXPECT_NEAR(wb / ws, 2.0f, 0.05f);
}

TEST_F(Text, LongTextWrapsAtSpacesToFitTheWidth) {
    const float size = 20.0f;
    // Font metrics are for text at kBaseSize, so they are scaled by size / kBaseSize before being
    // compared with laid out quads.
    const float line_h = font.line_height() * size / Font::kBaseSize;
    const std::string text = "The first base is in ruins and its land waits to be healed";
    auto one = lay(text, size, Vec2(0.0f), Vec2(5000.0f, 100.0f));
    EXPECT_EQ(line_count(one, line_h), 1u);
    auto wrapped = lay(text, size, Vec2(0.0f), Vec2(200.0f, 100.0f));
    EXPECT_GE(line_count(wrapped, line_h), 3u);
    EXPECT_LE(extent_max(wrapped).x, 200.0f + 2.0f);
    // Spaces draw nothing, so the glyph count does not change with wrapping.
    EXPECT_EQ(wrapped.size(), one.size());
}

TEST_F(Text, AWordLongerThanTheWidthKeepsItsLineAndNewlinesBreak) {
    const float size = 20.0f;
    const float line_h = font.line_height() * size / Font::kBaseSize;
    // The word is far wider than 40 and has no space to break at, so it runs over the edge instead
    // of being split.
    auto word = lay("Supercalifragilistic", size, Vec2(0.0f), Vec2(40.0f, 100.0f));
    EXPECT_EQ(line_count(word, line_h), 1u);
    auto lines = lay("one\ntwo\n\nfour", size, Vec2(0.0f), Vec2(1000.0f));
    // The text has four lines, but the third is empty and has no quads, so three are counted. The
    // check below shows that empty lines still take up height: three newlines move "four" down by
    // three line heights.
    EXPECT_EQ(line_count(lines, line_h), 3u);
    float first = extent_min(lay("four", size, Vec2(0.0f), Vec2(1000.0f))).y;
    float fourth = extent_min(lay("\n\n\nfour", size, Vec2(0.0f), Vec2(1000.0f))).y;
    EXPECT_NEAR(fourth - first, 3.0f * line_h, 2.0f);
}

TEST_F(Text, NothingToDrawForEmptyTextOrZeroSize) {
    EXPECT_TRUE(lay("", 20.0f, Vec2(0.0f), Vec2(100.0f)).empty());
    EXPECT_TRUE(lay("abc", 0.0f, Vec2(0.0f), Vec2(100.0f)).empty());
    EXPECT_TRUE(lay("   ", 20.0f, Vec2(0.0f), Vec2(100.0f)).empty());
    // The literal is split because 'b' is a hex digit and would otherwise be read as part of the
    // \xFF escape. The bad byte is drawn as a replacement glyph, which makes three quads.
    EXPECT_EQ(lay("a\xFF"
                  "b",
                  20.0f, Vec2(0.0f), Vec2(100.0f))
                  .size(),
              3u);
}

// A typewriter keeps its text at full length, the untyped part as spaces, and measures it as the whole
// text: every step's glyphs sit where the finished caption has them, centred or wrapped.
TEST_F(Text, TextMeasuredAsItsWholeKeepsEveryLetterInPlaceWhileTyping) {
    const std::string caption = "Three enemy bases poison the valley. Crush them, then heal the land.";
    const float size = 28.0f;
    // The caption is much wider than 400, so the second width also checks letters on wrapped
    // lines.
    for (const float width : {1160.0f, 400.0f}) {
        const Vec2 lo(-0.5f * width, 0.0f);
        const Vec2 hi(0.5f * width, 200.0f);
        std::vector<GlyphQuad> whole;
        engine::gfx::layout_text(font, caption, size, lo, hi, 0, 0, whole);
        for (size_t i = 1; i < caption.size(); ++i) {
            // Keeps the length of the caption: i typed letters, the pointer and spaces for the
            // rest. With 68 characters and i = 5 that is 5 + 1 + 62.
            const std::string step = caption.substr(0, i) + "|" + std::string(caption.size() - i - 1, ' ');
            std::vector<GlyphQuad> typed;
            engine::gfx::layout_text(font, step, size, lo, hi, 0, 0, typed, caption);
            // Every typed letter where the whole caption has it; the pointer is the last quad.
            ASSERT_FALSE(typed.empty());
            // Spaces make no quads in either layout, so the same index means the same letter in
            // both. The last quad is left out because it is the pointer, which has no counterpart
            // in the caption.
            for (size_t j = 0; j + 1 < typed.size(); ++j) {
                ASSERT_EQ(typed[j].min, whole[j].min)
                    << "step " << i << ", glyph " << j << ", width " << width;
            }
        }
    }
    // A text of another length (or other line breaks) is laid out on its own.
    std::vector<GlyphQuad> own;
    std::vector<GlyphQuad> mismatched;
    engine::gfx::layout_text(font, "ab", size, Vec2(0.0f), Vec2(400.0f, 40.0f), 0, 0, own);
    // Two letters cannot be measured as six, so the whole text is ignored and the result equals
    // the layout made without it.
    engine::gfx::layout_text(font, "ab", size, Vec2(0.0f), Vec2(400.0f, 40.0f), 0, 0, mismatched, "abcdef");
    EXPECT_EQ(own.front().min, mismatched.front().min);
}

// Without a whole text to measure by, spaces still count: padded centred text moves far less than if
// the line shrank to its typed words.
TEST_F(Text, SpacesAreMeasuredWhereverTheyStand) {
    const float size = 28.0f;

    // Trailing and leading spaces count on every alignment; they never push a line past its width.
    const float space = font.glyph(' ').advance * size / Font::kBaseSize;
    const Vec2 lo(0.0f);
    const Vec2 hi(400.0f, 40.0f);
    // Also the limit for the last check: 200 trailing spaces would be wider than the rectangle, so
    // the line counts as exactly full and right alignment leaves it at the left edge.
    const float left = lay("ab", size, lo, hi, -1, 0).front().min.x;
    const float right = lay("ab", size, lo, hi, 1, 0).front().min.x;
    EXPECT_NEAR(lay("   ab", size, lo, hi, -1, 0).front().min.x - left, 3.0f * space, 0.01f);
    EXPECT_NEAR(right - lay("ab   ", size, lo, hi, 1, 0).front().min.x, 3.0f * space, 0.01f);
    // Centring shares the added width between both sides, so 20 spaces move the bar left by 10
    // space widths.
    EXPECT_NEAR(lay("|" + std::string(20, ' '), size, lo, hi, 0, 0).front().min.x,
                lay("|", size, lo, hi, 0, 0).front().min.x - 10.0f * space, 0.01f);
    // Trailing spaces never push a line past its width.
    EXPECT_NEAR(lay("ab" + std::string(200, ' '), size, lo, hi, 1, 0).front().min.x, left, 0.01f);
}

// Glyphs baked ahead of time draw exactly as glyphs made on first use, and a baked file that does not
// belong to this font or this version is refused whole.
class BakedGlyphs : public Text {
protected:
    // The pixels of a glyph's box in a font's atlas.
    static std::vector<uint8_t> bitmap(const Font& f, const Font::Glyph& g) {
        std::vector<uint8_t> out;
        // Texture coordinates are fractions of the atlas. Rounding gets back the whole pixel where
        // truncation could turn 12.9999 into 12.
        const int x0 = static_cast<int>(std::lround(g.uv_min.x * Font::kAtlasSize));
        const int y0 = static_cast<int>(std::lround(g.uv_min.y * Font::kAtlasSize));
        const int x1 = static_cast<int>(std::lround(g.uv_max.x * Font::kAtlasSize));
        const int y1 = static_cast<int>(std::lround(g.uv_max.y * Font::kAtlasSize));
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                out.push_back(f.atlas()[static_cast<size_t>(y) * Font::kAtlasSize + static_cast<size_t>(x)]);
            }
        }
        return out;
    }
    std::string bake() {
        // Requests every code point first so that the glyphs are in the atlas when it is encoded.
        // The fixture's font keeps them and serves as the reference afterwards.
        for (uint32_t cp : Font::baked_code_points()) {
            font.glyph(cp);
        }
        return font.encode_baked();
    }
};

TEST_F(BakedGlyphs, ReadBackTheyMatchGlyphsMadeOnFirstUseAndNeedNoRasterising) {
    const std::string bytes = bake();
    Font baked;
    std::string error;
    ASSERT_TRUE(baked.load(kFontPath, error)) << error;
    const uint32_t generation = baked.generation();
    ASSERT_TRUE(baked.load_baked(bytes, error)) << error;
    EXPECT_NE(baked.generation(), generation) << "layouts made before must be made again";
    // Taken after load_baked, so only a glyph rasterised by the lookups below could change it.
    const uint32_t revision = baked.atlas_revision();
    // The explicit uint32_t gives the list a single element type; plain char and int literals
    // would not deduce one.
    for (uint32_t cp : {uint32_t{'A'}, uint32_t{'g'}, uint32_t{' '}, uint32_t{0xE9}, uint32_t{0xFF}}) {
        const Font::Glyph& want = font.glyph(cp);
        const Font::Glyph& got = baked.glyph(cp);
        EXPECT_EQ(got.advance, want.advance) << cp;
        EXPECT_EQ(got.offset_min, want.offset_min) << cp;
        EXPECT_EQ(got.offset_max, want.offset_max) << cp;
        EXPECT_EQ(got.has_bitmap, want.has_bitmap) << cp;
        // Compares pixels rather than atlas positions, which covers the baked image itself. A
        // space has no bitmap but still has to match in advance and offsets.
        EXPECT_EQ(bitmap(baked, got), bitmap(font, want)) << cp;
    }
    EXPECT_EQ(baked.atlas_revision(), revision) << "a baked glyph was rasterised again";
    // A glyph past the baked ones is still made on first use, in free space.
    const Font::Glyph& euro = baked.glyph(0x20AC);
    EXPECT_TRUE(euro.has_bitmap);
    EXPECT_GT(baked.atlas_revision(), revision);
    // The font's own euro is made here on first use, outside the baked set, so both sides come
    // from the rasteriser.
    EXPECT_EQ(bitmap(baked, euro), bitmap(font, font.glyph(0x20AC)));
    EXPECT_GE(euro.uv_min.y * Font::kAtlasSize, font.glyph(0xFF).uv_min.y * Font::kAtlasSize - 1.0f)
        << "placed on the shelves after the baked glyphs";
}

TEST_F(BakedGlyphs, AFileOfAnotherFontVersionOrDamagedIsRefusedAndTheFontKeepsItsGlyphs) {
    const std::string good = bake();
    struct Case {
        const char* what;
        std::string bytes;
        const char* says;
    };
    auto changed = [&good](size_t at, char v) {
        std::string b = good;
        b[at] = v;
        return b;
    };
    // The byte offsets follow the layout of the encoded header and have to move with it. Flipping
    // a bit of byte 20 makes it differ whatever the font is, while the other changed bytes are
    // fixed values that must differ from what encode_baked writes.
    const Case cases[] = {
        {"empty", "", "not a glyph file"},
        {"another magic", changed(0, 'X'), "not a glyph file"},
        {"another version", changed(8, 2), "not a glyph file"},
        {"another font", changed(20, static_cast<char>(good[20] ^ 1)), "another font"},
        {"another atlas size", changed(28, 1), "another atlas"},
        {"cut short", good.substr(0, good.size() - 1), "damaged"},
        {"cut inside the glyphs", good.substr(0, 200), "damaged"},
        {"with bytes after", good + "x", "damaged"},
        {"a shelf past the atlas", changed(43, 0x7f), "damaged"},
    };
    Font other;
    std::string error;
    ASSERT_TRUE(other.load(kFontPath, error)) << error;
    // A copy, not a reference, so that it still holds the old position if a load were to replace
    // the glyphs.
    const Font::Glyph before = other.glyph('A');
    const uint32_t generation = other.generation();
    // One font goes through all the cases, so anything a refused file left behind would show up in
    // the checks here or in a later case.
    for (const Case& c : cases) {
        error.clear();
        EXPECT_FALSE(other.load_baked(c.bytes, error)) << c.what;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(other.generation(), generation) << c.what;
        EXPECT_EQ(other.glyph('A').uv_min, before.uv_min) << c.what;
    }
    Font unloaded;
    // Even good bytes are refused without a loaded font, as there is nothing to match them
    // against.
    EXPECT_FALSE(unloaded.load_baked(good, error));
}

TEST(BakedGlyphPath, SitsBesideTheFont) {
    EXPECT_EQ(Font::baked_path("assets/fonts/DejaVuSans.ttf"), "assets/fonts/DejaVuSans.glyphs");
    // Only a dot in the file name counts as the start of an extension. The one in "fonts.d"
    // belongs to the folder, so the ending is appended to the whole path.
    EXPECT_EQ(Font::baked_path("fonts.d/Plain"), "fonts.d/Plain.glyphs");
}

} // namespace
