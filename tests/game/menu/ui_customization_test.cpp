// The control layout editor on its template: states, sliders, drags, saving, resetting and reloading.
#include "layout_fixture.h"

#include "game/menu/drag_window.h"
#include "platform/touch/sprite_animator.h"

#include "engine/scene_io/scene_io.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/ui_testing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

using engine::Vec2;
using engine::Vec3;
using layout_tests::kRecords;
using layout_tests::LayoutFixture;

namespace {

// These cases drive the layout editor through real pointer input and slider changes, then compare
// four places a control's layout lives: the editor's record, the draggable proxy, the live control
// and the preference store. Dragging and sliders change the proxy, saving carries it to the store
// and the live control, and the next load reads the store back. Cases built on LayoutTest start
// from a loaded scene with an empty store, while the reload cases own their fixture so that they
// can fill the store first or load twice. The last case loads the editor template without the
// fixture.
const char* const kSuffixes[] = {"positionX", "positionY", "scaleX", "scaleY", "scaleZ", "Transparency"};

// Builds the stored name from the record number and the suffix with nothing between them, so
// record 1 keeps its x under "1positionX".
std::string key(int record, const char* suffix) {
    return std::to_string(record) + suffix;
}

// Compares with float tolerance, because positions come out of pointer arithmetic and canvas
// scaling.
void expect_vec(Vec2 got, Vec2 want) {
    EXPECT_FLOAT_EQ(got.x, want.x);
    EXPECT_FLOAT_EQ(got.y, want.y);
}

// The same lookup as the fixture's default_position, for cases that hold a LayoutFixture of their
// own. Only x and y count; the record's z is dropped.
Vec2 default_position_of(const LayoutFixture& f, int i) {
    const auto& v = f.editor->uiButtons[static_cast<size_t>(i)].vectorPosition;
    return {v.x, v.y};
}

class LayoutTest : public ::testing::Test {
protected:
    // The fatal assertion keeps a test body from running on a scene that failed to load, where the
    // editor and control pointers could not be relied on.
    void SetUp() override { ASSERT_TRUE(f.load()); }

    engine::PreferenceStore& prefs() { return f.world->prefs(); }
    Vec2 default_position(int i) const {
        const auto& v = f.editor->uiButtons[static_cast<size_t>(i)].vectorPosition;
        return {v.x, v.y};
    }
    // Both canvases are checked, since editing means the editor's is shown and the playing one is
    // hidden; one without the other is not a valid state.
    bool editing() const {
        return f.editor->drageableUICanvas->active_self() && !f.editor->playerControllCanvas->active_self();
    }
    // For the cases that pin where the pointer alone takes a proxy.
    void no_snapping() { prefs().set_int("ControlLayoutSnap", 0); }
    // Takes the offset in screen units and steps the world during the drag, so the editor handles
    // the moves as it would over frames. A failed assertion here only leaves this helper: the test
    // is marked failed but carries on.
    void drag_handle(int record, Vec2 offset) {
        ASSERT_TRUE(engine::ui_testing::drag_by(f.world.engine(), *f.handle(record), offset, 4,
                                                [&] { f.world.step(); }));
    }

    // Built anew for each test, so no stored key or moved control passes from one case to the
    // next.
    LayoutFixture f;
};

TEST_F(LayoutTest, FirstRunLoadsNothingAndTheFirstSaveWritesEveryKeyOfEveryRecord) {
    EXPECT_FALSE(prefs().has_key("IsPositionChanged"));
    // The exact counts in this case depend on the store starting empty, which is why no_snapping
    // is not called here: its setting would be one more entry.
    EXPECT_TRUE(prefs().entries().empty());
    for (int i = 0; i < kRecords; ++i) {
        expect_vec(f.live[i]->anchored_position, default_position(i));
        EXPECT_EQ(f.live[i]->local_scale(), Vec3(1.0f));
    }
    EXPECT_FALSE(editing());

    f.editor->CustomizeControll();
    EXPECT_TRUE(editing());
    // Time almost stops while editing but is not zero; leaving the editor has to bring it back to
    // 1.
    EXPECT_FLOAT_EQ(f.world->time_scale(), 0.001f);

    f.editor->SaveData();
    EXPECT_FALSE(editing());
    EXPECT_FLOAT_EQ(f.world->time_scale(), 1.0f);
    EXPECT_EQ(prefs().get_int("IsPositionChanged"), 1);
    for (int i = 0; i < kRecords; ++i) {
        SCOPED_TRACE(i);
        for (const char* suffix : kSuffixes) {
            EXPECT_TRUE(prefs().has_key(key(i, suffix))) << key(i, suffix);
        }
        // The fallback of -1 makes a missing scale or opacity key fail the comparison instead of
        // passing as a plausible value.
        EXPECT_FLOAT_EQ(prefs().get_float(key(i, "positionX"), -1.0f), default_position(i).x);
        EXPECT_FLOAT_EQ(prefs().get_float(key(i, "positionY"), -1.0f), default_position(i).y);
        EXPECT_FLOAT_EQ(prefs().get_float(key(i, "scaleZ"), -1.0f), 1.0f);
        EXPECT_FLOAT_EQ(prefs().get_float(key(i, "Transparency"), -1.0f), f.proxy_color(i).a);
    }
    // One flag plus six values for each of the eight records: 1 + 8 * 6 = 49. Any extra key
    // written by a save breaks this.
    EXPECT_EQ(prefs().entries().size(), 1u + kRecords * 6u);
}

TEST_F(LayoutTest, SavingStoresTheDraggedProxysValuesAndMovesTheLiveControl) {
    no_snapping();
    f.editor->CustomizeControll();
    // The joystick starts at (190, 190): a drag of (-90, 60) takes it to (100, 250).
    drag_handle(1, {-90.0f, 60.0f});
    expect_vec(f.proxies[1]->anchored_position, {100.0f, 250.0f});
    // Until the save only the proxy has moved; the live control still stands at its default.
    expect_vec(f.live[1]->anchored_position, default_position(1));

    f.editor->SaveData();
    EXPECT_FLOAT_EQ(prefs().get_float("1positionX"), 100.0f);
    EXPECT_FLOAT_EQ(prefs().get_float("1positionY"), 250.0f);
    expect_vec(f.live[1]->anchored_position, {100.0f, 250.0f});
    // A save writes the untouched records too, with the values they already had.
    EXPECT_FLOAT_EQ(prefs().get_float("0positionX"), default_position(0).x);
}

TEST_F(LayoutTest, PressingAHandleSelectsItsRecordBringsItToTheFrontAndHighlightsWhileDragging) {
    f.editor->CustomizeControll();
    engine::SceneObject* proxy = f.proxies[3]->object();
    engine::SceneObject* highlight = proxy->child(0);
    // The proxy must not be the last sibling yet, or the check after the drag would pass without
    // the press having moved it.
    EXPECT_NE(proxy->parent()->child(proxy->parent()->child_count() - 1), proxy);
    bool lit_while_dragging = false;
    ASSERT_TRUE(engine::ui_testing::drag_by(f.world.engine(), *f.handle(3), {30.0f, 0.0f}, 3, [&] {
        f.world.step();
        // The flag latches, because the highlight is only on between press and release and is off
        // again by the time the drag returns.
        lit_while_dragging = lit_while_dragging || highlight->active_self();
    }));
    EXPECT_TRUE(lit_while_dragging);
    EXPECT_FALSE(highlight->active_self());
    EXPECT_EQ(proxy->parent()->child(proxy->parent()->child_count() - 1), proxy);
    EXPECT_EQ(f.editor->index, 3);
}

// The lock is switched per case on the joystick's handle; each move is an offset from where the drag starts.
TEST_F(LayoutTest, ALockedProxyNeverGoesBelow190WhileAnUnlockedOneGoesAnywhere) {
    // Every offset in moves is measured from where the drag starts, not from the previous point,
    // so {0, -40} followed by {0, -10} goes down 40 and then back up 30.
    struct Case {
        const char* what;
        bool locked;
        std::vector<Vec2> moves;
        Vec2 end;
    };
    // In the last two cases the pointer path is the same. Unlocked, y goes 190, 150, 180. Locked,
    // the first step is held at 190 and the 30 back up is added to that, giving 220.
    const Case cases[] = {
        {"locked, down to 150", true, {{0, -40}}, {190, 190}},
        {"unlocked, down to 150", false, {{0, -40}}, {190, 150}},
        {"locked, sideways below the line", true, {{-20, -40}}, {170, 190}},
        {"locked, above the line", true, {{0, 60}}, {190, 250}},
        // Each step is clamped where it lands, so the way back up starts from 190.
        {"locked, down then up", true, {{0, -40}, {0, -10}}, {190, 220}},
        {"unlocked, down then up", false, {{0, -40}, {0, -10}}, {190, 180}},
    };
    auto* handle = f.handle(1)->get_component<game::DragWindow>();
    ASSERT_NE(handle, nullptr);
    no_snapping();
    f.editor->CustomizeControll();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The editor stays open across the cases, so the proxy is put back by hand. This has to
        // come before the handle's centre is read, or the drag would start where the previous case
        // ended.
        f.proxies[1]->anchored_position = {190.0f, 190.0f};
        handle->isLockAcnhorPosition = c.locked;
        const Vec2 start = f.handle_centre(1);
        std::vector<Vec2> points{start};
        for (Vec2 m : c.moves) {
            points.push_back(start + m);
        }
        f.drag_through(points);
        expect_vec(f.proxies[1]->anchored_position, c.end);
    }
}

TEST_F(LayoutTest, PointerMovementIsDividedByTheCanvasScaleFactor) {
    // At this screen size the canvas scale factor is 2, so a pointer offset of (40, 20) moves the
    // proxy by (20, 10).
    f.world->system<engine::UiSystem>().set_screen_size({2560.0f, 1440.0f});
    no_snapping();
    f.editor->CustomizeControll();
    const Vec2 before = f.proxies[0]->anchored_position;
    drag_handle(0, {40.0f, 20.0f});
    expect_vec(f.proxies[0]->anchored_position, before + Vec2(20.0f, 10.0f));
}

TEST_F(LayoutTest, ExitSnapsTheProxiesBackKeepsTheirSizeAndWritesNothing) {
    f.editor->CustomizeControll();
    // Snapping is left on here: the landing place does not matter, and switching it off would
    // write a key and spoil the empty store checked at the end.
    drag_handle(0, {-100.0f, 50.0f});
    f.size_slider().set_value(1.5f);
    EXPECT_EQ(f.proxies[0]->local_scale(), Vec3(1.5f));
    const auto before = prefs().entries();

    f.editor->Exit();
    EXPECT_FALSE(editing());
    EXPECT_FLOAT_EQ(f.world->time_scale(), 1.0f);
    // Exit copies the position back from the live control but leaves the scale alone, so the proxy
    // stays at 1.5 while the control is still at 1.
    expect_vec(f.proxies[0]->anchored_position, f.live[0]->anchored_position);
    expect_vec(f.live[0]->anchored_position, default_position(0));
    EXPECT_EQ(f.proxies[0]->local_scale(), Vec3(1.5f));
    EXPECT_EQ(f.live[0]->local_scale(), Vec3(1.0f));
    EXPECT_EQ(prefs().entries(), before);
    EXPECT_TRUE(prefs().entries().empty());
}

TEST_F(LayoutTest, ResetWritesEveryRecordAtOnceButANeverSavedLayoutStaysUnloaded) {
    // The editor's defaults may differ from where the controls were authored.
    f.editor->uiButtons[0].vectorPosition = {-400.0f, 300.0f, 0.0f};
    // The colours are taken before the opacity slider is touched, since the reset must keep their
    // red, green and blue and change only the alpha.
    std::vector<engine::Color> looks;
    for (int i = 0; i < kRecords; ++i) {
        looks.push_back(f.proxy_color(i));
    }
    f.editor->CustomizeControll();
    // The drag also selects record 2, so the opacity change that follows lands on that proxy.
    drag_handle(2, {-60.0f, 40.0f});
    f.opacity_slider().set_value(0.4f);
    ASSERT_FLOAT_EQ(f.proxy_color(2).a, 0.4f);
    // Scaling the live control directly shows that the reset restores the controls themselves, not
    // only the proxies.
    f.live[0]->set_local_scale(Vec3(1.7f));
    // As a layout applied earlier would have left it.
    f.live[2]->object()->get_component<engine::Image>()->color.a = 0.4f;

    f.editor->ResetData();
    EXPECT_TRUE(editing());
    EXPECT_FLOAT_EQ(f.world->time_scale(), 0.001f);
    // The reset stores all values but not this flag, and loading applies stored values only when
    // the flag is set.
    EXPECT_FALSE(prefs().has_key("IsPositionChanged"));
    EXPECT_FLOAT_EQ(f.editor->color.a, 1.0f);
    for (int i = 0; i < kRecords; ++i) {
        SCOPED_TRACE(i);
        expect_vec(f.proxies[i]->anchored_position, default_position(i));
        expect_vec(f.live[i]->anchored_position, default_position(i));
        EXPECT_EQ(f.proxies[i]->local_scale(), Vec3(1.0f));
        EXPECT_EQ(f.live[i]->local_scale(), Vec3(1.0f));
        // Each proxy keeps the look of its control, at full opacity.
        EXPECT_EQ(f.proxy_color(i), (engine::Color{looks[i].r, looks[i].g, looks[i].b, 1.0f}));
        EXPECT_FLOAT_EQ(prefs().get_float(key(i, "positionX"), -1.0f), default_position(i).x);
        EXPECT_FLOAT_EQ(prefs().get_float(key(i, "positionY"), -1.0f), default_position(i).y);
        for (const char* suffix : {"scaleX", "scaleY", "scaleZ", "Transparency"}) {
            EXPECT_FLOAT_EQ(prefs().get_float(key(i, suffix), -1.0f), 1.0f) << suffix;
        }
    }
    // The button animator of record 0 takes the colour; the images of records 2 to 7 wait for a save.
    EXPECT_EQ(f.live_color(0), f.editor->color);
    // The reset has put the editor's colour back to full opacity, yet this image keeps the 0.4
    // given to it above.
    EXPECT_FLOAT_EQ(f.live_color(2).a, 0.4f);

    f.editor->Exit();
    EXPECT_FALSE(prefs().has_key("IsPositionChanged"));
    ASSERT_TRUE(f.load());
    // The store now holds (-400, 300) for record 0, but without the flag the load ignores it. The
    // reloaded editor has its authored default again, so the control stands there.
    expect_vec(f.live[0]->anchored_position, default_position(0));
    EXPECT_NE(f.live[0]->anchored_position, Vec2(-400.0f, 300.0f));
}

TEST_F(LayoutTest, BeforeAnyHandleIsPressedTheSlidersActOnRecordZero) {
    std::vector<engine::Color> looks;
    for (int i = 0; i < kRecords; ++i) {
        looks.push_back(f.proxy_color(i));
    }
    f.editor->CustomizeControll();
    // Child 0 of a proxy is its highlight, whose colour the opacity slider must leave alone.
    const engine::Color highlight = f.proxies[0]->object()->child(0)->get_component<engine::Image>()->color;
    // A click in the middle of each track: 1.25 on the size range 0.5..2, 0.6 on the opacity range 0.2..1.
    ASSERT_TRUE(engine::ui_testing::click(f.world.engine(), "Toolbar/SizeSlider"));
    ASSERT_TRUE(engine::ui_testing::click(f.world.engine(), "Toolbar/OpacitySlider"));
    EXPECT_EQ(f.editor->index, 0);
    // Half way along each track gives 0.5 + 0.5 * 1.5 = 1.25 and 0.2 + 0.5 * 0.8 = 0.6. The
    // tolerance is wider than usual because the value comes from a click position.
    EXPECT_NEAR(f.proxies[0]->local_scale().x, 1.25f, 1e-4f);
    EXPECT_EQ(f.proxies[0]->local_scale().x, f.proxies[0]->local_scale().z);
    EXPECT_NEAR(f.editor->color.a, 0.6f, 1e-4f);
    engine::SceneObject* proxy0 = f.proxies[0]->object();
    // Starts at 1 to pass over the highlight; the other children all take the opacity.
    for (size_t c = 1; c < proxy0->child_count(); ++c) {
        EXPECT_NEAR(proxy0->child(c)->get_component<engine::Image>()->color.a, 0.6f, 1e-4f) << c;
    }
    EXPECT_EQ(proxy0->child(0)->get_component<engine::Image>()->color, highlight);
    for (int i = 1; i < kRecords; ++i) {
        EXPECT_EQ(f.proxies[i]->local_scale(), Vec3(1.0f)) << i;
        EXPECT_EQ(f.proxy_color(i), looks[i]) << i;
    }
}

TEST(LayoutReload, ASavedOpacityShowsOnTheLiveControlWhileTheProxyKeepsItsEditorColour) {
    LayoutFixture f;
    ASSERT_TRUE(f.load());
    // Read before any change, as the colour the proxy must show again after the reload.
    const engine::Color editor_colour = f.proxy_color(2);
    f.editor->CustomizeControll();
    // A plain click is enough to select the record; without it the slider would act on record 0.
    ASSERT_TRUE(engine::ui_testing::click(f.world.engine(), *f.handle(2)));
    f.opacity_slider().set_value(0.5f);
    f.editor->SaveData();
    EXPECT_FLOAT_EQ(f.live_color(2).a, 0.5f);

    ASSERT_TRUE(f.load()); // the next run
    EXPECT_FLOAT_EQ(f.live_color(2).a, 0.5f);
    // The saved opacity is applied to the live control only, so the proxy comes back in its
    // authored colour.
    EXPECT_EQ(f.proxy_color(2), editor_colour);
    f.editor->CustomizeControll();
    ASSERT_TRUE(engine::ui_testing::click(f.world.engine(), *f.handle(2)));
    EXPECT_EQ(f.editor->index, 2);
    EXPECT_FLOAT_EQ(f.opacity_slider().value(), editor_colour.a);
    // Guards the check above: if the authored alpha were 0.5 too, the slider could not show which
    // of the two it had taken.
    EXPECT_NE(f.opacity_slider().value(), 0.5f);
}

// A stored layout reaches each live control where its record's rule says, in the look of its proxy. A
// record without keys (a control added since the layout was saved) keeps the control as the scene has it,
// key by key, instead of loading it at scale 0 where it could never be seen or pressed again.
TEST(LayoutReload, LoadingAppliesEachRecordByItsRuleAndKeepsTheSceneForMissingKeys) {
    LayoutFixture f;
    // The store is filled before the scene is loaded, because loading is what applies the layout.
    engine::PreferenceStore& p = f.world->prefs();
    p.set_int("IsPositionChanged", 1);
    // Stops one short, so record 7 has no keys at all. Every other record gets its own position
    // and opacity, so values read from the wrong record would show.
    for (int i = 0; i < kRecords - 1; ++i) {
        p.set_float(key(i, "positionX"), 10.0f * i);
        p.set_float(key(i, "positionY"), 200.0f + i);
        p.set_float(key(i, "scaleX"), 1.1f);
        p.set_float(key(i, "scaleY"), 1.2f);
        p.set_float(key(i, "scaleZ"), 1.3f);
        p.set_float(key(i, "Transparency"), 0.25f + 0.05f * i);
    }
    // Record 6 lost its opacity and its y.
    p.delete_key("6Transparency");
    p.delete_key("6positionY");
    ASSERT_TRUE(f.load());
    for (int i = 0; i < kRecords - 1; ++i) {
        SCOPED_TRACE(i);
        // Record 6 keeps its stored x of 60 but takes y from the scene, which shows that each
        // missing key falls back by itself.
        const Vec2 at(10.0f * i, i == 6 ? default_position_of(f, 6).y : 200.0f + i);
        for (engine::RectTransform* r : {f.proxies[i], f.live[i]}) {
            expect_vec(r->anchored_position, at);
            EXPECT_EQ(r->local_scale(), Vec3(1.1f, 1.2f, 1.3f));
        }
        if (i == 6) {
            continue;
        }
        // The live colour is the proxy's red, green and blue multiplied by the editor's colour,
        // with the stored opacity as alpha.
        const engine::Color c = f.live_color(i);
        EXPECT_FLOAT_EQ(c.a, 0.25f + 0.05f * i);
        EXPECT_FLOAT_EQ(c.r, f.proxy_color(i).r * f.editor->color.r);
        EXPECT_FLOAT_EQ(c.g, f.proxy_color(i).g * f.editor->color.g);
    }
    // Both joystick animators are tinted.
    auto* second = f.live[1]->object()->child(0)->child(1)->get_component<platform::JoystickSpriteAnimator>();
    // Record 1 was stored with 0.25 + 0.05 * 1 = 0.3.
    EXPECT_FLOAT_EQ(second->color().a, 0.3f);
    EXPECT_EQ(f.live_color(6), (engine::Color{0.9f, 0.9f, 0.9f, 1.0f})) << "the fixture's art, untouched";
    expect_vec(f.live[7]->anchored_position, default_position_of(f, 7));
    EXPECT_EQ(f.live[7]->local_scale(), Vec3(1.0f));
    EXPECT_FLOAT_EQ(f.live_color(7).a, 1.0f);
}

// Save and Reset put the store on disk at once: a crash right after them keeps the layout.
TEST_F(LayoutTest, SaveAndResetReachTheDiskAtOnce) {
    // The process id in the name keeps test runs going on at the same time out of each other's
    // file.
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("bb_layout_" + std::to_string(::getpid()) + ".json");
    std::filesystem::remove(file);
    prefs().set_path(file.string());
    // Reads the file through a new store, so the comparison sees what was written to disk and not
    // what the running store holds in memory.
    auto on_disk = [&] {
        engine::PreferenceStore fresh(file.string());
        fresh.load();
        return fresh.entries();
    };
    f.editor->CustomizeControll();
    f.editor->ResetData();
    // Only the eight records' six values, 48 in all: a reset does not write the flag, and the save
    // below adds it.
    EXPECT_EQ(on_disk().size(), kRecords * 6u);
    drag_handle(1, {-90.0f, 60.0f});
    f.editor->SaveData();
    EXPECT_EQ(on_disk(), prefs().entries());
    EXPECT_EQ(on_disk().count("IsPositionChanged"), 1u);
    std::filesystem::remove(file);
}

// A record whose proxy is gone still keeps its live control's place in the store.
TEST_F(LayoutTest, ARecordWithoutAProxyIsStoredFromItsLiveControl) {
    // Moved away from its default, so that storing the default instead of the live place would be
    // noticed.
    f.live[3]->anchored_position = {-280.0f, 300.0f};
    f.editor->uiButtons[3].dragableButton = nullptr;
    f.editor->SaveData();
    EXPECT_FLOAT_EQ(prefs().get_float("3positionX", -1.0f), -280.0f);
    EXPECT_FLOAT_EQ(prefs().get_float("3positionY", -1.0f), 300.0f);
    EXPECT_FLOAT_EQ(prefs().get_float("3scaleX", -1.0f), 1.0f);
    EXPECT_FLOAT_EQ(prefs().get_float("3Transparency", -1.0f), 1.0f);
    // The record without a proxy still writes all six of its keys, so the store is as complete as
    // after an ordinary save.
    EXPECT_EQ(prefs().entries().size(), 1u + kRecords * 6u);
}

// While dragged, a proxy lands on the 10-unit grid, or on another control's edge or centre when one is
// within reach, with a guide line there; Shift or the setting lets it go where the pointer goes.
TEST_F(LayoutTest, DraggedHandlesSnapToTheGridAndToTheOtherControls) {
    f.editor->CustomizeControll();
    engine::RectTransform* guide_v = f.editor->guideVertical.get();
    engine::RectTransform* guide_h = f.editor->guideHorizontal.get();
    ASSERT_TRUE(guide_v && guide_h);
    // Far from every other control's edges and centres: the grid.
    f.proxies[4]->anchored_position = {-640.0f, 430.0f};
    const Vec2 start = f.handle_centre(4);
    bool guided = false;
    auto& ui = f.world->system<engine::UiSystem>();
    const int id = engine::ui_testing::kPointerId;
    // The pointer is driven by hand here because the checks fall in the middle of the drag, while
    // the button is still down.
    ui.pointer_down(id, start);
    f.world.step();
    ui.pointer_move(id, start + Vec2(13.0f, -6.0f));
    f.world.step();
    // The pointer alone would give (-627, 424); the nearest grid point is (-630, 420).
    expect_vec(f.proxies[4]->anchored_position, {-630.0f, 420.0f});
    guided = guide_v->object()->active_self() || guide_h->object()->active_self();
    EXPECT_FALSE(guided) << "a grid snap shows no guide";
    // Shift held: the pointer's own path.
    f.world->input().set_key("left shift", true);
    ui.pointer_move(id, start + Vec2(17.0f, -6.0f));
    f.world.step();
    // Counted from where the drag began, -640 + 17 = -623. The earlier snap to -630 leaves no
    // offset behind once Shift is held.
    expect_vec(f.proxies[4]->anchored_position, {-623.0f, 424.0f});
    f.world->input().set_key("left shift", false);
    ui.pointer_up(id, start + Vec2(17.0f, -6.0f));
    f.world.step();

    // Above the stomp button: the pick-up's centre within reach of the stomp's centre lands on it (the
    // nearest of the edges and centres wins), and the guide shows there.
    const engine::UiRect stomp = f.proxies[2]->canvas_rect();
    // Starting at x = -320, the move of -14 below leads to -334. The grid alone would take that to
    // -330, so landing on the stomp's centre shows that the other control wins over the grid.
    f.proxies[4]->anchored_position = {-335.0f + 15.0f, 400.0f};
    // Kept only for the failure message, to tell where the drag set out from.
    const engine::UiRect before = f.proxies[4]->canvas_rect();
    const Vec2 from = f.handle_centre(4);
    ui.pointer_down(id, from);
    f.world.step();
    ui.pointer_move(id, from + Vec2(-14.0f, 0.0f));
    f.world.step();
    const engine::UiRect after = f.proxies[4]->canvas_rect();
    EXPECT_NEAR(after.center().x, stomp.center().x, 1e-3f) << "from " << before.center().x;
    EXPECT_TRUE(guide_v->object()->active_self());
    // The guide must stand on the line that was snapped to, not merely be visible.
    EXPECT_NEAR(guide_v->canvas_rect().center().x, stomp.center().x, 1e-3f);
    ui.pointer_up(id, from + Vec2(-14.0f, 0.0f));
    f.world.step();
    EXPECT_FALSE(guide_v->object()->active_self()) << "the guide goes with the drag";

    // The toolbar's toggle turns snapping off for good, and says so.
    ASSERT_TRUE(engine::ui_testing::click(f.world.engine(), "Toolbar/Snap"));
    // The fallback of 1 means a click that stored nothing would fail here.
    EXPECT_EQ(prefs().get_int("ControlLayoutSnap", 1), 0);
    EXPECT_EQ(f.editor->snapLabel->text, "SNAP: OFF");
    f.proxies[4]->anchored_position = {-640.0f, 430.0f};
    drag_handle(4, {13.0f, -6.0f});
    // The same offset that snapped to (-630, 420) above now ends exactly where the pointer leads.
    expect_vec(f.proxies[4]->anchored_position, {-627.0f, 424.0f});
}

TEST_F(LayoutTest, AHandleWithAnIndexOutsideTheRecordsIsRefusedWithoutHarm) {
    f.editor->CustomizeControll();
    // Only the handle's number is changed; the editor still has its eight records, so 42 points
    // past the end.
    f.handle(4)->get_component<game::DragWindow>()->index = 42;
    ASSERT_TRUE(engine::ui_testing::click(f.world.engine(), *f.handle(4)));
    EXPECT_TRUE(f.world.logged_containing("42 is not a record"));
    f.size_slider().set_value(1.8f);
    f.opacity_slider().set_value(0.3f);
    // Record 0 is part of this check: after a refused press the size slider must not fall back to
    // the record selected at the start.
    for (int i = 0; i < kRecords; ++i) {
        EXPECT_EQ(f.proxies[i]->local_scale(), Vec3(1.0f)) << i;
    }
}

} // namespace

namespace {

// The level may also refer to the editor as a template: the file must load on its own.
TEST(LayoutTemplate, LoadsOnItsOwnWithEveryProxyAndSliderBound) {
    testing_support::TestWorld world;
    auto& files = world->system<engine::SceneFiles>();
    // Templates are looked up below this folder, so it has to be set before find_template is
    // called.
    files.set_asset_root(BB_ASSETS_DIR);
    std::string error;
    engine::SceneObject* root = files.find_template("ControlLayoutEditor", error);
    ASSERT_NE(root, nullptr) << error;
    auto* editor = root->get_component<game::UICustomization>();
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(editor->uiButtons.size(), static_cast<size_t>(kRecords));
    for (int i = 0; i < kRecords; ++i) {
        SCOPED_TRACE(i);
        engine::SceneObject* proxy = editor->uiButtons[i].dragableButton->object();
        // The editor relies on child order: the highlight is child 0 and the drag handle child 1.
        ASSERT_GE(proxy->child_count(), 2u);
        EXPECT_FALSE(proxy->child(0)->active_self()); // the highlight
        auto* handle = proxy->child(1)->get_component<game::DragWindow>();
        ASSERT_NE(handle, nullptr);
        // The handle reports this number when pressed, so it must equal the record's place in the
        // list or the press would select another control.
        EXPECT_EQ(handle->index, i);
        // Opacity is painted on every child after the highlight, so each of them needs an image.
        for (size_t c = 1; c < proxy->child_count(); ++c) {
            EXPECT_NE(proxy->child(c)->get_component<engine::Image>(), nullptr) << c;
        }
        // The recorded default must match where the proxy is authored, or a reset would move
        // controls the player never touched.
        const Vec2 authored = editor->uiButtons[i].dragableButton->anchored_position;
        EXPECT_EQ(Vec2(editor->uiButtons[i].vectorPosition.x, editor->uiButtons[i].vectorPosition.y),
                  authored);
    }
    // Slider handlers are bound by method name as text, so the spelling in the template has to
    // match exactly, odd as it is. Renaming a method means changing the template as well.
    EXPECT_EQ(editor->buttonSize->value_changed_handler.method, "ButtonSize");
    EXPECT_EQ(editor->transparency->value_changed_handler.method, "ButtonTranparency");
    // The editor's canvas starts hidden, so loading the template does not by itself open the
    // editor.
    EXPECT_FALSE(editor->drageableUICanvas->active_self());
}

} // namespace
