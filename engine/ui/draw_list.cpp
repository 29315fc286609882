// The UI draw list: one walk over the active canvases, converting to the renderer's top-left pixels.
#include "engine/ui/draw_list.h"

#include "engine/core/engine.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/navigation.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_layout.h"
#include "engine/ui/ui_system.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Turns the laid-out UI into quads and texts for the renderer. The screen size is stored in the UI
// system first, then walk_ui() calls back with each object's frame, and the callback flips the
// rectangle to y-down pixels and appends an image item, a text item or both. Items are drawn in
// the order they are added, so the focused button's rectangle is only remembered during the walk
// and its ring is appended at the end. The overload without an output list wraps the other one.
Color multiply(const Color& a, const Color& b) {
    return Color{a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

// A frame around the keys' choice, over everything else, so it reads on any button colour. It sits
// just outside the button and leaves the layout alone.
void append_focus_ring(UiDrawList& out, Vec2 min, Vec2 max, Vec2 screen) {
    // Three pixels at a height of 720, growing with the screen but never under two: 1080 gives
    // 4.5, rounded to 5, and 240 gives 1, raised to 2.
    const float t = std::max(2.0f, std::round(3.0f * screen.y / 720.0f));
    const float gap = t;
    // Moving out by the gap and the thickness leaves the gap free: at 720 the edge moves 6 pixels,
    // the bar takes the outer 3 and 3 stay clear.
    min -= Vec2(gap + t);
    max += Vec2(gap + t);
    const Color color{1.0f, 0.84f, 0.3f, 1.0f};
    auto bar = [&](Vec2 a, Vec2 b) {
        UiDrawItem& item = out.add();
        item.kind = UiDrawItem::Kind::Quad;
        item.min = a;
        item.max = b;
        item.color = color;
    };
    // The first two bars span the full width and the side bars fit between them, so no corner is
    // drawn twice.
    bar(min, {max.x, min.y + t});
    bar({min.x, max.y - t}, max);
    bar({min.x, min.y + t}, {min.x + t, max.y - t});
    bar({max.x - t, min.y + t}, {max.x, max.y - t});
}

} // namespace

void build_ui_draw_list(Engine& engine, int width, int height, UiDrawList& out) {
    out.clear();
    Vec2 screen(static_cast<float>(width), static_cast<float>(height));
    engine.system<UiSystem>().set_screen_size(screen);
    const UiNavigation* nav = engine.find_system<UiNavigation>();
    // Without a navigation system, or with nothing focused, this stays null and no ring is drawn.
    const Button* focused = nav ? nav->focused() : nullptr;
    bool ring = false;
    Vec2 ring_min{0.0f};
    Vec2 ring_max{0.0f};
    walk_ui(engine, screen, [&](SceneObject& obj, const UiFrame& frame, Canvas& canvas) {
        UiRect r = frame.screen_rect();
        // Written as a negation so that a rectangle with NaN edges is dropped along with collapsed
        // ones.
        if (!(r.max.x > r.min.x && r.max.y > r.min.y)) {
            return;
        }
        // Bottom-left UI space to the renderer's top-left pixels.
        Vec2 min(r.min.x, screen.y - r.max.y);
        // The flip swaps the edges: on a screen 720 high, a rectangle from y 100 to 150 becomes
        // 570 to 620, so min stays the smaller corner.
        Vec2 max(r.max.x, screen.y - r.min.y);
        if (focused && focused->object() == &obj) {
            ring = true;
            ring_min = min;
            ring_max = max;
        }
        if (auto* img = obj.get_component<Image>(); img && img->is_active_and_enabled()) {
            // An amount of 0 hides the image only when a fill method is set; with None the amount
            // is ignored and the whole rectangle is drawn.
            bool empty = img->fill_method != FillMethod::None && img->fill_amount() <= 0.0f;
            if (!empty) {
                UiDrawItem& item = out.add();
                item.kind = UiDrawItem::Kind::Quad;
                item.min = min;
                item.max = max;
                item.color = img->color;
                if (auto* button = obj.get_component<Button>(); button && button->is_active_and_enabled()) {
                    item.color = multiply(item.color, button->tint());
                }
                item.fill_method = img->fill_method;
                item.fill_amount = img->fill_method == FillMethod::None ? 1.0f : img->fill_amount();
                item.sprite = img->sprite;
                // Only the quad is turned; the text item below gets no rotation. Without a
                // RectTransform the item keeps its default.
                if (const auto* rt = obj.get_component<RectTransform>()) {
                    item.rotation = glm::radians(rt->rotation);
                }
            }
        }
        if (auto* txt = obj.get_component<Text>();
            txt && txt->is_active_and_enabled() && !txt->text.empty()) {
            UiDrawItem& item = out.add();
            item.kind = UiDrawItem::Kind::Text;
            item.min = min;
            item.max = max;
            item.color = txt->color;
            item.text = txt->text;
            item.measure_as = txt->measure_as;
            // The absolute value keeps the size positive under a mirrored scale. A font size of 20
            // at scale 0.5 gives 10, which a floor of 14 raises to 14.
            item.font_size = std::max(txt->font_size * std::fabs(frame.scale.y), canvas.min_text_pixels);
            item.align_x = txt->align_x();
            item.align_y = txt->align_y();
        }
    });
    if (ring) {
        append_focus_ring(out, ring_min, ring_max, screen);
    }
}

UiDrawList build_ui_draw_list(Engine& engine, int width, int height) {
    UiDrawList list;
    build_ui_draw_list(engine, width, height, list);
    return list;
}

} // namespace engine
