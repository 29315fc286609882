// The UI draw list: back-to-front order, top-left pixels, texts, fills, tints and what is left out.
#include "fixture.h"

#include "engine/ui/draw_list.h"

#include <limits>

using engine::UiDrawItem;
using engine::Vec2;
using engine::Vec3;

namespace ui_tests {
namespace {

// Stores an id in the red channel of the object's image, so a test can recognise the quad in the
// draw list later. The object must already have an Image, as those made by panel() do.
engine::Image* tagged(engine::SceneObject* obj, float id) {
    auto* img = obj->get_component<engine::Image>();
    img->color = {id, 0.0f, 0.0f, 1.0f};
    return img;
}

// Reads the ids back in list order. Exact float comparison works because these untinted colours
// come through unchanged.
std::vector<float> ids(const engine::UiDrawList& list) {
    std::vector<float> out;
    for (const auto& item : list.items) {
        out.push_back(item.color.r);
    }
    return out;
}

TEST_F(UiWorld, DrawListRunsBackToFront) {
    auto* top_obj = world.object("Top");
    // The fixture's canvas keeps its default sort order at first, so this one's only quad, 0.9, is
    // expected last.
    top_obj->add_component<engine::Canvas>()->sort_order = 3;
    tagged(panel("OnTop", top_obj, {0, 0}, {10, 10}), 0.9f);
    auto* parent = panel("Parent", nullptr, {0, 0}, {100, 100});
    tagged(parent, 0.1f);
    tagged(panel("Child", parent, {0, 0}, {10, 10}), 0.2f);
    // child(0) is "Child", the only child Parent has at this point.
    tagged(panel("Grandchild", parent->child(0), {0, 0}, {10, 10}), 0.3f);
    tagged(panel("Sibling", nullptr, {0, 0}, {10, 10}), 0.4f);
    auto* off = panel("Off", nullptr, {0, 0}, {10, 10});
    tagged(off, 0.5f);
    tagged(panel("UnderOff", off, {0, 0}, {10, 10}), 0.6f);
    // Switching the object off also hides "UnderOff" beneath it, while "Disabled" below loses only
    // its own image. That is why 0.5, 0.6 and 0.7 appear in none of the expected lists.
    off->set_active(false);
    tagged(panel("Disabled", nullptr, {0, 0}, {10, 10}), 0.7f)->set_enabled(false);

    auto list = engine::build_ui_draw_list(world.engine(), 800, 600);
    EXPECT_EQ(ids(list), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f, 0.9f}));

    // The lower canvas moves above once its sort order is higher.
    canvas->sort_order = 4;
    // This overload fills an existing list and must replace its contents; appending would leave
    // the five earlier ids in front.
    engine::build_ui_draw_list(world.engine(), 800, 600, list);
    EXPECT_EQ(ids(list), (std::vector<float>{0.9f, 0.1f, 0.2f, 0.3f, 0.4f}));

    // Equal sort orders go by hierarchy, not by which canvas was switched on last.
    canvas->sort_order = 3;
    // Off and on again makes this canvas the one activated last, yet its object was created before
    // "Top", so it still draws first.
    canvas_obj->set_active(false);
    canvas_obj->set_active(true);
    engine::build_ui_draw_list(world.engine(), 800, 600, list);
    EXPECT_EQ(ids(list), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f, 0.9f}));
}

TEST_F(UiWorld, DrawListItemsAreInTopLeftScreenPixels) {
    canvas->set_scale_factor(2.0f);
    auto* obj = panel("Label", nullptr, {10, 20}, {100, 50});
    auto* img = obj->get_component<engine::Image>();
    img->fill_method = engine::FillMethod::Radial360;
    img->set_fill_amount(0.3f);
    img->sprite = "round";
    auto* txt = obj->add_component<engine::Text>();
    txt->text = "85%";
    txt->font_size = 14.0f;
    txt->alignment = engine::TextAlignment::LowerRight;
    // The pivot is the lower-left corner, so only the top edge moves: the height grows from 50 to
    // 75 and the edge from 70 to 95.
    obj->set_local_scale({1.0f, 1.5f, 1.0f});

    auto list = engine::build_ui_draw_list(world.engine(), 1000, 700);
    // One object carries both an image and a text and gives two items, with the image first so
    // that the text lies over it.
    ASSERT_EQ(list.items.size(), 2u);
    const UiDrawItem& quad = list.items[0];
    EXPECT_EQ(quad.kind, UiDrawItem::Kind::Quad);
    // Canvas units (10, 20)-(110, 95) after the 1.5 vertical scale, times 2, flipped on a 700 px screen.
    EXPECT_EQ(quad.min, Vec2(20, 510));
    // The flip swaps the vertical edges: the rectangle's bottom at 20 gives the max, 700 - 20 x 2
    // = 660, and its top at 95 gives the min, 700 - 95 x 2 = 510.
    EXPECT_EQ(quad.max, Vec2(220, 660));
    EXPECT_EQ(quad.fill_method, engine::FillMethod::Radial360);
    EXPECT_FLOAT_EQ(quad.fill_amount, 0.3f);
    EXPECT_EQ(quad.sprite, "round");
    const UiDrawItem& text = list.items[1];
    EXPECT_EQ(text.kind, UiDrawItem::Kind::Text);
    EXPECT_EQ(text.text, "85%");
    EXPECT_EQ(text.min, quad.min);
    // The font follows the vertical scale as well as the canvas factor: 14 x 2 x 1.5 = 42.
    EXPECT_FLOAT_EQ(text.font_size, 42.0f);
    EXPECT_EQ(text.align_x, 1);
    EXPECT_EQ(text.align_y, 1);
    // The fixture set 800 x 600, so building the list must have passed its own size on to the UI
    // system.
    EXPECT_EQ(ui().screen_size(), Vec2(1000, 700)) << "pointers are routed against what was drawn";
}

TEST_F(UiWorld, DrawListLeavesOutWhatShowsNothingAndTintsButtons) {
    auto* empty_fill = panel("EmptyMeter", nullptr, {0, 0}, {10, 10})->get_component<engine::Image>();
    empty_fill->fill_method = engine::FillMethod::Horizontal;
    // A negative amount has to count as an empty fill and give no quad.
    empty_fill->set_fill_amount(-0.5f);
    panel("Collapsed", nullptr, {0, 0}, {0, 10});
    // The text string is never set, so there is nothing to draw.
    rect("NoText", nullptr, {0, 0}, {10, 10})->object()->add_component<engine::Text>();
    auto* b = button("Power", nullptr, {0, 0}, {10, 10});
    b->object()->get_component<engine::Image>()->color = {1.0f, 0.5f, 1.0f, 1.0f};
    b->interactable = false;
    b->disabled_color = {0.5f, 0.5f, 0.5f, 0.5f};

    auto list = engine::build_ui_draw_list(world.engine(), 800, 600);
    ASSERT_EQ(list.items.size(), 1u);
    // The disabled colour multiplies the image's: green is 0.5 x 0.5 = 0.25 and alpha 1 x 0.5 =
    // 0.5. The size check above proves that the one item left is the button's.
    EXPECT_EQ(list.items[0].color, (engine::Color{0.5f, 0.25f, 0.5f, 0.5f}));
    b->interactable = true;
    ui().pointer_down(1, {5, 5});
    engine::build_ui_draw_list(world.engine(), 800, 600, list);
    // While held, the button darkens by a factor of 0.78, so green becomes 0.5 x 0.78 = 0.39;
    // alpha is left alone.
    EXPECT_EQ(list.items[0].color, (engine::Color{0.78f, 0.39f, 0.78f, 1.0f}));
    ui().pointer_up(1, {5, 5});
    engine::build_ui_draw_list(world.engine(), 800, 600, list);
    EXPECT_EQ(list.items[0].color, (engine::Color{1.0f, 0.5f, 1.0f, 1.0f}));
}

// A world-space canvas through a stand-in projection: world (x, y) lands at 10 pixels per unit, a world
// unit spans 100 / z pixels, and nothing with z <= 0 is in front of the camera.
class WorldCanvas : public UiWorld {
protected:
    WorldCanvas() {
        bar_obj = world.object("Bar");
        bar = bar_obj->add_component<engine::Canvas>();
        bar->render_mode = engine::CanvasRenderMode::WorldSpace;
        bar->world_size = {100.0f, 20.0f};
        // One canvas unit is 0.02 world units, so the 100 x 20 canvas measures 2 x 0.4 in the
        // world.
        bar->world_unit = 0.02f;
        fill = panel("Fill", bar_obj, {0, 0}, {0, 0});
        auto* rt = fill->get_component<engine::RectTransform>();
        rt->anchor_min = {0.0f, 0.0f};
        // With anchors at opposite corners and a zero size, the fill covers the canvas exactly, so
        // its quad shows where the whole canvas landed.
        rt->anchor_max = {1.0f, 1.0f};
        tagged(fill, 0.5f);
    }
    // Kept out of the constructor so that a test can first check what happens with no projector
    // set.
    void project() {
        ui().set_world_projector([](engine::Vec3 w, Vec2, engine::WorldPoint& out) {
            // Returning false means the point has no place on the screen; it also keeps zero out
            // of the division below.
            if (w.z <= 0.0f) {
                return false;
            }
            out.position = Vec2(w.x, w.y) * 10.0f;
            out.pixels_per_unit = 100.0f / w.z;
            out.depth = w.z;
            return true;
        });
    }
    // The fill's quad, or nullptr when it is not drawn.
    const UiDrawItem* fill_item(const engine::UiDrawList& list) {
        for (const auto& item : list.items) {
            if (item.color.r == 0.5f) {
                // Points into the caller's list, so it may be read only while that list lives
                // unchanged. Callers that pass a temporary list just compare the result with
                // nullptr.
                return &item;
            }
        }
        return nullptr;
    }

    engine::SceneObject* bar_obj = nullptr;
    engine::Canvas* bar = nullptr;
    engine::SceneObject* fill = nullptr;
};

TEST_F(WorldCanvas, StandsCentredOnItsProjectedPlaceAndShrinksWithDistance) {
    // A quad on the screen canvas, with an id that fill_item() does not match; it is the second of
    // the two items counted for each case.
    tagged(panel("Hud", nullptr, {0, 0}, {10, 10}), 0.25f);
    struct Case {
        Vec3 at;
        // Top-left pixels of the 800 x 600 screen.
        Vec2 min;
        Vec2 max;
    };
    // In the third case a world unit spans 100 pixels, so a canvas unit spans 2 and the bar is 200
    // x 40 about (100, 500) counted from the bottom, which is y = 100 from the top.
    const Case cases[] = {
        // Depth 2: 50 pixels per world unit, one per canvas unit; the 100 x 20 canvas about (400, 300).
        {{40.0f, 30.0f, 2.0f}, {350.0f, 290.0f}, {450.0f, 310.0f}},
        // Twice as far: half as big about the same point.
        {{40.0f, 30.0f, 4.0f}, {375.0f, 295.0f}, {425.0f, 305.0f}},
        {{10.0f, 50.0f, 1.0f}, {0.0f, 80.0f}, {200.0f, 120.0f}},
        // Far away it keeps its least height (10 pixels: half a pixel per canvas unit).
        {{40.0f, 30.0f, 8.0f}, {375.0f, 295.0f}, {425.0f, 305.0f}},
        {{40.0f, 30.0f, 1000.0f}, {375.0f, 295.0f}, {425.0f, 305.0f}},
    };
    // This limit decides the last two cases. At depth 8 a world unit spans 12.5 pixels and a
    // canvas unit 0.25, which would make the bar 5 pixels high; it is held at 10 and the width
    // follows, 50 rather than 25. At depth 4 the height is exactly 10.
    bar->world_min_pixels = 10.0f;
    project();
    EXPECT_EQ(bar->size(), Vec2(100.0f, 20.0f)) << "its own size, not the screen's";
    ui().set_safe_insets(0.0f, 100.0f); // strips keep screen canvases clear; a world canvas stays put
    for (const Case& c : cases) {
        bar_obj->set_local_position(c.at);
        auto list = engine::build_ui_draw_list(world.engine(), 800, 600);
        const UiDrawItem* item = fill_item(list);
        ASSERT_NE(item, nullptr) << c.at.z;
        EXPECT_NEAR(item->min.x, c.min.x, 1e-3f) << c.at.z;
        EXPECT_NEAR(item->min.y, c.min.y, 1e-3f) << c.at.z;
        EXPECT_NEAR(item->max.x, c.max.x, 1e-3f) << c.at.z;
        EXPECT_NEAR(item->max.y, c.max.y, 1e-3f) << c.at.z;
        // Screen canvases draw as before, and the bar is hit where it is drawn.
        EXPECT_EQ(list.items.size(), 2u);
        // Pointers count y from the bottom while items count it from the top, so the middle of the
        // expected quad is flipped: in the first case 600 - (290 + 310) / 2 = 300.
        EXPECT_EQ(ui().hit_test(Vec2((c.min.x + c.max.x) * 0.5f, 600.0f - (c.min.y + c.max.y) * 0.5f)), fill);
    }
}

TEST_F(WorldCanvas, IsLeftOutBehindTheCameraPastItsDistanceWithoutAProjectionOrWithANonsenseSize) {
    bar_obj->set_local_position({40.0f, 30.0f, 2.0f});
    EXPECT_EQ(fill_item(engine::build_ui_draw_list(world.engine(), 800, 600)), nullptr)
        << "no projection: the UI cannot place it";
    EXPECT_EQ(ui().hit_test({400.0f, 300.0f}), nullptr);
    project();
    // Shows that this position is drawn once a projector is set, so each nullptr below comes from
    // the one thing changed before it.
    ASSERT_NE(fill_item(engine::build_ui_draw_list(world.engine(), 800, 600)), nullptr);
    bar_obj->set_local_position({40.0f, 30.0f, -2.0f});
    EXPECT_EQ(fill_item(engine::build_ui_draw_list(world.engine(), 800, 600)), nullptr) << "behind";
    EXPECT_EQ(ui().hit_test({400.0f, 300.0f}), nullptr);
    bar_obj->set_local_position({40.0f, 30.0f, 2.0f});
    // The bar is back at depth 2, which lies beyond 1.5 but within the 2.5 tried next.
    bar->world_max_distance = 1.5f;
    EXPECT_EQ(fill_item(engine::build_ui_draw_list(world.engine(), 800, 600)), nullptr) << "too far";
    bar->world_max_distance = 2.5f;
    EXPECT_NE(fill_item(engine::build_ui_draw_list(world.engine(), 800, 600)), nullptr) << "near enough";
    // NaN is listed because each ordered comparison with it is false, so a plain "unit <= 0" test
    // would let it through.
    for (float unit : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
        bar->world_unit = unit;
        EXPECT_EQ(fill_item(engine::build_ui_draw_list(world.engine(), 800, 600)), nullptr) << unit;
    }
}

// Everything the renderer reads of an item.
void expect_same_items(const engine::UiDrawList& kept, const engine::UiDrawList& fresh, const char* when) {
    // Stops this helper before the loop could index past the shorter list; the calling test goes
    // on.
    ASSERT_EQ(kept.items.size(), fresh.items.size()) << when;
    for (size_t i = 0; i < kept.items.size(); ++i) {
        const UiDrawItem& a = kept.items[i];
        const UiDrawItem& b = fresh.items[i];
        // Floats are compared exactly because both lists are built from the same world state at
        // the same screen size.
        EXPECT_TRUE(a.kind == b.kind && a.min == b.min && a.max == b.max && a.color == b.color &&
                    a.fill_method == b.fill_method && a.fill_amount == b.fill_amount &&
                    a.sprite == b.sprite && a.rotation == b.rotation && a.text == b.text &&
                    a.measure_as == b.measure_as && a.font_size == b.font_size && a.align_x == b.align_x &&
                    a.align_y == b.align_y)
            << when << ": item " << i << " differs from a fresh list's";
    }
}

TEST_F(UiWorld, AListKeptFromFrameToFrameCarriesNothingOver) {
    // Three objects give three slots: round quad, text, plain quad. Hiding the label later moves
    // the plain quad into the slot that held the text, where leftovers would show.
    auto* round = panel("Round", nullptr, {0, 0}, {100, 40});
    round->get_component<engine::Image>()->sprite = "round";
    auto* label = rect("Label", nullptr, {0, 50}, {300, 40})->object()->add_component<engine::Text>();
    label->text = "A caption long enough to need a buffer of its own";
    label->measure_as = "A caption long enough to need a buffer of its own";
    panel("Plain", nullptr, {0, 100}, {10, 10});

    engine::UiDrawList kept;
    engine::build_ui_draw_list(world.engine(), 800, 600, kept);
    // A new list is built as the reference each time, since it has no earlier frame to carry
    // anything over from.
    expect_same_items(kept, engine::build_ui_draw_list(world.engine(), 800, 600), "first frame");

    // What was a text is gone and the items shift: none keeps the text or the sprite it had.
    label->object()->set_active(false);
    round->get_component<engine::Image>()->sprite = "";
    engine::build_ui_draw_list(world.engine(), 800, 600, kept);
    expect_same_items(kept, engine::build_ui_draw_list(world.engine(), 800, 600), "text switched off");

    label->object()->set_active(true);
    label->text = "Short";
    // The slot last held a long measure_as, so an empty one has to overwrite it and not just be
    // skipped.
    label->measure_as.clear();
    engine::build_ui_draw_list(world.engine(), 800, 600, kept);
    expect_same_items(kept, engine::build_ui_draw_list(world.engine(), 800, 600), "text back, shorter");
    // The new height changes the vertical flip, so positions kept from the 600 pixel screen would
    // differ.
    engine::build_ui_draw_list(world.engine(), 1280, 720, kept);
    expect_same_items(kept, engine::build_ui_draw_list(world.engine(), 1280, 720), "screen resized");
}

TEST(UiDrawList, AddedItemsAreDefaultButKeepTheirBuffers) {
    engine::UiDrawList list;
    UiDrawItem& text = list.add();
    text.kind = UiDrawItem::Kind::Text;
    // Long enough to need allocated storage, which is what makes the capacity check below
    // meaningful.
    text.text = std::string(100, 'x');
    text.font_size = 40.0f;
    text.align_x = 1;
    list.clear();
    EXPECT_TRUE(list.items.empty());
    const UiDrawItem& again = list.add();
    const UiDrawItem fresh;
    // The first item set each of these fields, so a reused slot has to be reset to match a default
    // item.
    EXPECT_EQ(again.kind, fresh.kind);
    EXPECT_TRUE(again.text.empty());
    EXPECT_EQ(again.font_size, fresh.font_size);
    EXPECT_EQ(again.align_x, fresh.align_x);
    // A newly made empty string would have far less capacity, so this passes only if the slot's
    // old string was emptied and used again.
    EXPECT_GE(again.text.capacity(), 100u) << "the text's buffer was not kept";
    // Items pushed directly sit beside added ones.
    list.items.push_back(fresh);
    list.add();
    EXPECT_EQ(list.items.size(), 3u);
}

} // namespace
} // namespace ui_tests
