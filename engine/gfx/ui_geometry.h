// Builds the vertices of a UI draw list: quads with their procedural sprite shape and fill, and text
// glyphs, in list order so the whole UI draws back to front in one call.
#pragma once

#include "engine/core/ui_draw.h"
#include "engine/gfx/font.h"

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

namespace engine::gfx {

// How the UI shader shades a vertex's quad.
enum class UiShape : int {
    Solid = 0,
    Text = 1,
    RoundedRect = 2,
    Ellipse = 3,
    Ring = 4,
    Arrow = 5,
    Vignette = 6
};

// The vertex layout of the UI buffer.
struct UiVertex {
    float position[2]; // screen pixels, origin top-left
    float uv[2];       // atlas coordinates (text)
    float color[4];
    // Offset from the quad's centre in pixels (xy) and the quad's half size (zw): the shader's
    // shape and fill work in these.
    float local[4];
    // Shape, fill method, fill amount, corner radius in pixels.
    float params[4];
};
static_assert(sizeof(UiVertex) == 16 * sizeof(float));

// The shape a sprite name stands for, for a quad of half size `half`: "" plain, "round" a rounded
// panel (corners up to 24 px, so thin bars get fully round ends), "button" a rounded rectangle with
// smaller corners, "circle" a disc, "joystick" a ring. False in `known` for any other name (drawn
// plain).
UiShape ui_shape_for_sprite(std::string_view sprite, Vec2 half, float& corner_radius, bool* known = nullptr);

class UiGeometry {
public:
    // Rebuilds the buffers from the list. Texts need a loaded font; without one they are skipped.
    // The layout of each text is kept from the last build and redone only when its string, size,
    // alignment, rectangle or the font changed.
    void build(const UiDrawList& list, Font* font);

    const std::vector<UiVertex>& vertices() const { return vertices_; }
    const std::vector<uint32_t>& indices() const { return indices_; }
    size_t quad_count() const { return vertices_.size() / 4; }
    // Texts laid out anew by the last build (the rest came from the kept layouts).
    size_t texts_laid_out() const { return texts_laid_out_; }

private:
    // The n-th text of the list and its layout: the same texts in the same order from one frame to
    // the next find their layouts here, and a slot re-laid reuses its buffers.
    struct TextSlot {
        std::string text;
        std::string measure_as;
        float size = 0.0f;
        Vec2 min{0.0f};
        Vec2 max{0.0f};
        int align_x = 0;
        int align_y = 0;
        const Font* font = nullptr;
        uint32_t font_generation = 0;
        std::vector<GlyphQuad> glyphs;
    };

    void add_quad(Vec2 min, Vec2 max, Vec2 uv_min, Vec2 uv_max, const Color& c, Vec2 centre, Vec2 half,
                  const float params[4], float rotation = 0.0f);
    const std::vector<GlyphQuad>& text_glyphs(size_t slot, const UiDrawItem& item, Vec2 min, Vec2 max,
                                              Font& font);

    static constexpr size_t kReservedQuads = 2048;
    std::vector<UiVertex> vertices_;
    std::vector<uint32_t> indices_;
    std::vector<TextSlot> text_slots_;
    TextLayoutScratch scratch_;
    size_t texts_laid_out_ = 0;
    std::unordered_set<std::string> unknown_sprites_;
};

} // namespace engine::gfx
