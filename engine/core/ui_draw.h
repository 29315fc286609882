// What the UI hands the renderer each frame: quads and texts in screen pixels, back to front.
#pragma once

#include "engine/core/types.h"

#include <string>
#include <utility>
#include <vector>

namespace engine {

enum class FillMethod { None, Horizontal, Vertical, Radial360 };

struct UiDrawItem {
    enum class Kind { Quad, Text };
    Kind kind = Kind::Quad;
    // Screen rectangle in pixels, origin top-left.
    Vec2 min{0.0f};
    Vec2 max{0.0f};
    Color color{};
    // Quads: the visible part (0..1) by the fill method; radial fills start at the top, clockwise.
    FillMethod fill_method = FillMethod::None;
    float fill_amount = 1.0f;
    // Quads: a named sprite shape ("", "round", "circle", "joystick", "button", "arrow" pointing up,
    // "vignette" darkening towards the edges),
    // drawn procedurally.
    std::string sprite;
    // Quads: turned about their centre, radians counter-clockwise as seen on screen.
    float rotation = 0.0f;
    // Texts: UTF-8, pixel size, alignment (-1 left/top, 0 centre, 1 right/bottom).
    std::string text;
    // Texts: when as long as `text`, lines are measured and broken as if this were shown instead.
    std::string measure_as;
    float font_size = 16.0f;
    int align_x = 0;
    int align_y = 0;
};

struct UiDrawList {
    std::vector<UiDrawItem> items;

    // Empties the list but keeps the items' string buffers for add(), so a list rebuilt every frame
    // with the same texts allocates nothing.
    void clear() {
        // What add() did not take back joins this frame's items; then the two swap, so the next frame's
        // items take the buffers of this frame's, in the same order.
        for (size_t i = spare_used_; i < spare_.size(); ++i) {
            items.push_back(std::move(spare_[i]));
        }
        spare_.swap(items);
        items.clear();
        spare_used_ = 0;
    }

    // A default item appended to `items`, with the buffers of a kept one when there is one.
    UiDrawItem& add() {
        UiDrawItem& item = items.emplace_back();
        if (spare_used_ < spare_.size()) {
            UiDrawItem& kept = spare_[spare_used_++];
            item.sprite.swap(kept.sprite);
            item.text.swap(kept.text);
            item.measure_as.swap(kept.measure_as);
            item.sprite.clear();
            item.text.clear();
            item.measure_as.clear();
        }
        return item;
    }

private:
    std::vector<UiDrawItem> spare_;
    size_t spare_used_ = 0;
};

} // namespace engine
