// Pixel tests of the renderer in a hidden window: colours, fog, shadows, dissolve, particles, UI,
// quality levels, draw calls and screenshots.
#include "engine/gfx/renderer.h"

#include "engine/components/components.h"
#include "engine/gfx/frame_builder.h"
#include "engine/gfx/mesh.h"
#include "engine/sdl/window.h"
#include "test_world.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

using engine::Color;
using engine::UiDrawItem;
using engine::UiDrawList;
using engine::Vec2;
using engine::Vec3;

// Renders small scenes in a hidden window and judges them by the pixels read back and the
// renderer's counters. The fixture opens a window for the context under test, starts the renderer
// and puts a camera five units in front of the origin. Tests then add objects with shape or UI
// items with ui_quad, call draw, and look at single pixels or count them over an area. Pixels and
// statistics describe the latest draw only, so a value needed for comparison must be saved before
// the next one.
constexpr int kW = 160;
constexpr int kH = 120;

struct Pixel {
    int r = 0;
    int g = 0;
    int b = 0;
    // Integer brightness with weights of 0.3, 0.6 and 0.1: white gives 255 and pure red 76.
    int luma() const { return (r * 3 + g * 6 + b) / 10; }
};

// Every pixel test runs on both contexts the renderer serves.
enum class Context { Gl33, Es30 };

// GoogleTest finds this by argument lookup and uses it to print the parameter, so it must stay in
// the namespace of Context.
void PrintTo(Context c, std::ostream* os) {
    *os << (c == Context::Gl33 ? "OpenGL 3.3 core" : "OpenGL ES 3.0");
}

class Drawing : public ::testing::TestWithParam<Context> {
protected:
    // A skip or fatal failure raised inside open_window keeps GoogleTest from running the test
    // body, so tests need not check that the window exists.
    void SetUp() override { open_window(GetParam() == Context::Es30); }

    void open_window(bool gles) {
        engine::sdl::WindowOptions o;
        o.hidden = true;
        o.width = kW;
        o.height = kH;
        o.vsync = false;
        o.gles = gles;
        std::string error;
        // A machine without a display or without an ES context skips the test; a renderer that
        // cannot start on a working context is a failure, as the assertion on init shows.
        if (!window.open(o, error)) {
            if (gles) {
                GTEST_SKIP() << "no OpenGL ES 3.0 context here (" << error << ")";
            }
            GTEST_SKIP() << "no display can be opened (" << error
                         << "); scripts/test runs these under xvfb-run";
        }
        engine::gfx::RendererOptions ro;
        ro.gles = gles;
        ro.font_path = BB_ASSETS_DIR "/fonts/DejaVuSans.ttf";
        ASSERT_TRUE(renderer.init(kW, kH, error, ro)) << error;
        // Tests read the renderer's own image, so the copy to the window is left out; the test
        // that compares the two switches it back on.
        renderer.set_present(false);
        auto& rs = world->render_settings();
        // Fog is off and the light travels along +z, away from the camera, so faces turned to the
        // camera are fully lit. Tests that need something else change these settings afterwards.
        rs.fog = false;
        rs.light_direction = {0.0f, 0.0f, 1.0f};
        rs.light_color = {1.0f, 1.0f, 1.0f, 1.0f};
        rs.ambient_sky_color = {0.3f, 0.3f, 0.3f, 1.0f};
        cam = world.object("Camera");
        cam->set_local_position({0.0f, 0.0f, -5.0f});
        camera = cam->add_component<engine::Camera>();
        camera->clear_color = {0.0f, 0.0f, 0.0f, 1.0f};
    }

    // Adds an object named after its mesh and returns its renderer component, through which a test
    // can change colour, fade or shadow casting and reach the object. The default material is
    // unlit, so the colour given can be checked directly in the image.
    engine::Renderer* shape(const char* mesh, Vec3 pos, Vec3 scale, Color c, const char* material = "unlit") {
        auto* obj = world.object(mesh);
        obj->set_local_position(pos);
        obj->set_local_scale(scale);
        obj->add_component<engine::MeshHolder>()->mesh = mesh;
        auto* r = obj->add_component<engine::Renderer>();
        r->color = c;
        r->material = material;
        return r;
    }

    // Renders one frame and replaces pixels, pw and ph with its contents. The assertions here end
    // only this helper, not the calling test. The log check catches OpenGL errors that leave the
    // image looking right.
    void draw(const UiDrawList& ui = {}, int w = kW, int h = kH) {
        renderer.render(world.engine(), ui, w, h);
        ASSERT_TRUE(renderer.read_pixels(pixels, pw, ph));
        ASSERT_FALSE(world.logged_containing("OpenGL error")) << "the frame drew without GL errors";
    }

    Pixel at(int x, int y) const {
        // Rows are stored from the top, four bytes per pixel, so in a 160 wide image (2, 1) starts
        // at byte 648. There is no range check: x and y must lie inside the last frame.
        size_t i = (static_cast<size_t>(y) * static_cast<size_t>(pw) + static_cast<size_t>(x)) * 4;
        return {pixels[i], pixels[i + 1], pixels[i + 2]};
    }
    Pixel centre() const { return at(pw / 2, ph / 2); }

    // Where a world point lands on screen, in pixels from the top-left.
    Vec2 screen_of(Vec3 p) const {
        auto v = engine::gfx::camera_view(*camera, static_cast<float>(kW) / kH);
        engine::Vec4 c = v.projection * v.view * engine::Vec4(p, 1.0f);
        Vec3 ndc = Vec3(c) / c.w;
        return {(ndc.x * 0.5f + 0.5f) * kW, (0.5f - ndc.y * 0.5f) * kH};
    }
    Pixel at_world(Vec3 p) const {
        Vec2 s = screen_of(p);
        return at(static_cast<int>(s.x), static_cast<int>(s.y));
    }

    testing_support::TestWorld world;
    engine::sdl::Window window;
    engine::gfx::Renderer renderer;
    engine::SceneObject* cam = nullptr;
    engine::Camera* camera = nullptr;
    std::vector<uint8_t> pixels;
    int pw = 0;
    int ph = 0;
};

// Builds a rectangle from two corners in pixels, measured from the top-left. The fill arguments
// matter only to tests of partly filled items.
UiDrawItem ui_quad(Vec2 a, Vec2 b, Color c, const char* sprite = "",
                   engine::FillMethod fm = engine::FillMethod::None, float fill = 1.0f) {
    UiDrawItem it;
    it.min = a;
    it.max = b;
    it.color = c;
    it.sprite = sprite;
    it.fill_method = fm;
    it.fill_amount = fill;
    return it;
}

TEST_P(Drawing, ARedBoxIsRedAtTheCentre) {
    shape("box", {0, 0, 0}, {2, 2, 2}, {1.0f, 0.0f, 0.0f, 1.0f});
    draw();
    Pixel p = centre();
    EXPECT_GE(p.r, 250);
    EXPECT_LE(p.g, 5);
    EXPECT_LE(p.b, 5);
    Pixel corner = at(0, 0);
    EXPECT_EQ(corner.luma(), 0) << "the clear colour around it";
}

TEST_P(Drawing, ALitBoxIsBrighterOnItsSunnySide) {
    auto* box = shape("box", {0, 0, 0}, {2, 2, 2}, {0.8f, 0.1f, 0.1f, 1.0f}, "standard");
    draw();
    Pixel lit = centre();
    EXPECT_GT(lit.r, 150);
    EXPECT_LT(lit.g, 60);
    // Turning the light round leaves the visible face with its back to it, so that ambient light
    // is all it gets.
    world->render_settings().light_direction = {0.0f, 0.0f, -1.0f};
    box->object()->set_local_position({0.0f, 0.0f, 0.001f});
    draw();
    Pixel dark = centre();
    EXPECT_LT(dark.r, lit.r - 60) << "the face away from the light has only the ambient light";
    EXPECT_GT(dark.r, 20) << "but the ambient light it has";
}

TEST_P(Drawing, AMirroredBoxShowsItsOutsideLitTheSameWay) {
    auto* box = shape("box", {0, 0, 0}, {2, 2, 2}, {0.8f, 0.8f, 0.8f, 1.0f}, "standard");
    // The slanted light makes the shade depend on the normal's direction and not just on whether
    // the face is lit.
    world->render_settings().light_direction = {0.3f, -0.4f, 1.0f};
    draw();
    Pixel plain = centre();
    // A negative scale on one axis reverses the winding of the triangles. If culling did not allow
    // for that, the inside of the far face would show, and its normal points away from the light.
    box->object()->set_local_scale({-2.0f, 2.0f, 2.0f});
    draw();
    EXPECT_NEAR(centre().luma(), plain.luma(), 3);
}

TEST_P(Drawing, FogShiftsAFarBoxTowardTheFogColour) {
    auto& rs = world->render_settings();
    rs.fog_color = {0.0f, 1.0f, 0.0f, 1.0f};
    // The near box's front face is 4 units from the camera, before the fog starts, so it must keep
    // its pure red.
    rs.fog_start_distance = 10.0f;
    rs.fog_end_distance = 80.0f;
    auto* box = shape("box", {0, 0, 0}, {2, 2, 2}, {1.0f, 0.0f, 0.0f, 1.0f});
    rs.fog = true;
    draw();
    Pixel near_box = centre();
    // Sixty units on, and as much bigger, so it covers the same pixels.
    box->object()->set_local_position({0.0f, 0.0f, 60.0f});
    // The front face is now 52 units away and 13 in half width, the same ratio of 0.25 as 1 at 4
    // units. On a linear ramp from 10 to 80 the fog there is 42/70, or 60 percent.
    box->object()->set_local_scale({26.0f, 26.0f, 26.0f});
    draw();
    Pixel far_box = centre();
    EXPECT_GE(near_box.r, 250);
    EXPECT_LE(near_box.g, 5);
    EXPECT_GT(far_box.g, near_box.g + 100);
    EXPECT_LT(far_box.r, near_box.r - 80);
    rs.fog = false;
    draw();
    EXPECT_GE(centre().r, 250) << "no fog, no shift";
    EXPECT_LE(centre().g, 5);
}

TEST_P(Drawing, ShadowsFallWhereTheLightIsBlocked) {
    auto& rs = world->render_settings();
    rs.light_direction = {1.0f, -1.0f, 0.0f};
    world->set_quality_level(1);
    // The camera looks straight down from 20 units up. From there the box hides only the ground
    // within about 0.9 units of the centre, so the points at x = 3 and x = -3 are both in plain
    // view.
    cam->set_local_position({0.0f, 20.0f, 0.0f});
    cam->set_local_euler({90.0f, 0.0f, 0.0f});
    shape("plane", {0, 0, 0}, {1, 1, 1}, {0.9f, 0.9f, 0.9f, 1.0f}, "standard");
    auto* blocker = shape("box", {0, 3, 0}, {1.5f, 1.5f, 1.5f}, {0.9f, 0.9f, 0.9f, 1.0f}, "standard");
    draw();
    // With light along (1, -1, 0) the box at height 3 shades the ground 3 units towards +x.
    Pixel shaded = at_world({3.0f, 0.0f, 0.0f});
    Pixel sunny = at_world({-3.0f, 0.0f, 0.0f});
    EXPECT_LT(shaded.luma(), sunny.luma() * 7 / 10) << shaded.luma() << " vs " << sunny.luma();
    // The box stays visible but stops casting. Both points must then match, which shows that the
    // earlier difference was the shadow and not uneven lighting.
    blocker->cast_shadows = false;
    draw();
    EXPECT_NEAR(at_world({3.0f, 0.0f, 0.0f}).luma(), at_world({-3.0f, 0.0f, 0.0f}).luma(), 6);
}

TEST_P(Drawing, AShadowGoesWithItsLastCaster) {
    auto& rs = world->render_settings();
    rs.light_direction = {1.0f, -1.0f, 0.0f};
    world->set_quality_level(1);
    cam->set_local_position({0.0f, 20.0f, 0.0f});
    cam->set_local_euler({90.0f, 0.0f, 0.0f});
    // The plane must not cast either, or it would still be drawn into the shadow map once the box
    // stops, and the case of no casters at all would not arise.
    shape("plane", {0, 0, 0}, {1, 1, 1}, {0.9f, 0.9f, 0.9f, 1.0f}, "standard")->cast_shadows = false;
    auto* blocker = shape("box", {0, 3, 0}, {1.5f, 1.5f, 1.5f}, {0.9f, 0.9f, 0.9f, 1.0f}, "standard");
    draw();
    ASSERT_LT(at_world({3.0f, 0.0f, 0.0f}).luma(), at_world({-3.0f, 0.0f, 0.0f}).luma() * 7 / 10);
    // With no caster left nothing is drawn into the shadow map this frame; what it held is not this
    // frame's shadow.
    blocker->cast_shadows = false;
    draw();
    EXPECT_NEAR(at_world({3.0f, 0.0f, 0.0f}).luma(), at_world({-3.0f, 0.0f, 0.0f}).luma(), 6);
}

TEST_P(Drawing, TheDissolveCutOffRemovesTheObjectWithAGlowingEdge) {
    auto* r = shape("box", {0, 0, 0}, {3, 3, 3}, {1.0f, 0.0f, 0.0f, 1.0f}, "dissolve");
    r->dissolve_edge = {0.0f, 1.0f, 0.0f, 1.0f};
    draw();
    EXPECT_GE(centre().r, 250) << "nothing cut at 0";
    r->dissolve = 1.0f;
    draw();
    EXPECT_EQ(centre().luma(), 0) << "everything cut at 1";
    r->dissolve = 0.5f;
    draw();
    int cut = 0;
    int edge = 0;
    int total = 0;
    for (int y = ph / 2 - 20; y < ph / 2 + 20; ++y) {
        for (int x = pw / 2 - 20; x < pw / 2 + 20; ++x) {
            Pixel p = at(x, y);
            ++total;
            // The background is black, so a dark pixel is one that was cut away. The box is pure
            // red, so green can come only from the edge colour.
            cut += p.luma() < 10;
            edge += p.g > 120;
        }
    }
    // Of 1600 sampled pixels between 160 and 1440 must be cut; the wide limits allow for any noise
    // pattern that removes a fair part but not all.
    EXPECT_GT(cut, total / 10);
    EXPECT_LT(cut, total * 9 / 10);
    EXPECT_GT(edge, 0) << "the cut's edge glows";
}

// A faded object leaves out that share of its pixels in an even pattern, whatever lies behind.
TEST_P(Drawing, AFadedObjectLetsThatShareOfWhatIsBehindThroughAndAFlashTintsIt) {
    shape("box", {0, 0, 2}, {6, 6, 0.1f}, {0.0f, 0.0f, 1.0f, 1.0f});
    auto* front = shape("box", {0, 0, 0}, {3, 3, 0.1f}, {1.0f, 0.0f, 0.0f, 1.0f});
    // Counts red and blue pixels in a 32x32 area. Ordinary blending would give purple, which
    // passes neither threshold, so the sum shows that each pixel comes wholly from one box.
    auto share_red = [&] {
        int red = 0;
        int blue = 0;
        for (int y = ph / 2 - 16; y < ph / 2 + 16; ++y) {
            for (int x = pw / 2 - 16; x < pw / 2 + 16; ++x) {
                red += at(x, y).r > 200;
                blue += at(x, y).b > 200;
            }
        }
        EXPECT_EQ(red + blue, 32 * 32) << "every pixel is one or the other";
        return static_cast<float>(red) / (32.0f * 32.0f);
    };
    struct Case {
        float fade;
        float red;
    };
    // Fade is the share removed, so red is what remains. For 0.7 the value 0.3125 is 5/16, the
    // sixteenth nearest to 0.3.
    for (const Case c : {Case{0.0f, 1.0f}, Case{0.5f, 0.5f}, Case{0.7f, 0.3125f}, Case{1.0f, 0.0f}}) {
        front->fade = c.fade;
        draw();
        EXPECT_NEAR(share_red(), c.red, 0.02f) << c.fade;
    }
    // In every 2x2 block of a half fade some pixels stay: a pattern, not a hole.
    front->fade = 0.5f;
    draw();
    for (int y = ph / 2 - 8; y < ph / 2 + 8; y += 2) {
        for (int x = pw / 2 - 8; x < pw / 2 + 8; x += 2) {
            const int kept = (at(x, y).r > 200) + (at(x + 1, y).r > 200) + (at(x, y + 1).r > 200) +
                             (at(x + 1, y + 1).r > 200);
            // The average alone would also pass with one half solid and the other empty; exactly
            // two kept pixels in each block show that the pattern is even.
            EXPECT_EQ(kept, 2) << x << "," << y;
        }
    }
    front->fade = 0.0f;
    // The flash's alpha is the mixing weight: halfway from red to white leaves red at 255 and
    // lifts green to about 128.
    front->flash = {1.0f, 1.0f, 1.0f, 0.5f};
    draw();
    EXPECT_GE(centre().r, 250);
    EXPECT_NEAR(centre().g, 128, 3) << "half way to white";
    front->flash.a = 0.0f;
    draw();
    EXPECT_LE(centre().g, 5) << "gone with the flash";
}

TEST_P(Drawing, ParticlesAreDrawnAsCameraFacingBillboards) {
    auto* fx = world.object("Fx");
    auto* ps = fx->add_component<engine::ParticleSystem>();
    ps->play_on_enable = false;
    ps->rate = 0.0f;
    ps->burst = 40;
    ps->speed = 0.0f;
    ps->lifetime = 10.0f;
    ps->start_size = 2.0f;
    ps->end_size = 2.0f;
    ps->start_color = ps->end_color = {0.0f, 1.0f, 0.0f, 1.0f};
    ps->play();
    // The world is stepped after play and before drawing, as in a running game, so the frame has
    // the burst to show.
    world.step();
    draw();
    EXPECT_EQ(renderer.stats().particles, 40u);
    Pixel p = centre();
    EXPECT_GT(p.g, 200);
    EXPECT_LT(p.r, 40);
    // Seen edge-on the camera turns; billboards turn with it.
    cam->set_local_position({5.0f, 0.0f, 0.0f});
    // The camera now looks along -x. A quad fixed in the xy plane would be seen edge-on and leave
    // the centre empty.
    cam->set_local_euler({0.0f, -90.0f, 0.0f});
    world.step();
    draw();
    EXPECT_GT(centre().g, 200);
}

// With nothing else in view the particles still blend: no earlier pass of the frame set that up for them.
TEST_P(Drawing, ParticlesAloneBlendOverTheClearColour) {
    auto* ps = world.object("Fx")->add_component<engine::ParticleSystem>();
    ps->play_on_enable = false;
    ps->rate = 0.0f;
    // One particle only: several half-transparent ones on the same spot would add up to more than
    // half green.
    ps->burst = 1;
    ps->speed = 0.0f;
    ps->lifetime = 10.0f;
    ps->start_size = ps->end_size = 4.0f;
    ps->start_color = ps->end_color = {0.0f, 1.0f, 0.0f, 0.5f};
    ps->play();
    world.step();
    draw();
    ASSERT_EQ(renderer.stats().particles, 1u);
    // Zero batches confirms that no object was drawn before the particles, which is the condition
    // this test is about.
    EXPECT_EQ(renderer.stats().batches, 0u);
    EXPECT_NEAR(centre().g, 128, 8);
}

// A menu's first frame links only what it draws with (UI, and the copy to the window); the world's
// programs follow one per frame, so the first frame of play links none and does not stall.
TEST_P(Drawing, TheWorldsProgramsAreLinkedAfterTheFirstFrameNotWhenPlayStarts) {
    // With the camera off the world is not drawn, as in a menu; only the UI quad is.
    camera->set_enabled(false);
    UiDrawList ui;
    ui.items.push_back(ui_quad({0, 0}, {20, 20}, {1, 1, 1, 1}));
    draw(ui);
    EXPECT_EQ(renderer.stats().programs_linked, 0) << "the first frame waited for the world's programs";
    int linked = 0;
    // Five frames are more than three programs need at one per frame, so the sum also shows that
    // linking stops once all are there.
    for (int frame = 0; frame < 5; ++frame) {
        draw(ui);
        EXPECT_LE(renderer.stats().programs_linked, 1) << "frame " << frame;
        linked += renderer.stats().programs_linked;
    }
    EXPECT_EQ(linked, 3) << "scene, shadow and particle programs";
    camera->set_enabled(true);
    // This level draws shadows, so together with the box and the burst the frame uses all three
    // world programs, and none may be linked now.
    world->set_quality_level(3);
    shape("box", {0, 0, 0}, {2, 2, 2}, {1.0f, 0.0f, 0.0f, 1.0f});
    auto* ps = world.object("Fx")->add_component<engine::ParticleSystem>();
    ps->burst = 5;
    ps->play();
    world.step();
    draw();
    EXPECT_GT(renderer.stats().shadow_batches, 0u);
    EXPECT_GT(renderer.stats().particles, 0u);
    EXPECT_EQ(renderer.stats().programs_linked, 0);
    EXPECT_GE(centre().r, 250);
}

// A world drawn in the very first frame (a run that starts in the level) gets every world program then,
// not one more in each of the next frames.
TEST_P(Drawing, AWorldInTheFirstFrameLinksTheWorldsProgramsThen) {
    shape("box", {0, 0, 0}, {2, 2, 2}, {1.0f, 0.0f, 0.0f, 1.0f});
    draw();
    EXPECT_GE(centre().r, 250);
    // All three are linked at once although the scene has no particles yet, so an effect that
    // appears later does not cause a stall.
    EXPECT_EQ(renderer.stats().programs_linked, 3);
    draw();
    EXPECT_EQ(renderer.stats().programs_linked, 0);
}

// The window receives the frame pixel for pixel as the renderer drew it (what screenshots read back).
TEST_P(Drawing, TheWindowShowsExactlyTheFrameDrawn) {
    shape("box", {-1.0f, 0.5f, 0}, {1.5f, 1, 1}, {1.0f, 0.2f, 0.0f, 1.0f}, "standard");
    UiDrawList ui;
    ui.items.push_back(ui_quad({3, 4}, {40, 17}, {0.2f, 0.4f, 1.0f, 1.0f}));
    // Presenting must be on before drawing, or the window's buffer would not receive this frame.
    renderer.set_present(true);
    draw(ui);
    using BindFramebuffer = void (*)(unsigned, unsigned);
    using ReadPixels = void (*)(int, int, int, int, unsigned, unsigned, void*);
    // The two GL functions are fetched through SDL, since the test includes no OpenGL header; this
    // needs the context opened by the fixture to be current.
    auto bind = reinterpret_cast<BindFramebuffer>(SDL_GL_GetProcAddress("glBindFramebuffer"));
    auto read = reinterpret_cast<ReadPixels>(SDL_GL_GetProcAddress("glReadPixels"));
    ASSERT_TRUE(bind && read);
    std::vector<uint8_t> shown(pixels.size());
    // Framebuffer 0 is the window's own buffer, while draw has already filled pixels from the
    // renderer's image.
    bind(0x8CA8 /* GL_READ_FRAMEBUFFER */, 0);
    read(0, 0, pw, ph, 0x1908 /* GL_RGBA */, 0x1401 /* GL_UNSIGNED_BYTE */, shown.data());
    int different = 0;
    for (int y = 0; y < ph; ++y) {
        for (int x = 0; x < pw; ++x) {
            // GL's rows run bottom-up; the alpha of a window's buffer is not shown.
            const size_t a = (static_cast<size_t>(ph - 1 - y) * static_cast<size_t>(pw) + x) * 4;
            const size_t b = (static_cast<size_t>(y) * static_cast<size_t>(pw) + x) * 4;
            different += std::memcmp(&shown[a], &pixels[b], 3) != 0 ? 1 : 0;
        }
    }
    EXPECT_EQ(different, 0) << "of " << pw * ph << " pixels";
    // Two blank images would also be equal; this shows that the comparison had real content.
    EXPECT_GE(at(10, 10).b, 250) << "the UI quad is in the frame compared";
}

TEST_P(Drawing, TransparentObjectsBlendWithWhatIsBehind) {
    shape("box", {0, 0, 0}, {2, 2, 2}, {1.0f, 0.0f, 0.0f, 0.5f});
    draw();
    // Half of full red over the black clear colour is 127.5.
    EXPECT_NEAR(centre().r, 128, 6);
}

TEST_P(Drawing, UiTextIsDrawnInsideItsRectangle) {
    UiDrawList ui;
    UiDrawItem t;
    t.kind = UiDrawItem::Kind::Text;
    t.min = {10.0f, 40.0f};
    t.max = {150.0f, 80.0f};
    t.text = "Basebreaker";
    t.font_size = 18.0f;
    t.color = {1.0f, 1.0f, 1.0f, 1.0f};
    ui.items.push_back(t);
    draw(ui);
    int lit_inside = 0;
    int lit_outside = 0;
    for (int y = 0; y < ph; ++y) {
        for (int x = 0; x < pw; ++x) {
            bool inside = x >= 10 && x < 150 && y >= 40 && y < 80;
            if (at(x, y).luma() > 100) {
                (inside ? lit_inside : lit_outside) += 1;
            }
        }
    }
    EXPECT_GT(lit_inside, 150);
    EXPECT_EQ(lit_outside, 0);
}

TEST_P(Drawing, UiFillsShowTheirPart) {
    const Color white{1, 1, 1, 1};
    UiDrawList h;
    // The rectangle spans x 20 to 140, so half a horizontal fill ends at 80, between the probes at
    // 40 and 120. The vertical case below divides at y = 60 in the same way.
    h.items.push_back(ui_quad({20, 20}, {140, 100}, white, "", engine::FillMethod::Horizontal, 0.5f));
    draw(h);
    EXPECT_GT(at(40, 60).luma(), 250);
    EXPECT_EQ(at(120, 60).luma(), 0);

    UiDrawList v;
    v.items.push_back(ui_quad({20, 20}, {140, 100}, white, "", engine::FillMethod::Vertical, 0.5f));
    draw(v);
    EXPECT_GT(at(80, 90).luma(), 250) << "vertical fills grow from the bottom";
    EXPECT_EQ(at(80, 30).luma(), 0);

    UiDrawList radial;
    // The centre of the rectangle is (80, 60). The probes at (100, 40), (60, 40) and (100, 80) lie
    // in three different quarters, so a wrong start or direction lights the wrong one.
    radial.items.push_back(ui_quad({20, 20}, {140, 100}, white, "", engine::FillMethod::Radial360, 0.25f));
    draw(radial);
    EXPECT_GT(at(100, 40).luma(), 250) << "a quarter from the top, clockwise: the top-right";
    EXPECT_EQ(at(60, 40).luma(), 0);
    EXPECT_EQ(at(100, 80).luma(), 0);
}

TEST_P(Drawing, UiSpritesAreDrawnAsTheirShapesInListOrder) {
    UiDrawList ui;
    // The disc has its centre at (80, 60) and a radius of 60. The probe at (22, 2) is 82 away and
    // so outside it, though inside the quad.
    ui.items.push_back(ui_quad({20, 0}, {140, 120}, {1, 0, 0, 1}, "circle"));
    ui.items.push_back(ui_quad({70, 50}, {90, 70}, {0, 0, 1, 1}));
    draw(ui);
    EXPECT_GT(at(60, 60).r, 250);
    EXPECT_EQ(at(22, 2).luma(), 0) << "the disc leaves its corners empty";
    EXPECT_GT(centre().b, 250) << "the later quad is on top";
    EXPECT_EQ(centre().r, 0);
}

TEST_P(Drawing, AVignetteIsClearInTheMiddleAndFullAtTheEdges) {
    UiDrawList ui;
    ui.items.push_back(
        ui_quad({0, 0}, {static_cast<float>(kW), static_cast<float>(kH)}, {1, 0, 0, 1}, "vignette"));
    draw(ui);
    EXPECT_EQ(centre().r, 0);
    EXPECT_GT(at(1, 1).r, 250) << "corner";
    EXPECT_GT(at(1, kH / 2).r, 180) << "edge";
    // Comparing a point a quarter of the way in with one at the edge checks the gradient without
    // fixing its exact curve.
    EXPECT_LT(at(kW / 4, kH / 2).r, at(1, kH / 2).r) << "it grows towards the edge";
}

TEST_P(Drawing, WithoutACameraOnlyTheUiIsDrawnOverTheFogColour) {
    world->render_settings().fog_color = {0.0f, 0.0f, 1.0f, 1.0f};
    shape("box", {0, 0, 0}, {2, 2, 2}, {1.0f, 0.0f, 0.0f, 1.0f});
    camera->set_enabled(false);
    UiDrawList ui;
    ui.items.push_back(ui_quad({0, 0}, {20, 20}, {1, 1, 1, 1}));
    draw(ui);
    EXPECT_GT(centre().b, 250);
    EXPECT_EQ(centre().r, 0);
    EXPECT_GT(at(5, 5).luma(), 250);
    // The box is still in the world, so zero instances shows that it was left out and not merely
    // covered.
    EXPECT_EQ(renderer.stats().instances, 0u);
}

TEST_P(Drawing, EveryQualityLevelDrawsTheScene) {
    shape("box", {0, 0, 0}, {2, 2, 2}, {1.0f, 0.0f, 0.0f, 1.0f});
    // -1 and 9 lie outside the levels 0 to 3 and must still give a correct picture.
    for (int level : {0, 1, 2, 3, -1, 9}) {
        world->set_quality_level(level);
        draw();
        EXPECT_GE(centre().r, 250) << "level " << level;
        EXPECT_LE(centre().g, 5) << "level " << level;
    }
}

TEST_P(Drawing, MultisamplingSmoothsEdges) {
    auto* box = shape("box", {0, 0, 0}, {2, 2, 2}, {1.0f, 1.0f, 1.0f, 1.0f});
    // Tilted edges cross pixels at an angle, so many are partly covered; upright edges could fall
    // on pixel borders and show no smoothing.
    box->object()->set_local_euler({0.0f, 0.0f, 30.0f});
    auto partial = [&] {
        int n = 0;
        for (size_t i = 0; i < pixels.size(); i += 4) {
            // Box and background are pure white and black, so a value in between means a partly
            // covered edge pixel.
            n += pixels[i] > 20 && pixels[i] < 235;
        }
        return n;
    };
    world->set_quality_level(1);
    draw();
    int hard = partial();
    world->set_quality_level(3);
    draw();
    // Whether samples are available depends on the driver, so the count actually used decides if
    // there is anything to compare.
    if (renderer.stats().samples < 2) {
        GTEST_SKIP() << "this driver offers no multisampling";
    }
    EXPECT_GT(partial(), hard + 20);
}

TEST_P(Drawing, ThousandsOfObjectsTakeAFewDozenDrawCalls) {
    const char* materials[] = {"standard", "unlit", "glow", "dissolve"};
    for (int m = 0; m < 10; ++m) {
        // The ten meshes have the same shape but separate names, which makes them distinct for
        // batching.
        renderer.meshes().add("block" + std::to_string(m), engine::gfx::make_box());
    }
    cam->set_local_position({0.0f, 60.0f, -60.0f});
    cam->look_at({0.0f, 0.0f, 40.0f});
    for (int i = 0; i < 4000; ++i) {
        std::string mesh = "block" + std::to_string(i % 10);
        auto* obj = world.object("b");
        obj->set_local_position(
            {static_cast<float>(i % 80) - 40.0f, 0.0f, static_cast<float>(i / 80) * 2.0f});
        obj->add_component<engine::MeshHolder>()->mesh = mesh;
        auto* r = obj->add_component<engine::Renderer>();
        // Dividing by 10 first lets the material change only after all ten meshes had a turn,
        // giving 10 x 4 = 40 pairs of 100 objects. With i % 4 only 20 of the pairs would occur.
        r->material = materials[(i / 10) % 4];
        r->dissolve = r->material == "dissolve" ? 0.2f : 0.0f;
    }
    UiDrawList ui;
    for (int k = 0; k < 50; ++k) {
        ui.items.push_back(
            ui_quad({static_cast<float>(k), 0}, {static_cast<float>(k) + 30, 30}, {1, 1, 1, 0.5f}));
    }
    world->set_quality_level(3);
    draw(ui);
    const auto& s = renderer.stats();
    EXPECT_EQ(s.instances, 4000u);
    EXPECT_EQ(s.batches, 40u);
    // Shadow batches are one per mesh, not per mesh and material, so the four materials share
    // them.
    EXPECT_EQ(s.shadow_batches, 10u);
    // The 1 is the UI: its 50 quads go out in a single call, for 40 + 10 + 1 = 51 in all.
    EXPECT_EQ(s.draw_calls, static_cast<int>(s.batches + s.shadow_batches + 1));
    EXPECT_LT(s.draw_calls, 60);
}

TEST_P(Drawing, FramesFollowTheRequestedSize) {
    shape("box", {0, 0, 0}, {2, 2, 2}, {1.0f, 0.0f, 0.0f, 1.0f});
    draw({}, 64, 48);
    EXPECT_EQ(pw, 64);
    EXPECT_EQ(ph, 48);
    EXPECT_GE(centre().r, 250);
    // Zero and negative sizes are raised to at least one pixel, so reading back still works.
    draw({}, 0, -5);
    EXPECT_EQ(pw, 1) << "a minimised window still gets a valid target";
}

TEST_P(Drawing, ScreenshotsArePngFilesAndFailuresAreLogged) {
    std::string path =
        (std::filesystem::temp_directory_path() / ("bb_shot_" + std::to_string(::getpid()) + ".png"))
            .string();
    EXPECT_FALSE(renderer.screenshot(path)) << "no frame yet";
    EXPECT_TRUE(world.logged_containing("no frame drawn yet"));
    shape("box", {0, 0, 0}, {2, 2, 2}, {1.0f, 0.0f, 0.0f, 1.0f});
    draw();
    ASSERT_TRUE(renderer.screenshot(path));
    std::ifstream in(path, std::ios::binary);
    char sig[8] = {};
    in.read(sig, 8);
    // A PNG file begins with one non-text byte followed by the letters PNG, so the comparison
    // starts at the second byte.
    EXPECT_EQ(std::string(sig + 1, 3), "PNG");
    std::filesystem::remove(path);
    EXPECT_FALSE(renderer.screenshot("/nonexistent_dir/shot.png"));
    EXPECT_TRUE(world.logged_containing("/nonexistent_dir/shot.png"));
}

TEST_P(Drawing, FogMultisamplingAndUiTogether) {
    world->render_settings().fog = true;
    // Fog, this quality level and the UI run in one frame here, to catch state that one step
    // leaves behind for the next.
    world->set_quality_level(2);
    shape("box", {0, 0, 0}, {2, 2, 2}, {1.0f, 0.0f, 0.0f, 1.0f});
    UiDrawList ui;
    ui.items.push_back(ui_quad({0, 0}, {20, 20}, {1, 1, 1, 1}, "round"));
    draw(ui);
    EXPECT_GE(centre().r, 240);
    EXPECT_GT(at(10, 10).luma(), 250);
}

TEST_P(Drawing, RenderTargetsAtAPhoneSizeStayWithinBudgetAtEveryLevel) {
    shape("box", {0, 0, 0}, {2, 2, 2}, {1.0f, 0.0f, 0.0f, 1.0f}, "standard");
    // 2,592,000 pixels. The limit of 64 MiB allows just under 26 bytes for each, and the lower
    // bound of 8 bytes comes to about 20.7 MB. This local name hides the fixture's pixel buffer,
    // which draw still fills.
    const size_t pixels = 2400u * 1080u;
    size_t previous = 0;
    for (int level = 0; level <= 3; ++level) {
        world->set_quality_level(level);
        draw({}, 2400, 1080);
        const size_t bytes = renderer.stats().target_bytes;
        EXPECT_LE(bytes, 64u * 1024u * 1024u) << "level " << level;
        // At the least a colour and a depth value per pixel, or the count misses a target.
        EXPECT_GE(bytes, pixels * 8u) << "level " << level;
        EXPECT_GE(bytes, previous) << "level " << level << " costs less memory than the one below";
        previous = bytes;
    }
}

// Each test runs once per context. The function supplies the name suffix, which may hold only
// letters, digits and underscores, so the longer text from PrintTo would not do.
INSTANTIATE_TEST_SUITE_P(Contexts, Drawing, ::testing::Values(Context::Gl33, Context::Es30),
                         [](const auto& info) { return info.param == Context::Gl33 ? "Gl33" : "Es30"; });

} // namespace
