// The UI draw list: back-to-front order, top-left pixels, texts, fills, tints and what is left out.
#include "fixture.h"

#include "engine/ui/draw_list.h"

using engine::UiDrawItem;
using engine::Vec2;

namespace ui_tests {
namespace {

engine::Image* tagged(engine::SceneObject* obj, float id) {
    auto* img = obj->get_component<engine::Image>();
    img->color = {id, 0.0f, 0.0f, 1.0f};
    return img;
}

std::vector<float> ids(const engine::UiDrawList& list) {
    std::vector<float> out;
    for (const auto& item : list.items) {
        out.push_back(item.color.r);
    }
    return out;
}

TEST_F(UiWorld, DrawListRunsBackToFront) {
    auto* top_obj = world.object("Top");
    top_obj->add_component<engine::Canvas>()->sort_order = 3;
    tagged(panel("OnTop", top_obj, {0, 0}, {10, 10}), 0.9f);
    auto* parent = panel("Parent", nullptr, {0, 0}, {100, 100});
    tagged(parent, 0.1f);
    tagged(panel("Child", parent, {0, 0}, {10, 10}), 0.2f);
    tagged(panel("Grandchild", parent->child(0), {0, 0}, {10, 10}), 0.3f);
    tagged(panel("Sibling", nullptr, {0, 0}, {10, 10}), 0.4f);
    auto* off = panel("Off", nullptr, {0, 0}, {10, 10});
    tagged(off, 0.5f);
    tagged(panel("UnderOff", off, {0, 0}, {10, 10}), 0.6f);
    off->set_active(false);
    tagged(panel("Disabled", nullptr, {0, 0}, {10, 10}), 0.7f)->set_enabled(false);

    auto list = engine::build_ui_draw_list(world.engine(), 800, 600);
    EXPECT_EQ(ids(list), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f, 0.9f}));

    // The lower canvas moves above once its sort order is higher.
    canvas->sort_order = 4;
    engine::build_ui_draw_list(world.engine(), 800, 600, list);
    EXPECT_EQ(ids(list), (std::vector<float>{0.9f, 0.1f, 0.2f, 0.3f, 0.4f}));

    // Equal sort orders go by hierarchy, not by which canvas was switched on last.
    canvas->sort_order = 3;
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
    obj->set_local_scale({1.0f, 1.5f, 1.0f});

    auto list = engine::build_ui_draw_list(world.engine(), 1000, 700);
    ASSERT_EQ(list.items.size(), 2u);
    const UiDrawItem& quad = list.items[0];
    EXPECT_EQ(quad.kind, UiDrawItem::Kind::Quad);
    // Canvas units (10, 20)-(110, 95) after the 1.5 vertical scale, times 2, flipped on a 700 px screen.
    EXPECT_EQ(quad.min, Vec2(20, 510));
    EXPECT_EQ(quad.max, Vec2(220, 660));
    EXPECT_EQ(quad.fill_method, engine::FillMethod::Radial360);
    EXPECT_FLOAT_EQ(quad.fill_amount, 0.3f);
    EXPECT_EQ(quad.sprite, "round");
    const UiDrawItem& text = list.items[1];
    EXPECT_EQ(text.kind, UiDrawItem::Kind::Text);
    EXPECT_EQ(text.text, "85%");
    EXPECT_EQ(text.min, quad.min);
    EXPECT_FLOAT_EQ(text.font_size, 42.0f);
    EXPECT_EQ(text.align_x, 1);
    EXPECT_EQ(text.align_y, 1);
    EXPECT_EQ(ui().screen_size(), Vec2(1000, 700)) << "pointers are routed against what was drawn";
}

TEST_F(UiWorld, DrawListLeavesOutWhatShowsNothingAndTintsButtons) {
    auto* empty_fill = panel("EmptyMeter", nullptr, {0, 0}, {10, 10})->get_component<engine::Image>();
    empty_fill->fill_method = engine::FillMethod::Horizontal;
    empty_fill->set_fill_amount(-0.5f);
    panel("Collapsed", nullptr, {0, 0}, {0, 10});
    rect("NoText", nullptr, {0, 0}, {10, 10})->object()->add_component<engine::Text>();
    auto* b = button("Power", nullptr, {0, 0}, {10, 10});
    b->object()->get_component<engine::Image>()->color = {1.0f, 0.5f, 1.0f, 1.0f};
    b->interactable = false;
    b->disabled_color = {0.5f, 0.5f, 0.5f, 0.5f};

    auto list = engine::build_ui_draw_list(world.engine(), 800, 600);
    ASSERT_EQ(list.items.size(), 1u);
    EXPECT_EQ(list.items[0].color, (engine::Color{0.5f, 0.25f, 0.5f, 0.5f}));
    b->interactable = true;
    ui().pointer_down(1, {5, 5});
    engine::build_ui_draw_list(world.engine(), 800, 600, list);
    EXPECT_EQ(list.items[0].color, (engine::Color{0.78f, 0.39f, 0.78f, 1.0f}));
    ui().pointer_up(1, {5, 5});
    engine::build_ui_draw_list(world.engine(), 800, 600, list);
    EXPECT_EQ(list.items[0].color, (engine::Color{1.0f, 0.5f, 1.0f, 1.0f}));
}

// Everything the renderer reads of an item.
void expect_same_items(const engine::UiDrawList& kept, const engine::UiDrawList& fresh, const char* when) {
    ASSERT_EQ(kept.items.size(), fresh.items.size()) << when;
    for (size_t i = 0; i < kept.items.size(); ++i) {
        const UiDrawItem& a = kept.items[i];
        const UiDrawItem& b = fresh.items[i];
        EXPECT_TRUE(a.kind == b.kind && a.min == b.min && a.max == b.max && a.color == b.color &&
                    a.fill_method == b.fill_method && a.fill_amount == b.fill_amount &&
                    a.sprite == b.sprite && a.rotation == b.rotation && a.text == b.text &&
                    a.measure_as == b.measure_as && a.font_size == b.font_size && a.align_x == b.align_x &&
                    a.align_y == b.align_y)
            << when << ": item " << i << " differs from a fresh list's";
    }
}

TEST_F(UiWorld, AListKeptFromFrameToFrameCarriesNothingOver) {
    auto* round = panel("Round", nullptr, {0, 0}, {100, 40});
    round->get_component<engine::Image>()->sprite = "round";
    auto* label = rect("Label", nullptr, {0, 50}, {300, 40})->object()->add_component<engine::Text>();
    label->text = "A caption long enough to need a buffer of its own";
    label->measure_as = "A caption long enough to need a buffer of its own";
    panel("Plain", nullptr, {0, 100}, {10, 10});

    engine::UiDrawList kept;
    engine::build_ui_draw_list(world.engine(), 800, 600, kept);
    expect_same_items(kept, engine::build_ui_draw_list(world.engine(), 800, 600), "first frame");

    // What was a text is gone and the items shift: none keeps the text or the sprite it had.
    label->object()->set_active(false);
    round->get_component<engine::Image>()->sprite = "";
    engine::build_ui_draw_list(world.engine(), 800, 600, kept);
    expect_same_items(kept, engine::build_ui_draw_list(world.engine(), 800, 600), "text switched off");

    label->object()->set_active(true);
    label->text = "Short";
    label->measure_as.clear();
    engine::build_ui_draw_list(world.engine(), 800, 600, kept);
    expect_same_items(kept, engine::build_ui_draw_list(world.engine(), 800, 600), "text back, shorter");
    engine::build_ui_draw_list(world.engine(), 1280, 720, kept);
    expect_same_items(kept, engine::build_ui_draw_list(world.engine(), 1280, 720), "screen resized");
}

TEST(UiDrawList, AddedItemsAreDefaultButKeepTheirBuffers) {
    engine::UiDrawList list;
    UiDrawItem& text = list.add();
    text.kind = UiDrawItem::Kind::Text;
    text.text = std::string(100, 'x');
    text.font_size = 40.0f;
    text.align_x = 1;
    list.clear();
    EXPECT_TRUE(list.items.empty());
    const UiDrawItem& again = list.add();
    const UiDrawItem fresh;
    EXPECT_EQ(again.kind, fresh.kind);
    EXPECT_TRUE(again.text.empty());
    EXPECT_EQ(again.font_size, fresh.font_size);
    EXPECT_EQ(again.align_x, fresh.align_x);
    EXPECT_GE(again.text.capacity(), 100u) << "the text's buffer was not kept";
    // Items pushed directly sit beside added ones.
    list.items.push_back(fresh);
    list.add();
    EXPECT_EQ(list.items.size(), 3u);
}

} // namespace
} // namespace ui_tests
