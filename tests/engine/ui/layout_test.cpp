// Rectangles from anchors, pivot, anchored position, size and scale; canvas scale factors.
#include "fixture.h"

#include <cmath>

using engine::Vec2;
using engine::Vec3;

namespace ui_tests {
namespace {

// The first five vectors and the scale are inputs; want_min and want_max are the corners in screen
// pixels with y upwards. At the canvas's scale factor of 1 these equal canvas units.
struct RectCase {
    const char* name;
    Vec2 anchor_min, anchor_max, pivot, pos, size;
    float scale;
    Vec2 want_min, want_max;
};

void PrintTo(const RectCase& c, std::ostream* os) {
    *os << c.name;
}

class RectLayout : public UiWorld, public ::testing::WithParamInterface<RectCase> {};

TEST_P(RectLayout, ScreenRectangleOnAnEightHundredBySixHundredCanvas) {
    const RectCase& c = GetParam();
    // The builder sets the anchors and pivot to zero, so the case's own values are written over
    // them before the rectangle is read.
    auto* rt = rect("R", nullptr, c.pos, c.size);
    rt->anchor_min = c.anchor_min;
    rt->anchor_max = c.anchor_max;
    rt->pivot = c.pivot;
    rt->set_local_scale(Vec3(c.scale));
    engine::UiRect r = rt->screen_rect();
    EXPECT_FLOAT_EQ(r.min.x, c.want_min.x);
    EXPECT_FLOAT_EQ(r.min.y, c.want_min.y);
    EXPECT_FLOAT_EQ(r.max.x, c.want_max.x);
    EXPECT_FLOAT_EQ(r.max.y, c.want_max.y);
}

// The stretched case spans 800 x 600 plus -20 each way, 780 x 580 about the centre, hence (10, 10)
// to (790, 590). The mirrored one extends left and down from its pivot at (100, 100), and its
// corners must still come out as min below max.
INSTANTIATE_TEST_SUITE_P(
    Cases, RectLayout,
    ::testing::Values(
        RectCase{"BottomLeftPoint", {0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 50}, 1, {10, 20}, {110, 70}},
        RectCase{
            "Centred", {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {100, 100}, 1, {350, 250}, {450, 350}},
        RectCase{
            "StretchedWithMargins", {0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {-20, -20}, 1, {10, 10}, {790, 590}},
        RectCase{"TopRightCorner", {1, 1}, {1, 1}, {1, 1}, {-10, -10}, {50, 50}, 1, {740, 540}, {790, 590}},
        RectCase{"ScaledAboutItsPivot",
                 {.5f, .5f},
                 {.5f, .5f},
                 {.5f, .5f},
                 {0, 0},
                 {100, 100},
                 2,
                 {300, 200},
                 {500, 400}},
        RectCase{"MirroredByNegativeScale",
                 {0, 0},
                 {0, 0},
                 {0, 0},
                 {100, 100},
                 {50, 20},
                 -1,
                 {50, 80},
                 {100, 100}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UiWorld, ChildrenLayOutInsideTheirParentsScaledRectangle) {
    auto* parent = rect("Parent", nullptr, {100, 100}, {200, 200});
    // Scaling about the lower-left pivot leaves that corner at (100, 100) and moves the other to
    // (500, 500).
    parent->set_local_scale(Vec3(2.0f));
    // An object without a rectangle in between passes the parent's rectangle through.
    auto* group = world.object("Group", parent->object());
    auto* child = rect("Child", group, {10, 10}, {20, 20});
    auto* stretch = rect("Fill", group, {0, 0}, {0, 0});
    // Anchored from corner to corner with zero size, this one takes up the whole of the parent's
    // rectangle.
    stretch->anchor_max = Vec2(1.0f);

    engine::UiRect r = child->screen_rect();
    // The child's offset and size are both doubled: 100 + 10 x 2 = 120, and 120 + 20 x 2 = 160.
    EXPECT_EQ(r.min, Vec2(120, 120));
    EXPECT_EQ(r.max, Vec2(160, 160));
    r = stretch->screen_rect();
    EXPECT_EQ(r.min, Vec2(100, 100));
    EXPECT_EQ(r.max, Vec2(500, 500));
    // The size is in the rectangle's own units, so the parent's scale does not show in it.
    EXPECT_EQ(child->rect_size(), Vec2(20, 20));
    EXPECT_EQ(child->canvas(), canvas);
}

TEST_F(UiWorld, CanvasUnitsAreScreenPixelsDividedByTheScaleFactor) {
    canvas->set_scale_factor(2.0f);
    auto* rt = rect("R", nullptr, {10, 20}, {100, 50});
    auto* full = rect("Full", nullptr, {0, 0}, {0, 0});
    full->anchor_max = Vec2(1.0f);

    EXPECT_EQ(rt->canvas_rect().min, Vec2(10, 20));
    EXPECT_EQ(rt->canvas_rect().max, Vec2(110, 70));
    EXPECT_EQ(rt->screen_rect().min, Vec2(20, 40));
    EXPECT_EQ(rt->screen_rect().max, Vec2(220, 140));
    // A full stretch covers the canvas in canvas units: 800 / 2 by 600 / 2.
    EXPECT_EQ(full->canvas_rect().max, Vec2(400, 300));
    EXPECT_EQ(canvas->size(), Vec2(400, 300));
    // Local coordinates take the scale factor out again: (70 - 20) / 2 = 25 and (90 - 40) / 2 = 25
    // from the lower-left corner, which is also the pivot.
    EXPECT_EQ(rt->screen_to_local({70, 90}), Vec2(25, 25));
}

// match weighs the two ratios of screen to reference size: 0 goes by width alone and 1 by height
// alone.
struct ScaleCase {
    Vec2 screen;
    float match;
    float want;
};

void PrintTo(const ScaleCase& c, std::ostream* os) {
    *os << c.screen.x << "x" << c.screen.y << " match " << c.match;
}

class CanvasScale : public UiWorld, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(CanvasScale, ReferenceResolutionScaling) {
    const ScaleCase& c = GetParam();
    canvas->scale_mode = engine::CanvasScaleMode::ScaleWithScreenSize;
    canvas->reference_resolution = {1280.0f, 720.0f};
    canvas->match_width_or_height = c.match;
    ui().set_screen_size(c.screen);
    // For 2560 x 720 against 1280 x 720 the ratios are 2 and 1. A match of 0.5 wants their
    // geometric mean, the square root of 2, and not the average 1.5. At 2560 x 1440 both ratios
    // are 2, so the match makes no difference.
    EXPECT_NEAR(canvas->scale_factor(), c.want, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Cases, CanvasScale,
                         ::testing::Values(ScaleCase{{1280, 720}, 0.5f, 1.0f},
                                           ScaleCase{{2560, 1440}, 0.3f, 2.0f},
                                           ScaleCase{{2560, 720}, 0.0f, 2.0f},
                                           ScaleCase{{2560, 720}, 1.0f, 1.0f},
                                           ScaleCase{{2560, 720}, 0.5f, std::sqrt(2.0f)},
                                           // A minimised window must not give a zero factor.
                                           ScaleCase{{0, 0}, 0.5f, 1.0f}));

TEST_F(UiWorld, NestedCanvasUsesItsRootCanvasScale) {
    canvas->set_scale_factor(2.0f);
    auto* inner_obj = rect("Inner", nullptr, {0, 0}, {0, 0})->object();
    auto* inner = inner_obj->add_component<engine::Canvas>();
    // A factor set on the inner canvas must have no effect, and the inner canvas must not be
    // listed as a root.
    inner->set_scale_factor(5.0f);
    EXPECT_FLOAT_EQ(inner->scale_factor(), 2.0f);
    EXPECT_EQ(ui().root_canvases(), std::vector<engine::Canvas*>{canvas});
}

TEST_F(UiWorld, NonPositiveScaleFactorIsWarnedAndReadsAsOne) {
    auto* obj = world.object("Bad");
    // The object is off while the canvas is added and given zero, so the canvas first becomes
    // active with the bad factor already in place.
    obj->set_active(false);
    auto* c = obj->add_component<engine::Canvas>();
    c->set_scale_factor(0.0f);
    obj->set_active(true);
    EXPECT_FLOAT_EQ(c->scale_factor(), 1.0f);
    EXPECT_TRUE(world.logged_containing("Bad (Canvas): scaleFactor"));
}

} // namespace
} // namespace ui_tests
