// UI vertices: one quad per image (its shape and fill resolved in the shader), one per glyph.
#include "engine/gfx/ui_geometry.h"

#include "engine/core/log.h"

#include <algorithm>
#include <cmath>

namespace engine::gfx {

// Matches the name exactly, case included. The radius is set on every path and is zero except for
// the two rounded shapes. An empty name is a known plain rectangle; an unmatched one gives the
// same shape but clears `known`, which lets build() warn.
UiShape ui_shape_for_sprite(std::string_view sprite, Vec2 half, float& corner_radius, bool* known) {
    if (known) {
        *known = true;
    }
    const float short_half = std::max(0.0f, std::min(half.x, half.y));
    corner_radius = 0.0f;
    if (sprite.empty()) {
        return UiShape::Solid;
    }
    if (sprite == "round") {
        // A 200 x 40 quad has a short half of 20 and gets fully round ends; at 300 x 100 the cap
        // of 24 applies.
        corner_radius = std::min(short_half, 24.0f);
        return UiShape::RoundedRect;
    }
    if (sprite == "button") {
        // The same 200 x 40 quad gets a radius of 7 here.
        corner_radius = std::min(short_half * 0.35f, 16.0f);
        return UiShape::RoundedRect;
    }
    if (sprite == "circle") {
        return UiShape::Ellipse;
    }
    if (sprite == "joystick") {
        return UiShape::Ring;
    }
    if (sprite == "arrow") {
        return UiShape::Arrow;
    }
    if (sprite == "vignette") {
        return UiShape::Vignette;
    }
    if (known) {
        *known = false;
    }
    return UiShape::Solid;
}

void UiGeometry::add_quad(Vec2 min, Vec2 max, Vec2 uv_min, Vec2 uv_max, const Color& c, Vec2 centre,
                          Vec2 half, const float params[4], float rotation) {
    // Taken before the corners are pushed, so it is the index of this quad's first vertex.
    auto base = static_cast<uint32_t>(vertices_.size());
    const Vec2 corners[4] = {min, {max.x, min.y}, max, {min.x, max.y}};
    const Vec2 uvs[4] = {uv_min, {uv_max.x, uv_min.y}, uv_max, {uv_min.x, uv_max.y}};
    // Pixels grow downwards: this turns counter-clockwise as seen. The shape stays in the quad's own
    // (unturned) coordinates, so it turns with the corners.
    const float cs = std::cos(rotation);
    // A quarter turn takes the local point (1, 0) to (0, -1), from the right side to the top.
    const float sn = std::sin(rotation);
    for (int i = 0; i < 4; ++i) {
        Vec2 local = corners[i] - centre;
        const Vec2 at = rotation == 0.0f
                            ? corners[i]
                            : centre + Vec2(local.x * cs + local.y * sn, -local.x * sn + local.y * cs);
        vertices_.push_back({{at.x, at.y},
                             {uvs[i].x, uvs[i].y},
                             {c.r, c.g, c.b, c.a},
                             {local.x, local.y, half.x, half.y},
                             {params[0], params[1], params[2], params[3]}});
    }
    const uint32_t idx[6] = {base, base + 1, base + 2, base, base + 2, base + 3};
    indices_.insert(indices_.end(), idx, idx + 6);
}

// Keeps each text's glyphs from one frame to the next, by its place among the texts drawn. A text
// appearing earlier in the list shifts the later ones, which are then laid out again. Slots must
// be asked for in order from 0, as at most one is added per call.
const std::vector<GlyphQuad>& UiGeometry::text_glyphs(size_t slot, const UiDrawItem& item, Vec2 min, Vec2 max,
                                                      Font& font) {
    if (slot == text_slots_.size()) {
        text_slots_.emplace_back();
    }
    TextSlot& t = text_slots_[slot];
    // Every input of the layout has to be compared here and stored below; one left out would keep
    // stale glyphs on screen when it changes.
    const bool same = t.font == &font && t.font_generation == font.generation() && t.size == item.font_size &&
                      t.min == min && t.max == max && t.align_x == item.align_x &&
                      t.align_y == item.align_y && t.text == item.text && t.measure_as == item.measure_as;
    if (same) {
        return t.glyphs;
    }
    t.glyphs.clear();
    layout_text_with(scratch_, font, item.text, item.font_size, min, max, item.align_x, item.align_y,
                     t.glyphs, item.measure_as);
    t.text = item.text;
    t.measure_as = item.measure_as;
    t.size = item.font_size;
    t.min = min;
    t.max = max;
    t.align_x = item.align_x;
    t.align_y = item.align_y;
    t.font = &font;
    t.font_generation = font.generation();
    ++texts_laid_out_;
    return t.glyphs;
}

// Rebuilds both buffers in list order, so later items are drawn over earlier ones. Clearing keeps
// the capacity, so the reserve happens once.
void UiGeometry::build(const UiDrawList& list, Font* font) {
    vertices_.clear();
    indices_.clear();
    if (vertices_.capacity() == 0) {
        // Room for a busy screen's quads from the first frame, so a caption or a panel that shows up
        // later does not grow the buffers mid-scene.
        vertices_.reserve(kReservedQuads * 4);
        indices_.reserve(kReservedQuads * 6);
    }
    texts_laid_out_ = 0;
    size_t text_slot = 0;
    for (const UiDrawItem& item : list.items) {
        // Puts swapped corners in order, so a rectangle given backwards still draws.
        Vec2 min = glm::min(item.min, item.max);
        Vec2 max = glm::max(item.min, item.max);
        if (item.color.a <= 0.0f) {
            continue;
        }
        if (item.kind == UiDrawItem::Kind::Text) {
            // Skipped texts take no slot, so slots stay consecutive.
            if (!font || !font->loaded()) {
                continue;
            }
            const float params[4] = {static_cast<float>(UiShape::Text), 0.0f, 1.0f, 0.0f};
            for (const GlyphQuad& g : text_glyphs(text_slot++, item, min, max, *font)) {
                // Fill method 0 in the params means glyphs are never cut by a fill.
                add_quad(g.min, g.max, g.uv_min, g.uv_max, item.color, 0.5f * (g.min + g.max),
                         0.5f * (g.max - g.min), params);
            }
            continue;
        }
        // Written as a negation so that NaN corners are rejected along with empty rectangles.
        if (!(max.x > min.x && max.y > min.y)) {
            continue;
        }
        // A fill of 1.7 becomes 1; NaN or infinity counts as full.
        float fill = std::isfinite(item.fill_amount) ? std::clamp(item.fill_amount, 0.0f, 1.0f) : 1.0f;
        if (item.fill_method != FillMethod::None && fill <= 0.0f) {
            continue;
        }
        Vec2 half = 0.5f * (max - min);
        float radius = 0.0f;
        bool known = true;
        UiShape shape = ui_shape_for_sprite(item.sprite, half, radius, &known);
        // insert() reports true only for a new name, so each unknown sprite is logged once, not
        // every frame.
        if (!known && unknown_sprites_.insert(item.sprite).second) {
            log_warning("gfx: unknown UI sprite '" + item.sprite + "', drawn as a plain rectangle");
        }
        const float params[4] = {static_cast<float>(shape), static_cast<float>(item.fill_method), fill,
                                 radius};
        // The texture coordinates are zero because only the text shape samples the atlas.
        add_quad(min, max, Vec2(0.0f), Vec2(0.0f), item.color, 0.5f * (min + max), half, params,
                 std::isfinite(item.rotation) ? item.rotation : 0.0f);
    }
}

} // namespace engine::gfx
