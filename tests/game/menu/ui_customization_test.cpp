// The control layout editor on its template: states, sliders, drags, saving, resetting and reloading.
#include "layout_fixture.h"

#include "game/menu/drag_window.h"
#include "platform/touch/sprite_animator.h"

#include "engine/scene_io/scene_io.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/ui_testing.h"

#include <gtest/gtest.h>

#include <string>

using engine::Vec2;
using engine::Vec3;
using layout_tests::kRecords;
using layout_tests::LayoutFixture;

namespace {

const char* const kSuffixes[] = {"positionX", "positionY", "scaleX", "scaleY", "scaleZ", "Transparency"};

std::string key(int record, const char* suffix) {
    return std::to_string(record) + suffix;
}

void expect_vec(Vec2 got, Vec2 want) {
    EXPECT_FLOAT_EQ(got.x, want.x);
    EXPECT_FLOAT_EQ(got.y, want.y);
}

class LayoutTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(f.load()); }

    engine::PreferenceStore& prefs() { return f.world->prefs(); }
    Vec2 default_position(int i) const {
        const auto& v = f.editor->uiButtons[static_cast<size_t>(i)].vectorPosition;
        return {v.x, v.y};
    }
    bool editing() const {
        return f.editor->drageableUICanvas->active_self() && !f.editor->playerControllCanvas->active_self();
    }
    void drag_handle(int record, Vec2 offset) {
        ASSERT_TRUE(engine::ui_testing::drag_by(f.world.engine(), *f.handle(record), offset, 4,
                                                [&] { f.world.step(); }));
    }

    LayoutFixture f;
};

TEST_F(LayoutTest, FirstRunLoadsNothingAndTheFirstSaveWritesEveryKeyOfEveryRecord) {
    EXPECT_FALSE(prefs().has_key("IsPositionChanged"));
    EXPECT_TRUE(prefs().entries().empty());
    for (int i = 0; i < kRecords; ++i) {
        expect_vec(f.live[i]->anchored_position, default_position(i));
        EXPECT_EQ(f.live[i]->local_scale(), Vec3(1.0f));
    }
    EXPECT_FALSE(editing());

    f.editor->CustomizeControll();
    EXPECT_TRUE(editing());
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
        EXPECT_FLOAT_EQ(prefs().get_float(key(i, "positionX"), -1.0f), default_position(i).x);
        EXPECT_FLOAT_EQ(prefs().get_float(key(i, "positionY"), -1.0f), default_position(i).y);
        EXPECT_FLOAT_EQ(prefs().get_float(key(i, "scaleZ"), -1.0f), 1.0f);
        EXPECT_FLOAT_EQ(prefs().get_float(key(i, "Transparency"), -1.0f), f.proxy_color(i).a);
    }
    EXPECT_EQ(prefs().entries().size(), 1u + kRecords * 6u);
}

TEST_F(LayoutTest, SavingStoresTheDraggedProxysValuesAndMovesTheLiveControl) {
    f.editor->CustomizeControll();
    // The joystick starts at (190, 190): a drag of (-90, 60) takes it to (100, 250).
    drag_handle(1, {-90.0f, 60.0f});
    expect_vec(f.proxies[1]->anchored_position, {100.0f, 250.0f});
    expect_vec(f.live[1]->anchored_position, default_position(1));

    f.editor->SaveData();
    EXPECT_FLOAT_EQ(prefs().get_float("1positionX"), 100.0f);
    EXPECT_FLOAT_EQ(prefs().get_float("1positionY"), 250.0f);
    expect_vec(f.live[1]->anchored_position, {100.0f, 250.0f});
    EXPECT_FLOAT_EQ(prefs().get_float("0positionX"), default_position(0).x);
}

TEST_F(LayoutTest, PressingAHandleSelectsItsRecordBringsItToTheFrontAndHighlightsWhileDragging) {
    f.editor->CustomizeControll();
    engine::SceneObject* proxy = f.proxies[3]->object();
    engine::SceneObject* highlight = proxy->child(0);
    EXPECT_NE(proxy->parent()->child(proxy->parent()->child_count() - 1), proxy);
    bool lit_while_dragging = false;
    ASSERT_TRUE(engine::ui_testing::drag_by(f.world.engine(), *f.handle(3), {30.0f, 0.0f}, 3, [&] {
        f.world.step();
        lit_while_dragging = lit_while_dragging || highlight->active_self();
    }));
    EXPECT_TRUE(lit_while_dragging);
    EXPECT_FALSE(highlight->active_self());
    EXPECT_EQ(proxy->parent()->child(proxy->parent()->child_count() - 1), proxy);
    EXPECT_EQ(f.editor->index, 3);
}

// The lock is switched per case on the joystick's handle; each move is an offset from where the drag starts.
TEST_F(LayoutTest, ALockedProxyNeverGoesBelow190WhileAnUnlockedOneGoesAnywhere) {
    struct Case {
        const char* what;
        bool locked;
        std::vector<Vec2> moves;
        Vec2 end;
    };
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
    f.editor->CustomizeControll();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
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
    f.world->system<engine::UiSystem>().set_screen_size({2560.0f, 1440.0f});
    f.editor->CustomizeControll();
    const Vec2 before = f.proxies[0]->anchored_position;
    drag_handle(0, {40.0f, 20.0f});
    expect_vec(f.proxies[0]->anchored_position, before + Vec2(20.0f, 10.0f));
}

TEST_F(LayoutTest, ExitSnapsTheProxiesBackKeepsTheirSizeAndWritesNothing) {
    f.editor->CustomizeControll();
    drag_handle(0, {-100.0f, 50.0f});
    f.size_slider().set_value(1.5f);
    EXPECT_EQ(f.proxies[0]->local_scale(), Vec3(1.5f));
    const auto before = prefs().entries();

    f.editor->Exit();
    EXPECT_FALSE(editing());
    EXPECT_FLOAT_EQ(f.world->time_scale(), 1.0f);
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
    f.editor->CustomizeControll();
    drag_handle(2, {-60.0f, 40.0f});
    f.opacity_slider().set_value(0.4f);
    ASSERT_FLOAT_EQ(f.proxy_color(2).a, 0.4f);
    f.live[0]->set_local_scale(Vec3(1.7f));
    // As a layout applied earlier would have left it.
    f.live[2]->object()->get_component<engine::Image>()->color.a = 0.4f;

    f.editor->ResetData();
    EXPECT_TRUE(editing());
    EXPECT_FLOAT_EQ(f.world->time_scale(), 0.001f);
    EXPECT_FALSE(prefs().has_key("IsPositionChanged"));
    EXPECT_FLOAT_EQ(f.editor->color.a, 1.0f);
    for (int i = 0; i < kRecords; ++i) {
        SCOPED_TRACE(i);
        expect_vec(f.proxies[i]->anchored_position, default_position(i));
        expect_vec(f.live[i]->anchored_position, default_position(i));
        EXPECT_EQ(f.proxies[i]->local_scale(), Vec3(1.0f));
        EXPECT_EQ(f.live[i]->local_scale(), Vec3(1.0f));
        EXPECT_EQ(f.proxy_color(i), f.editor->color);
        EXPECT_FLOAT_EQ(prefs().get_float(key(i, "positionX"), -1.0f), default_position(i).x);
        EXPECT_FLOAT_EQ(prefs().get_float(key(i, "positionY"), -1.0f), default_position(i).y);
        for (const char* suffix : {"scaleX", "scaleY", "scaleZ", "Transparency"}) {
            EXPECT_FLOAT_EQ(prefs().get_float(key(i, suffix), -1.0f), 1.0f) << suffix;
        }
    }
    // The button animator of record 0 takes the colour; the images of records 2 to 7 wait for a save.
    EXPECT_EQ(f.live_color(0), f.editor->color);
    EXPECT_FLOAT_EQ(f.live_color(2).a, 0.4f);

    f.editor->Exit();
    EXPECT_FALSE(prefs().has_key("IsPositionChanged"));
    ASSERT_TRUE(f.load());
    expect_vec(f.live[0]->anchored_position, default_position(0));
    EXPECT_NE(f.live[0]->anchored_position, Vec2(-400.0f, 300.0f));
}

TEST_F(LayoutTest, BeforeAnyHandleIsPressedTheSlidersActOnRecordZero) {
    f.editor->CustomizeControll();
    const engine::Color highlight = f.proxies[0]->object()->child(0)->get_component<engine::Image>()->color;
    // A click in the middle of each track: 1.25 on the size range 0.5..2, 0.6 on the opacity range 0.2..1.
    ASSERT_TRUE(engine::ui_testing::click(f.world.engine(), "Toolbar/SizeSlider"));
    ASSERT_TRUE(engine::ui_testing::click(f.world.engine(), "Toolbar/OpacitySlider"));
    EXPECT_EQ(f.editor->index, 0);
    EXPECT_NEAR(f.proxies[0]->local_scale().x, 1.25f, 1e-4f);
    EXPECT_EQ(f.proxies[0]->local_scale().x, f.proxies[0]->local_scale().z);
    EXPECT_NEAR(f.editor->color.a, 0.6f, 1e-4f);
    engine::SceneObject* proxy0 = f.proxies[0]->object();
    for (size_t c = 1; c < proxy0->child_count(); ++c) {
        EXPECT_NEAR(proxy0->child(c)->get_component<engine::Image>()->color.a, 0.6f, 1e-4f) << c;
    }
    EXPECT_EQ(proxy0->child(0)->get_component<engine::Image>()->color, highlight);
    for (int i = 1; i < kRecords; ++i) {
        EXPECT_EQ(f.proxies[i]->local_scale(), Vec3(1.0f)) << i;
        EXPECT_FLOAT_EQ(f.proxy_color(i).a, 1.0f) << i;
    }
}

TEST(LayoutReload, ASavedOpacityShowsOnTheLiveControlWhileTheProxyKeepsItsEditorColour) {
    LayoutFixture f;
    ASSERT_TRUE(f.load());
    const engine::Color editor_colour = f.proxy_color(2);
    f.editor->CustomizeControll();
    ASSERT_TRUE(engine::ui_testing::click(f.world.engine(), *f.handle(2)));
    f.opacity_slider().set_value(0.5f);
    f.editor->SaveData();
    EXPECT_FLOAT_EQ(f.live_color(2).a, 0.5f);

    ASSERT_TRUE(f.load()); // the next run
    EXPECT_FLOAT_EQ(f.live_color(2).a, 0.5f);
    EXPECT_EQ(f.proxy_color(2), editor_colour);
    f.editor->CustomizeControll();
    ASSERT_TRUE(engine::ui_testing::click(f.world.engine(), *f.handle(2)));
    EXPECT_EQ(f.editor->index, 2);
    EXPECT_FLOAT_EQ(f.opacity_slider().value(), editor_colour.a);
    EXPECT_NE(f.opacity_slider().value(), 0.5f);
}

// A stored layout reaches each live control where its record's rule says; a record without keys (the
// controls changed between runs) loads as zeros.
TEST(LayoutReload, LoadingAppliesEachRecordByItsRuleAndZerosForMissingKeys) {
    LayoutFixture f;
    engine::PreferenceStore& p = f.world->prefs();
    p.set_int("IsPositionChanged", 1);
    for (int i = 0; i < kRecords - 1; ++i) {
        p.set_float(key(i, "positionX"), 10.0f * i);
        p.set_float(key(i, "positionY"), 200.0f + i);
        p.set_float(key(i, "scaleX"), 1.1f);
        p.set_float(key(i, "scaleY"), 1.2f);
        p.set_float(key(i, "scaleZ"), 1.3f);
        p.set_float(key(i, "Transparency"), 0.25f + 0.05f * i);
    }
    ASSERT_TRUE(f.load());
    for (int i = 0; i < kRecords - 1; ++i) {
        SCOPED_TRACE(i);
        for (engine::RectTransform* r : {f.proxies[i], f.live[i]}) {
            expect_vec(r->anchored_position, {10.0f * i, 200.0f + i});
            EXPECT_EQ(r->local_scale(), Vec3(1.1f, 1.2f, 1.3f));
        }
        const engine::Color c = f.live_color(i);
        EXPECT_FLOAT_EQ(c.a, 0.25f + 0.05f * i);
        EXPECT_FLOAT_EQ(c.r, f.editor->color.r);
        EXPECT_FLOAT_EQ(f.proxy_color(i).a, 1.0f);
    }
    // Both joystick animators are tinted.
    auto* second = f.live[1]->object()->child(0)->child(1)->get_component<platform::JoystickSpriteAnimator>();
    EXPECT_FLOAT_EQ(second->color().a, 0.3f);
    expect_vec(f.live[7]->anchored_position, {0.0f, 0.0f});
    EXPECT_EQ(f.live[7]->local_scale(), Vec3(0.0f));
    EXPECT_FLOAT_EQ(f.live_color(7).a, 0.0f);
}

TEST_F(LayoutTest, AHandleWithAnIndexOutsideTheRecordsIsRefusedWithoutHarm) {
    f.editor->CustomizeControll();
    f.handle(4)->get_component<game::DragWindow>()->index = 42;
    ASSERT_TRUE(engine::ui_testing::click(f.world.engine(), *f.handle(4)));
    EXPECT_TRUE(f.world.logged_containing("42 is not a record"));
    f.size_slider().set_value(1.8f);
    f.opacity_slider().set_value(0.3f);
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
    files.set_asset_root(BB_ASSETS_DIR);
    std::string error;
    engine::SceneObject* root = files.find_template("ControlLayoutEditor", &error);
    ASSERT_NE(root, nullptr) << error;
    auto* editor = root->get_component<game::UICustomization>();
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(editor->uiButtons.size(), static_cast<size_t>(kRecords));
    for (int i = 0; i < kRecords; ++i) {
        SCOPED_TRACE(i);
        engine::SceneObject* proxy = editor->uiButtons[i].dragableButton->object();
        ASSERT_GE(proxy->child_count(), 2u);
        EXPECT_FALSE(proxy->child(0)->active_self()); // the highlight
        auto* handle = proxy->child(1)->get_component<game::DragWindow>();
        ASSERT_NE(handle, nullptr);
        EXPECT_EQ(handle->index, i);
        for (size_t c = 1; c < proxy->child_count(); ++c) {
            EXPECT_NE(proxy->child(c)->get_component<engine::Image>(), nullptr) << c;
        }
        const Vec2 authored = editor->uiButtons[i].dragableButton->anchored_position;
        EXPECT_EQ(Vec2(editor->uiButtons[i].vectorPosition.x, editor->uiButtons[i].vectorPosition.y),
                  authored);
    }
    EXPECT_EQ(editor->buttonSize->value_changed_handler.method, "ButtonSize");
    EXPECT_EQ(editor->transparency->value_changed_handler.method, "ButtonTranparency");
    EXPECT_FALSE(editor->drageableUICanvas->active_self());
}

} // namespace
