// Signed-distance glyphs from stb_truetype, packed on shelves into one atlas, and text layout.
#include "engine/gfx/font.h"

#include "engine/core/assets.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
// Static, so another library carrying its own copy of stb_truetype cannot clash with ours.
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>
#pragma GCC diagnostic pop

namespace engine::gfx {

// Reserving one slot per byte is enough, because each step of the decoder consumes at least one
// byte for the single code point it appends.
std::vector<uint32_t> decode_utf8(std::string_view s) {
    std::vector<uint32_t> out;
    out.reserve(s.size());
    decode_utf8_into(s, out);
    return out;
}

// Appends to `out` without clearing it. The lead byte gives the length and its own payload bits,
// then each continuation byte adds six more: C3 A9 starts as 0x03 and becomes (0x03 << 6) | 0x29 =
// 0xE9. Bad input never stops the decoding.
void decode_utf8_into(std::string_view s, std::vector<uint32_t>& out) {
    size_t i = 0;
    while (i < s.size()) {
        auto b = static_cast<unsigned char>(s[i]);
        int len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
        uint32_t cp = len == 1 ? b : len == 2 ? (b & 0x1Fu) : len == 3 ? (b & 0x0Fu) : (b & 0x07u);
        bool ok = len > 0 && i + static_cast<size_t>(len) <= s.size();
        for (int k = 1; ok && k < len; ++k) {
            auto c = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
            ok = (c & 0xC0) == 0x80;
            cp = (cp << 6) | (c & 0x3Fu);
        }
        // Overlong forms, surrogates and values past U+10FFFF are malformed too.
        static const uint32_t min_for_len[5] = {0, 0, 0x80, 0x800, 0x10000};
        // `ok` has to be tested first: a stray continuation byte has `len` 0 and a meaningless
        // `cp`. As an example of an overlong form, C0 80 decodes to 0, which is below the two-byte
        // minimum of 0x80.
        if (ok && (cp < min_for_len[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) {
            ok = false;
        }
        if (ok) {
            out.push_back(cp);
            i += static_cast<size_t>(len);
        } else {
            // Only one byte is skipped after an error, so decoding picks up again at the next
            // possible lead byte. A sequence cut short, such as E2 82 at the end of the text,
            // therefore yields two replacement characters.
            out.push_back(0xFFFD);
            ++i;
        }
    }
}

namespace {

// Over 8-byte words (FNV-1a's constants): a font file is hashed at each start, in well under a millisecond.
uint64_t hash_bytes(const unsigned char* data, size_t size) {
    // The size is mixed into the seed. Whole words are taken first and the rest byte by byte, so
    // 19 bytes are hashed as two words and three single bytes. The result is stored in baked glyph
    // files, so changing this function makes load_baked reject the existing ones.
    uint64_t h = 1469598103934665603ull ^ size;
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        uint64_t word = 0;
        std::memcpy(&word, data + i, 8);
        h = (h ^ word) * 1099511628211ull;
    }
    for (; i < size; ++i) {
        h = (h ^ data[i]) * 1099511628211ull;
    }
    return h;
}

constexpr char kBakedMagic[8] = {'B', 'B', 'G', 'L', 'Y', 'P', 'H', 'S'};
// Must be raised whenever the fields of encode_baked change in order, type or meaning, since the
// file carries no other description of its layout.
constexpr uint32_t kBakedVersion = 1;

// Little-endian fixed-size fields, written and read in one order.
class Writer {
public:
    // Each field is copied on its own, so no struct padding gets into the output. The width comes
    // from the argument's type, which is why callers cast to fixed-width types.
    template <class T> void put(T v) {
        static_assert(std::is_trivially_copyable_v<T>);
        const auto* p = reinterpret_cast<const char*>(&v);
        out.append(p, sizeof v);
    }
    std::string out;
};

// Reads in place, so the bytes must outlive the reader and every view it hands out. `at_` never
// passes the end, which keeps the subtraction in the bounds checks from wrapping around. A failed
// read leaves the position where it was.
class Reader {
public:
    explicit Reader(std::string_view bytes) : in_(bytes) {}
    template <class T> bool get(T& v) {
        if (in_.size() - at_ < sizeof v) {
            return false;
        }
        std::memcpy(&v, in_.data() + at_, sizeof v);
        at_ += sizeof v;
        return true;
    }
    // Too few bytes give an empty view, not a shorter one, so callers compare the size or the
    // content of the result with what they asked for.
    std::string_view take(size_t n) {
        if (in_.size() - at_ < n) {
            return {};
        }
        std::string_view v = in_.substr(at_, n);
        at_ += n;
        return v;
    }
    bool at_end() const { return at_ == in_.size(); }

private:
    std::string_view in_;
    size_t at_ = 0;
};

} // namespace

struct Font::Impl {
    // `info` keeps a pointer into these bytes, so they must stay in place and unchanged for as
    // long as glyphs are being looked up.
    std::vector<unsigned char> file;
    stbtt_fontinfo info{};
};

Font::Font() : impl_(std::make_unique<Impl>()) {}
Font::~Font() = default;

bool Font::load(const std::string& path, std::string& error) {
    std::string bytes;
    if (!read_asset(path, bytes, error)) {
        impl_->file.clear();
        return false;
    }
    impl_->file.assign(bytes.begin(), bytes.end());
    file_hash_ = hash_bytes(impl_->file.data(), impl_->file.size());
    int offset = stbtt_GetFontOffsetForIndex(impl_->file.data(), 0);
    if (impl_->file.empty() || offset < 0 || !stbtt_InitFont(&impl_->info, impl_->file.data(), offset)) {
        error = path + ": not a TrueType font";
        impl_->file.clear();
        return false;
    }
    // Everything is measured and rasterised at kBaseSize; layout scales the results by size /
    // kBaseSize, so one atlas entry serves every text size.
    scale_ = stbtt_ScaleForPixelHeight(&impl_->info, kBaseSize);
    int asc = 0;
    int desc = 0;
    int gap = 0;
    stbtt_GetFontVMetrics(&impl_->info, &asc, &desc, &gap);
    ascent_ = static_cast<float>(asc) * scale_;
    descent_ = static_cast<float>(desc) * scale_;
    line_gap_ = static_cast<float>(gap) * scale_;
    atlas_.assign(static_cast<size_t>(kAtlasSize) * kAtlasSize, 0);
    glyphs_.clear();
    kerning_.clear();
    flat_glyphs_.assign(kFlatCodePoints, Glyph{});
    flat_known_.assign(kFlatCodePoints, 0);
    // NaN marks a pair that has not been looked up yet. Zero could not serve as the mark, because
    // it is a common, valid kerning value.
    flat_kerning_.assign(static_cast<size_t>(kFlatCodePoints) * kFlatCodePoints,
                         std::numeric_limits<float>::quiet_NaN());
    shelf_x_ = shelf_y_ = shelf_h_ = 0;
    full_ = false;
    // The revision also rises when a single glyph is added to the atlas. The generation rises only
    // when existing glyphs may have moved, which makes earlier texture coordinates invalid.
    ++revision_;
    ++generation_;
    loaded_ = true;
    return true;
}

// Fills the current shelf from left to right and opens a new one below when the width runs out.
// One empty pixel is kept after each glyph in both directions: if the tallest glyph of a shelf at
// y 0 is 30 high, the next shelf starts at y 31. Space is never given back. False means the glyph
// fits neither on this shelf nor on a fresh one.
bool Font::place(int w, int h, int& x, int& y) {
    if (shelf_x_ + w + 1 > kAtlasSize) {
        shelf_x_ = 0;
        shelf_y_ += shelf_h_ + 1;
        shelf_h_ = 0;
    }
    if (w + 1 > kAtlasSize || shelf_y_ + h + 1 > kAtlasSize) {
        return false;
    }
    x = shelf_x_;
    y = shelf_y_;
    shelf_x_ += w + 1;
    shelf_h_ = std::max(shelf_h_, h);
    return true;
}

// Stores the glyph under its code point, in the flat table for low code points and in the map for
// the rest. `flat` is set here in both cases because a copied glyph may carry another code point's
// value, and kerning uses it as a table index.
const Font::Glyph& Font::remember(uint32_t cp, Glyph g) {
    if (cp < flat_glyphs_.size()) {
        g.flat = static_cast<int>(cp);
        flat_known_[cp] = 1;
        return flat_glyphs_[cp] = g;
    }
    g.flat = -1;
    return glyphs_[cp] = g;
}

// Looks in the cache first; on a miss it measures and rasterises the glyph, then caches the
// outcome whatever it was, so a code point is worked out only once. A glyph without a bitmap, such
// as a space, is a valid result that still has an advance.
const Font::Glyph& Font::glyph(uint32_t cp) {
    if (cp < flat_glyphs_.size()) {
        if (flat_known_[cp]) {
            return flat_glyphs_[cp];
        }
    } else if (auto it = glyphs_.find(cp); it != glyphs_.end()) {
        return it->second;
    }
    Glyph g;
    if (!loaded_) {
        return remember(cp, g);
    }
    int index = stbtt_FindGlyphIndex(&impl_->info, static_cast<int>(cp));
    // '?' itself is excluded, as a font lacking it would otherwise recurse without end. The
    // substitute keeps the glyph index of '?', so it also kerns like one.
    if (index == 0 && cp != '?' && cp >= 0x20) {
        // Missing from the font: show what the font shows for '?', under this code point.
        return remember(cp, glyph('?'));
    }
    g.index = index;
    int adv = 0;
    int lsb = 0;
    stbtt_GetGlyphHMetrics(&impl_->info, index, &adv, &lsb);
    g.advance = static_cast<float>(adv) * scale_;
    int w = 0;
    int h = 0;
    int xoff = 0;
    int yoff = 0;
    // The outline lies at value 128 and the distance scale is 128 / kPadding, so values fall to 0
    // at kPadding pixels outside the shape and reach the maximum about as far inside.
    unsigned char* sdf = stbtt_GetGlyphSDF(&impl_->info, scale_, index, kPadding, 128,
                                           128.0f / static_cast<float>(kPadding), &w, &h, &xoff, &yoff);
    int x = 0;
    int y = 0;
    if (sdf && w > 0 && h > 0) {
        if (place(w, h, x, y)) {
            for (int row = 0; row < h; ++row) {
                std::memcpy(&atlas_[static_cast<size_t>(y + row) * kAtlasSize + static_cast<size_t>(x)],
                            sdf + static_cast<size_t>(row) * static_cast<size_t>(w), static_cast<size_t>(w));
            }
            const float inv = 1.0f / static_cast<float>(kAtlasSize);
            g.offset_min = Vec2(static_cast<float>(xoff), static_cast<float>(yoff));
            g.offset_max = Vec2(static_cast<float>(xoff + w), static_cast<float>(yoff + h));
            g.uv_min = Vec2(static_cast<float>(x), static_cast<float>(y)) * inv;
            g.uv_max = Vec2(static_cast<float>(x + w), static_cast<float>(y + h)) * inv;
            g.has_bitmap = true;
            ++revision_;
        } else {
            // The glyph is still cached with its advance but without a bitmap: text keeps its
            // spacing and this character stays blank.
            full_ = true;
        }
    }
    if (sdf) {
        stbtt_FreeSDF(sdf, nullptr);
    }
    return remember(cp, g);
}

std::vector<uint32_t> Font::baked_code_points() {
    std::vector<uint32_t> cps;
    // Printable Latin-1 only: 95 code points from 0x20 to 0x7E and 96 from 0xA0 to 0xFF, leaving
    // out the control codes between them.
    for (uint32_t cp = 0x20; cp <= 0xFF; ++cp) {
        if (cp < 0x7F || cp >= 0xA0) {
            cps.push_back(cp);
        }
    }
    return cps;
}

std::string Font::baked_path(const std::string& font_path) {
    const size_t dot = font_path.find_last_of('.');
    const size_t slash = font_path.find_last_of('/');
    // A dot counts as an extension only after the last slash: "fonts/ui.ttf" becomes
    // "fonts/ui.glyphs", while "fonts.v2/ui" keeps its folder name and becomes
    // "fonts.v2/ui.glyphs".
    const bool has_ext = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (has_ext ? font_path.substr(0, dot) : font_path) + ".glyphs";
}

// Writes a header that ties the data to this font and these atlas settings, then the shelf state,
// the glyphs and the pixels. load_baked reads the same fields in the same order and widths, so the
// two must change together. The shelf state is included so that glyphs added after loading go into
// free space.
std::string Font::encode_baked() const {
    Writer w;
    w.out.append(kBakedMagic, sizeof kBakedMagic);
    w.put(kBakedVersion);
    w.put(static_cast<uint64_t>(impl_->file.size()));
    w.put(file_hash_);
    w.put(static_cast<uint32_t>(kAtlasSize));
    w.put(kBaseSize);
    w.put(static_cast<int32_t>(kPadding));
    w.put(static_cast<int32_t>(shelf_x_));
    w.put(static_cast<int32_t>(shelf_y_));
    w.put(static_cast<int32_t>(shelf_h_));
    w.put(static_cast<uint8_t>(full_ ? 1 : 0));
    std::vector<std::pair<uint32_t, const Glyph*>> known;
    for (uint32_t cp = 0; cp < flat_glyphs_.size(); ++cp) {
        if (flat_known_[cp]) {
            known.emplace_back(cp, &flat_glyphs_[cp]);
        }
    }
    for (const auto& [cp, g] : glyphs_) {
        known.emplace_back(cp, &g);
    }
    // Sorting makes the output independent of the map's order, and load_baked demands strictly
    // rising code points.
    std::sort(known.begin(), known.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    w.put(static_cast<uint32_t>(known.size()));
    for (const auto& [cp, g] : known) {
        w.put(cp);
        w.put(static_cast<int32_t>(g->index));
        for (float f : {g->advance, g->offset_min.x, g->offset_min.y, g->offset_max.x, g->offset_max.y,
                        g->uv_min.x, g->uv_min.y, g->uv_max.x, g->uv_max.y}) {
            w.put(f);
        }
        w.put(static_cast<uint8_t>(g->has_bitmap ? 1 : 0));
    }
    // Only the rows glyphs use; the rest of the atlas is empty.
    const auto rows = static_cast<uint32_t>(std::min(kAtlasSize, shelf_y_ + shelf_h_));
    w.put(rows);
    w.out.append(reinterpret_cast<const char*>(atlas_.data()), static_cast<size_t>(rows) * kAtlasSize);
    // The string is a member of `w`, so a plain return would copy it, atlas pixels included.
    return std::move(w.out);
}

// Parses and checks everything into locals before touching the font, so on failure the glyphs
// already there stay usable and `error` gives the reason. The font must be loaded first, because
// its size and hash decide whether the data belongs to it.
bool Font::load_baked(std::string_view bytes, std::string& error) {
    if (!loaded_) {
        error = "baked glyphs: no font loaded";
        return false;
    }
    Reader r(bytes);
    const std::string_view magic = r.take(sizeof kBakedMagic);
    uint32_t version = 0;
    uint64_t size = 0;
    uint64_t hash = 0;
    uint32_t atlas_size = 0;
    float base_size = 0.0f;
    int32_t padding = 0;
    int32_t shelf_x = 0;
    int32_t shelf_y = 0;
    int32_t shelf_h = 0;
    uint8_t full = 0;
    uint32_t count = 0;
    if (magic != std::string_view(kBakedMagic, sizeof kBakedMagic) || !r.get(version) ||
        version != kBakedVersion) {
        error = "baked glyphs: not a glyph file of this version";
        return false;
    }
    if (!r.get(size) || !r.get(hash) || size != impl_->file.size() || hash != file_hash_) {
        error = "baked glyphs: made from another font";
        return false;
    }
    if (!r.get(atlas_size) || !r.get(base_size) || !r.get(padding) || atlas_size != kAtlasSize ||
        base_size != kBaseSize || padding != kPadding) {
        error = "baked glyphs: made for another atlas or glyph size";
        return false;
    }
    auto damaged = [&error] {
        error = "baked glyphs: damaged";
        return false;
    };
    // The limit on `count` bounds the reservation below, whatever the file says. `shelf_h` is
    // checked before it is subtracted, and the subtraction avoids the overflow that adding two
    // large values could cause.
    if (!r.get(shelf_x) || !r.get(shelf_y) || !r.get(shelf_h) || !r.get(full) || !r.get(count) ||
        shelf_x < 0 || shelf_x > kAtlasSize || shelf_y < 0 || shelf_h < 0 || shelf_h > kAtlasSize ||
        shelf_y > kAtlasSize - shelf_h || full > 1 || count > 0x110000) {
        return damaged();
    }
    std::vector<std::pair<uint32_t, Glyph>> read;
    read.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t cp = 0;
        int32_t index = 0;
        float f[9] = {};
        uint8_t bitmap = 0;
        if (!r.get(cp) || !r.get(index)) {
            return damaged();
        }
        for (float& v : f) {
            // NaN has to be refused here, since it would pass each of the texture coordinate
            // comparisons further down.
            if (!r.get(v) || !std::isfinite(v)) {
                return damaged();
            }
        }
        // Strictly rising code points also rule out duplicates. The first entry has no
        // predecessor, hence the test on `i`.
        if (!r.get(bitmap) || cp > 0x10FFFF || bitmap > 1 || (i > 0 && cp <= read.back().first)) {
            return damaged();
        }
        Glyph g;
        g.index = index;
        g.advance = f[0];
        g.offset_min = Vec2(f[1], f[2]);
        g.offset_max = Vec2(f[3], f[4]);
        g.uv_min = Vec2(f[5], f[6]);
        g.uv_max = Vec2(f[7], f[8]);
        g.has_bitmap = bitmap == 1;
        // A bitmap outside the atlas would sample what is not its own.
        if (g.has_bitmap && (g.uv_min.x < 0.0f || g.uv_min.y < 0.0f || g.uv_max.x > 1.0f ||
                             g.uv_max.y > 1.0f || g.uv_min.x > g.uv_max.x || g.uv_min.y > g.uv_max.y)) {
            return damaged();
        }
        read.emplace_back(cp, g);
    }
    uint32_t rows = 0;
    // The row count follows from the shelf state, so a file in which the two disagree is rejected.
    // With `shelf_y` 100 and `shelf_h` 30, exactly 130 rows must follow, and nothing after them.
    if (!r.get(rows) || rows != static_cast<uint32_t>(std::min(kAtlasSize, shelf_y + shelf_h))) {
        return damaged();
    }
    const std::string_view pixels = r.take(static_cast<size_t>(rows) * kAtlasSize);
    if (pixels.size() != static_cast<size_t>(rows) * kAtlasSize || !r.at_end()) {
        return damaged();
    }
    // All read and checked: only now does the font change.
    glyphs_.clear();
    // Clearing the flags is enough to retire the old flat entries, because glyph() consults them
    // before the table. The kerning caches stay: they come from the font file, which has not
    // changed.
    std::fill(flat_known_.begin(), flat_known_.end(), 0);
    std::fill(atlas_.begin(), atlas_.end(), 0);
    std::memcpy(atlas_.data(), pixels.data(), pixels.size());
    for (auto& [cp, g] : read) {
        remember(cp, g);
    }
    shelf_x_ = shelf_x;
    shelf_y_ = shelf_y;
    shelf_h_ = shelf_h;
    full_ = full == 1;
    // Glyphs changed places: a layout made before must be made again.
    ++revision_;
    ++generation_;
    return true;
}

// The result is in pixels at kBaseSize and depends on the order of the pair. Two low code points
// use the flat table; any other pair goes through the map, keyed by glyph indices.
float Font::kerning(const Glyph& left, const Glyph& right) {
    if (!loaded_ || left.index == 0 || right.index == 0) {
        return 0.0f;
    }
    if (left.flat >= 0 && right.flat >= 0 && !flat_kerning_.empty()) {
        float& k =
            flat_kerning_[static_cast<size_t>(left.flat) * kFlatCodePoints + static_cast<size_t>(right.flat)];
        if (std::isnan(k)) {
            k = static_cast<float>(stbtt_GetGlyphKernAdvance(&impl_->info, left.index, right.index)) * scale_;
        }
        return k;
    }
    // The left index fills the upper 32 bits and the right one the lower: 5 and 7 give
    // 0x0000000500000007, distinct from 7 and 5.
    uint64_t key =
        (static_cast<uint64_t>(static_cast<uint32_t>(left.index)) << 32) | static_cast<uint32_t>(right.index);
    auto it = kerning_.find(key);
    if (it != kerning_.end()) {
        return it->second;
    }
    float k = static_cast<float>(stbtt_GetGlyphKernAdvance(&impl_->info, left.index, right.index)) * scale_;
    kerning_.emplace(key, k);
    return k;
}

namespace {

// Tabs become single spaces and carriage returns disappear, so "\r\n" counts as one line break and
// layout only has to treat ' ' and '\n' specially.
void layout_code_points(std::string_view text, std::vector<uint32_t>& cps) {
    cps.clear();
    decode_utf8_into(text, cps);
    for (uint32_t& c : cps) {
        if (c == '\t') {
            c = ' ';
        }
    }
    std::erase(cps, static_cast<uint32_t>('\r'));
}

} // namespace

void layout_text(Font& font, std::string_view text, float size, Vec2 rect_min, Vec2 rect_max, int align_x,
                 int align_y, std::vector<GlyphQuad>& out, std::string_view measure_as) {
    TextLayoutScratch scratch;
    layout_text_with(scratch, font, text, size, rect_min, rect_max, align_x, align_y, out, measure_as);
}

// Appends quads to `out` and leaves what is there. It works in three passes: place each code point
// along its paragraph, break paragraphs into lines, then align the lines and emit their glyphs.
// The scratch buffers are refilled on each call, so reusing one saves allocations.
void layout_text_with(TextLayoutScratch& scratch, Font& font, std::string_view text, float size,
                      Vec2 rect_min, Vec2 rect_max, int align_x, int align_y, std::vector<GlyphQuad>& out,
                      std::string_view measure_as) {
    // Written as a negation so that a NaN size is refused as well.
    if (!font.loaded() || !(size > 0.0f) || text.empty()) {
        return;
    }
    std::vector<uint32_t>& shown = scratch.shown;
    std::vector<uint32_t>& measured = scratch.measured;
    layout_code_points(text, shown);
    measured.clear();
    if (!measure_as.empty()) {
        layout_code_points(measure_as, measured);
        // Both texts share one set of positions by index, so they need equal lengths and line
        // breaks in the same places. Otherwise `measure_as` is ignored and the text is measured as
        // itself.
        const bool same_breaks =
            measured.size() == shown.size() &&
            std::equal(shown.begin(), shown.end(), measured.begin(),
                       [](uint32_t a, uint32_t b) { return (a == '\n') == (b == '\n'); });
        if (!same_breaks) {
            measured.clear();
        }
    }
    const std::vector<uint32_t>& cps = measured.empty() ? shown : measured;
    const float s = size / Font::kBaseSize;
    const float max_width = rect_max.x - rect_min.x;

    // pen[i]: the pen position before code point i within its paragraph, kerning included.
    std::vector<float>& pen = scratch.pen;
    pen.assign(cps.size() + 1, 0.0f);
    // start[i]: where glyph i is drawn, after its kerning with the one before.
    std::vector<float>& start = scratch.start;
    start.assign(cps.size(), 0.0f);
    // These pointers are held across further glyph() calls, so adding a glyph to the cache must
    // not move the ones already stored.
    std::vector<const Font::Glyph*>& glyphs = scratch.glyphs;
    glyphs.assign(cps.size(), nullptr);
    const Font::Glyph* prev = nullptr;
    for (size_t i = 0; i < cps.size(); ++i) {
        if (cps[i] == '\n') {
            prev = nullptr;
            // The pen restarts after the break, while the entry at the break itself still holds
            // the finished paragraph's full width, which width() reads as its end.
            pen[i + 1] = 0.0f;
            continue;
        }
        const Font::Glyph& g = font.glyph(cps[i]);
        // The shown glyph is drawn at the measured one's position, with the measured advance and
        // kerning, so text revealed bit by bit does not shift.
        glyphs[i] = shown[i] == cps[i] ? &g : &font.glyph(shown[i]);
        start[i] = pen[i] + (prev ? font.kerning(*prev, g) * s : 0.0f);
        pen[i + 1] = start[i] + g.advance * s;
        prev = &g;
    }
    // Both ends must lie in the same paragraph, because pen positions restart at each line break.
    auto width = [&](size_t b, size_t e) { return e > b ? pen[e] - pen[b] : 0.0f; };

    using Line = TextLayoutScratch::Line;
    std::vector<Line>& lines = scratch.lines;
    lines.clear();
    size_t p = 0;
    // The comparison includes the end so that a trailing break yields an empty last line: "A\n"
    // gives two lines, "A" gives one.
    while (p <= cps.size()) {
        size_t pe = p;
        while (pe < cps.size() && cps[pe] != '\n') {
            ++pe;
        }
        size_t lb = p;
        size_t le = p;
        size_t i = p;
        while (i < pe) {
            while (i < pe && cps[i] == ' ') {
                ++i;
            }
            size_t wb = i;
            while (i < pe && cps[i] != ' ') {
                ++i;
            }
            if (wb == i) {
                break;
            }
            // A word moves down only if the line already has one, so a single word wider than the
            // rectangle overflows instead of being split. With a width of 100, words of 40 and
            // spaces of 10, "aaa bbb" takes 90 and fits; adding "ccc" makes 140, so a new line
            // starts at "ccc". The space at the break belongs to neither line.
            if (le > lb && max_width > 0.0f && width(lb, i) > max_width) {
                lines.push_back({lb, le, le});
                lb = wb;
            }
            le = i;
        }
        // A paragraph's last line keeps its trailing spaces, so text padded with spaces (a typewriter's
        // untyped part) is measured at its full length; they never push the line past the width.
        lines.push_back({lb, pe, le});
        p = pe + 1;
    }

    const float line_h = font.line_height() * s;
    const float total = line_h * static_cast<float>(lines.size());
    float top = align_y < 0   ? rect_min.y
                : align_y > 0 ? rect_max.y - total
                              : 0.5f * (rect_min.y + rect_max.y) - 0.5f * total;
    for (size_t li = 0; li < lines.size(); ++li) {
        const Line& ln = lines[li];
        float w = width(ln.begin, ln.end);
        // Trailing spaces count only up to the rectangle's width: words of 80 with spaces up to
        // 120 in a width of 100 are aligned as 100. A single word of 130 keeps its 130.
        if (max_width > 0.0f && w > max_width) {
            w = std::max(width(ln.begin, ln.words_end), max_width);
        }
        float x = align_x < 0   ? rect_min.x
                  : align_x > 0 ? rect_max.x - w
                                : 0.5f * (rect_min.x + rect_max.x) - 0.5f * w;
        // The baseline is rounded to a whole pixel, so the lines of a text sit alike on the pixel
        // grid even when the line height is fractional.
        float baseline = std::round(top + line_h * static_cast<float>(li) + font.ascent() * s);
        for (size_t i = ln.begin; i < ln.end; ++i) {
            const Font::Glyph* g = glyphs[i];
            if (!g || !g->has_bitmap) {
                continue;
            }
            // Positions are relative to the line's own start, so a wrapped line starts at x.
            float gx = x + start[i] - pen[ln.begin];
            out.push_back({Vec2(gx, baseline) + g->offset_min * s, Vec2(gx, baseline) + g->offset_max * s,
                           g->uv_min, g->uv_max});
        }
    }
}

} // namespace engine::gfx
