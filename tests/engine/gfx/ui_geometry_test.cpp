// UI vertices: one quad per visible image in list order, glyph quads for texts, fills and shapes
// handed to the shader.
#include "engine/gfx/ui_geometry.h"

#include "test_world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

using engine::FillMethod;
using engine::UiDrawItem;
using engine::UiDrawList;
using engine::Vec2;
using engine::gfx::UiGeometry;
using engine::gfx::UiShape;

// Kind, fill, rotation and font fields stay at the item's own defaults, so each test sets only the
// field it is about on the returned copy or on the entry in the list.
UiDrawItem quad(Vec2 a, Vec2 b, engine::Color c = {1, 1, 1, 1}, const char* sprite = "") {
    UiDrawItem it;
    it.min = a;
    it.max = b;
    it.color = c;
    it.sprite = sprite;
    return it;
}

// The size is fixed at 20, and alignment and measure_as keep their defaults, so the layout tests
// below can change one of them and know it differs from what was laid out before.
UiDrawItem text(const char* s, Vec2 a, Vec2 b) {
    UiDrawItem it;
    it.kind = UiDrawItem::Kind::Text;
    it.min = a;
    it.max = b;
    it.text = s;
    it.font_size = 20.0f;
    return it;
}

TEST(UiGeometry, QuadsKeepTheListsBackToFrontOrder) {
    UiDrawList list;
    list.items.push_back(quad({0, 0}, {100, 100}, {1, 0, 0, 1}));
    list.items.push_back(quad({10, 10}, {50, 50}, {0, 1, 0, 1}));
    UiGeometry g;
    g.build(list, nullptr);
    ASSERT_EQ(g.quad_count(), 2u);
    // A quad is two triangles, six indices over four vertices. Indices 0 to 5 therefore belong to
    // the first item and 6 to 11 to the second.
    ASSERT_EQ(g.indices().size(), 12u);
    // The second quad's triangles come after the first's.
    EXPECT_EQ(g.vertices()[g.indices()[0]].color[0], 1.0f);
    EXPECT_EQ(g.vertices()[g.indices()[6]].color[1], 1.0f);
    // Vertex 4 is the first corner of the second quad, so its x is that item's min.x of 10.
    EXPECT_EQ(g.vertices()[4].position[0], 10.0f);
    // Local coordinates run from -half to +half size about the centre.
    const auto& v = g.vertices()[0];
    // The first two values are this corner's offset from the centre (50, 50), so 0 - 50 = -50. The
    // last two are half of the 100 by 100 size.
    EXPECT_FLOAT_EQ(v.local[0], -50.0f);
    EXPECT_FLOAT_EQ(v.local[1], -50.0f);
    EXPECT_FLOAT_EQ(v.local[2], 50.0f);
    EXPECT_FLOAT_EQ(v.local[3], 50.0f);
}

// Three of the four items must go, each for a different reason: zero alpha, zero width and a fill
// that shows nothing. The single quad left is the one with no fill method.
TEST(UiGeometry, InvisibleItemsAreLeftOut) {
    UiDrawList list;
    list.items.push_back(quad({0, 0}, {100, 100}, {1, 1, 1, 0}));
    list.items.push_back(quad({0, 0}, {0, 100}));
    auto empty_fill = quad({0, 0}, {100, 100});
    empty_fill.fill_method = FillMethod::Horizontal;
    empty_fill.fill_amount = 0.0f;
    list.items.push_back(empty_fill);
    // Without a fill method the amount means nothing.
    auto no_method = quad({0, 0}, {100, 100});
    no_method.fill_amount = 0.0f;
    list.items.push_back(no_method);
    UiGeometry g;
    g.build(list, nullptr);
    EXPECT_EQ(g.quad_count(), 1u);
}

// The item's min is (100, 80) and its max (20, 10). Vertex 0 must still be the smaller corner;
// taken as given, the half width would be (20 - 100) / 2 = -40.
TEST(UiGeometry, AReversedRectangleIsDrawnTheRightWayRound) {
    UiDrawList list;
    list.items.push_back(quad({100, 80}, {20, 10}));
    UiGeometry g;
    g.build(list, nullptr);
    ASSERT_EQ(g.quad_count(), 1u);
    EXPECT_EQ(g.vertices()[0].position[0], 20.0f);
    EXPECT_EQ(g.vertices()[0].position[1], 10.0f);
}

// Each row goes through a whole build of one 80 by 40 quad and is read back from the vertex
// params. Amounts are held to the range 0 to 1, so 2.0 arrives as 1.0, and -3.0 becomes 0 and
// leaves no quad.
TEST(UiGeometry, FillsAndSpritesReachTheShader) {
    struct Case {
        FillMethod method;
        float amount;
        const char* sprite;
        UiShape shape;
        float radius;
        float expected_amount;
    };
    const Case cases[] = {
        {FillMethod::Horizontal, 0.25f, "", UiShape::Solid, 0.0f, 0.25f},
        {FillMethod::Vertical, 0.5f, "round", UiShape::RoundedRect, 20.0f, 0.5f},
        {FillMethod::Radial360, 2.0f, "circle", UiShape::Ellipse, 0.0f, 1.0f},
        {FillMethod::None, 1.0f, "joystick", UiShape::Ring, 0.0f, 1.0f},
        {FillMethod::Horizontal, -3.0f, "button", UiShape::RoundedRect, 7.0f, 0.0f},
    };
    for (const Case& c : cases) {
        UiDrawList list;
        auto it = quad({0, 0}, {80, 40}, {1, 1, 1, 1}, c.sprite);
        it.fill_method = c.method;
        it.fill_amount = c.amount;
        list.items.push_back(it);
        UiGeometry g;
        g.build(list, nullptr);
        // A row that draws nothing has no vertex to read, so the loop moves on before touching
        // vertices()[0]. The shape and radius in such a row are not compared.
        if (c.expected_amount <= 0.0f) {
            EXPECT_EQ(g.quad_count(), 0u) << c.sprite;
            continue;
        }
        ASSERT_EQ(g.quad_count(), 1u) << c.sprite;
        // The four params are, in order, shape, fill method, fill amount and corner radius. The
        // enums travel as floats, so their numeric values are part of what the shader receives.
        const float* p = g.vertices()[0].params;
        EXPECT_EQ(p[0], static_cast<float>(c.shape)) << c.sprite;
        EXPECT_EQ(p[1], static_cast<float>(c.method)) << c.sprite;
        EXPECT_FLOAT_EQ(p[2], c.expected_amount) << c.sprite;
        EXPECT_FLOAT_EQ(p[3], c.radius) << c.sprite;
    }
}

// A turned quad turns its corners about its centre, counter-clockwise as seen, and keeps its shape in
// its own coordinates so the sprite turns with it.
TEST(UiGeometry, ATurnedQuadTurnsItsCornersAndItsSprite) {
    UiDrawList list;
    list.items.push_back(quad({0.0f, 0.0f}, {20.0f, 10.0f}, {1, 1, 1, 1}, "arrow"));
    // At 90 degrees an offset (x, y) from the centre becomes (y, -x), which makes the expected
    // corner easy to work out by hand. The positions are compared with a small tolerance because
    // the float cosine of 90 degrees is not exactly zero.
    list.items.back().rotation = glm::radians(90.0f);
    UiGeometry geo;
    geo.build(list, nullptr);
    ASSERT_EQ(geo.vertices().size(), 4u);
    // The top-left corner (-10, -5 from the centre (10, 5)) lands at (-5, +10) from it: on screen, the
    // quad's top edge is now its left edge.
    const auto& v = geo.vertices()[0];
    EXPECT_NEAR(v.position[0], 10.0f - 5.0f, 1e-4f);
    EXPECT_NEAR(v.position[1], 5.0f + 10.0f, 1e-4f);
    EXPECT_FLOAT_EQ(v.local[0], -10.0f);
    EXPECT_FLOAT_EQ(v.local[1], -5.0f);
    EXPECT_FLOAT_EQ(v.params[0], static_cast<float>(UiShape::Arrow));
}

// The size passed here acts as half the rectangle: a height of 3 gives radius 3, while the 40 tall
// "round" quad in the fill test gets 20. For "round" the radius is the shorter half side, but no
// more than 24.
TEST(UiGeometry, RoundPanelsKeepModestCornersAndThinBarsGetRoundEnds) {
    float radius = 0.0f;
    EXPECT_EQ(engine::gfx::ui_shape_for_sprite("round", Vec2(380.0f, 190.0f), radius), UiShape::RoundedRect);
    EXPECT_FLOAT_EQ(radius, 24.0f);
    engine::gfx::ui_shape_for_sprite("round", Vec2(65.0f, 3.0f), radius);
    EXPECT_FLOAT_EQ(radius, 3.0f);
    // 14 is 0.35 of the shorter side, 40. The same share of 400 would be 140, so the 16 in the
    // next check is a ceiling.
    engine::gfx::ui_shape_for_sprite("button", Vec2(150.0f, 40.0f), radius);
    EXPECT_FLOAT_EQ(radius, 14.0f);
    engine::gfx::ui_shape_for_sprite("button", Vec2(400.0f, 400.0f), radius);
    EXPECT_FLOAT_EQ(radius, 16.0f);
}

TEST(UiGeometry, AnUnknownSpriteIsPlainWithOneWarning) {
    // The world is made before the builds because the warning is looked up in what it has logged.
    testing_support::TestWorld world;
    UiDrawList list;
    list.items.push_back(quad({0, 0}, {10, 10}, {1, 1, 1, 1}, "star"));
    UiGeometry g;
    g.build(list, nullptr);
    // Building the same list again would log a second line if the warning were given per build;
    // the count below must stay at 1.
    g.build(list, nullptr);
    ASSERT_EQ(g.quad_count(), 1u);
    EXPECT_EQ(g.vertices()[0].params[0], static_cast<float>(UiShape::Solid));
    EXPECT_EQ(world.count_logged("gfx: unknown UI sprite 'star', drawn as a plain rectangle"), 1);
}

TEST(UiGeometry, TextsBecomeGlyphQuadsBetweenTheirNeighbours) {
    engine::gfx::Font font;
    std::string error;
    ASSERT_TRUE(font.load(BB_ASSETS_DIR "/fonts/DejaVuSans.ttf", error)) << error;
    UiDrawList list;
    list.items.push_back(quad({0, 0}, {200, 50}, {0, 0, 1, 1}));
    list.items.push_back(text("Go go", {0, 0}, {200, 50}));
    list.items.push_back(quad({0, 0}, {20, 20}, {1, 0, 0, 1}));
    UiGeometry g;
    g.build(list, &font);
    // One quad for the panel, four glyphs for "Go go" since the space draws nothing, and one for
    // the last item: 1 + 4 + 1 = 6.
    ASSERT_EQ(g.quad_count(), 6u);
    for (size_t q = 1; q <= 4; ++q) {
        EXPECT_EQ(g.vertices()[q * 4].params[0], static_cast<float>(UiShape::Text));
    }
    // Quad 5 starts at vertex 5 * 4 = 20. Its red colour shows that the item listed after the text
    // is also drawn after the glyphs.
    EXPECT_EQ(g.vertices()[20].color[0], 1.0f);
    // Without a font the text is skipped and the rest still drawn.
    g.build(list, nullptr);
    EXPECT_EQ(g.quad_count(), 2u);
}

} // namespace

namespace {

// Vertices are compared byte for byte, with no tolerance, so a reused layout has to match a new
// one exactly. The sizes are checked first because this form of std::equal never looks at where
// the second range ends.
bool same_vertices(const UiGeometry& a, const UiGeometry& b) {
    const auto& va = a.vertices();
    const auto& vb = b.vertices();
    return va.size() == vb.size() &&
           std::equal(va.begin(), va.end(), vb.begin(),
                      [](const engine::gfx::UiVertex& x, const engine::gfx::UiVertex& y) {
                          return std::memcmp(&x, &y, sizeof x) == 0;
                      });
}

// The tests change only items[1]. The first text stays the same and shows whether untouched
// layouts are reused.
UiDrawList two_texts() {
    UiDrawList list;
    list.items.push_back(text("Smash the base", {10, 10}, {300, 60}));
    list.items.push_back(text("Score 120", {10, 70}, {300, 120}));
    return list;
}

} // namespace

// Each case warms up one UiGeometry, changes one property of the second text, and compares the
// next build with one from a new UiGeometry that has nothing kept.
TEST(UiGeometry, KeptTextLayoutsAreRedoneWhenWhatTheyDependOnChanges) {
    engine::gfx::Font font;
    std::string error;
    ASSERT_TRUE(font.load(BB_ASSETS_DIR "/fonts/DejaVuSans.ttf", error)) << error;
    struct Case {
        const char* name;
        // The lambdas below capture nothing, so they convert to plain function pointers.
        void (*change)(UiDrawItem&);
    };
    // One case swaps the final zero for a capital O: the string keeps its length, so comparing
    // lengths alone would miss the change.
    const Case cases[] = {
        {"the string", [](UiDrawItem& t) { t.text = "Score 125"; }},
        {"the string, same length but one letter", [](UiDrawItem& t) { t.text = "Score 12O"; }},
        {"the measured string", [](UiDrawItem& t) { t.measure_as = "WWWWWWWWW"; }},
        {"the size", [](UiDrawItem& t) { t.font_size = 28.0f; }},
        {"the rectangle moved", [](UiDrawItem& t) { t.min.x += 3.0f, t.max.x += 3.0f; }},
        {"the screen resized (the rectangle narrower)", [](UiDrawItem& t) { t.max.x = t.min.x + 40.0f; }},
        {"the alignment", [](UiDrawItem& t) { t.align_x = 1; }},
        {"the vertical alignment", [](UiDrawItem& t) { t.align_y = 1; }},
    };
    for (const Case& c : cases) {
        UiDrawList list = two_texts();
        UiGeometry kept;
        kept.build(list, &font);
        // texts_laid_out() counts the latest build only. The first build lays out both texts, and
        // this second one must bring the number to 0.
        kept.build(list, &font);
        EXPECT_EQ(kept.texts_laid_out(), 0u) << c.name << ": an unchanged list is laid out again";
        c.change(list.items[1]);
        kept.build(list, &font);
        UiGeometry fresh;
        fresh.build(list, &font);
        EXPECT_TRUE(same_vertices(kept, fresh)) << c.name << ": the kept layout is stale";
        // Correct vertices alone would also come from redoing everything. A count of 1 proves that
        // the unchanged first text was reused.
        EXPECT_EQ(kept.texts_laid_out(), 1u) << c.name << ": only the changed text is laid out";
    }
}

// Both fonts load the same file, so strings, sizes and rectangles all match. Only the font object
// and its atlas differ, and a layout kept from the first font would point at the wrong places in
// the second.
TEST(UiGeometry, KeptTextLayoutsFollowAnotherFont) {
    engine::gfx::Font first;
    engine::gfx::Font second;
    std::string error;
    ASSERT_TRUE(first.load(BB_ASSETS_DIR "/fonts/DejaVuSans.ttf", error)) << error;
    ASSERT_TRUE(second.load(BB_ASSETS_DIR "/fonts/DejaVuSans.ttf", error)) << error;
    // Other glyphs first: the same letters sit elsewhere in the second font's atlas.
    for (uint32_t cp : {'Z', 'q', 'x', 'J'}) {
        // The call is made for its side effect of putting the glyph in the atlas; the result is
        // not needed.
        second.glyph(cp);
    }
    UiDrawList list = two_texts();
    UiGeometry kept;
    kept.build(list, &first);
    kept.build(list, &second);
    UiGeometry fresh;
    fresh.build(list, &second);
    EXPECT_TRUE(same_vertices(kept, fresh));

    // The same font object loaded again starts a new atlas.
    first.load(BB_ASSETS_DIR "/fonts/DejaVuSans.ttf", error);
    // Neither text contains a capital W, so asking for it first gives it a place in the new atlas
    // ahead of the letters the list needs.
    first.glyph('W');
    kept.build(list, &first);
    UiGeometry after_reload;
    after_reload.build(list, &first);
    EXPECT_TRUE(same_vertices(kept, after_reload));
}
