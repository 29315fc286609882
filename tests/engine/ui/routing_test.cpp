// Pointer routing: topmost hits, canvas order, drags and their deltas, several pointers, real input.
#include "fixture.h"

#include "engine/ui/ui_testing.h"

using engine::Vec2;
namespace pe = engine::pointer_events;

namespace ui_tests {
namespace {

// Sends pointers at panels and compares the ordered event names each Probe recorded. Some tests
// call pointer_down, pointer_move and pointer_up directly, with y counted from the bottom, and see
// the result at once. Others write to the engine's Input, with y counted from the top, and need a
// world.step() before anything is routed. The events mask decides what a probe takes, and a
// dragged panel moves with its pointer, so later positions in a test depend on earlier drags.
Probe* probe_on(engine::SceneObject* obj, unsigned events = pe::kAll) {
    auto* p = obj->add_component<Probe>();
    p->events = events;
    return p;
}

using Seen = std::vector<std::string>;

TEST_F(UiWorld, TopmostHitTakesThePointer) {
    // Back to front: parent, its child, a later sibling over both; a second canvas above everything
    // only where its panel is.
    auto* parent = panel("Parent", nullptr, {0, 0}, {400, 400});
    auto* child = panel("Child", parent, {0, 0}, {200, 200});
    auto* later = panel("Later", nullptr, {100, 100}, {50, 50});
    // As the last sibling over the whole parent it would win every hit inside it, so the cases
    // below also prove that inactive objects are passed over.
    auto* hidden = panel("Hidden", nullptr, {0, 0}, {400, 400});
    hidden->set_active(false);
    auto* overlay_obj = world.object("Overlay");
    overlay_obj->add_component<engine::Canvas>()->sort_order = 5;
    auto* overlay = panel("Popup", overlay_obj, {300, 300}, {50, 50});
    canvas->sort_order = 1;

    struct Case {
        Vec2 at;
        engine::SceneObject* want;
    };
    // At (120, 120) parent, child and later all overlap and the last one wins. At (320, 320) only
    // parent and the popup overlap, and the popup's canvas has the higher order. At (500, 500)
    // neither canvas has a panel, so the hit is null.
    for (const Case& c : {Case{{300, 100}, parent}, Case{{50, 50}, child}, Case{{120, 120}, later},
                          Case{{320, 320}, overlay}, Case{{500, 500}, nullptr}}) {
        EXPECT_EQ(ui().hit_test(c.at), c.want) << c.at.x << "," << c.at.y;
    }
    EXPECT_EQ(ui().root_canvases(),
              (std::vector<engine::Canvas*>{canvas, overlay_obj->get_component<engine::Canvas>()}))
        << "sort order 1 before 5";
    // Sort order beats hierarchy order: the earlier canvas comes on top once its order is higher.
    canvas->sort_order = 9;
    EXPECT_EQ(ui().hit_test({320, 320}), parent);
    canvas->sort_order = 1;

    // Both probes take every event, so the parent's empty list shows that an event taken by the
    // hit does not travel on upwards.
    auto* parent_probe = probe_on(parent);
    auto* later_probe = probe_on(later);
    click_at({120, 120});
    EXPECT_EQ(later_probe->seen, (Seen{"down", "up", "click"}));
    EXPECT_TRUE(parent_probe->seen.empty());
}

TEST_F(UiWorld, EventsTheHitDoesNotTakeGoToTheNearestParentThatDoes) {
    auto* outer = panel("Outer", nullptr, {0, 0}, {400, 400});
    auto* inner = panel("Inner", outer, {0, 0}, {100, 100});
    // The two masks share no event, so each recorded name shows which panel was picked for it: the
    // press lands on inner, and the drag passes it by for outer.
    auto* outer_probe = probe_on(outer, pe::kDrag | pe::kClick);
    auto* inner_probe = probe_on(inner, pe::kDown | pe::kUp);

    // 40 pixels in two moves is 20 a move. The first already starts the drag, so there is one
    // begin and a drag for each move.
    engine::ui_testing::drag(world.engine(), {50, 50}, {90, 50}, 2, [&] { world.step(); });
    EXPECT_EQ(inner_probe->seen, (Seen{"down", "up"}));
    // A press that turned into a drag is no click, although the panel takes clicks too.
    EXPECT_EQ(outer_probe->seen, (Seen{"begin", "drag", "drag", "end"}));
}

// The motion is in screen pixels and is spread over the given number of frames. The scale is the
// canvas scale factor that the rectangle's movement is divided by.
struct DragCase {
    float scale;
    int frames;
    Vec2 motion;
};

// GoogleTest finds this by argument lookup and uses it to describe the parameter in failure
// messages.
void PrintTo(const DragCase& c, std::ostream* os) {
    *os << "scale " << c.scale << ", " << c.frames << " frames, by " << c.motion.x << "," << c.motion.y;
}

class DragMove : public UiWorld, public ::testing::WithParamInterface<DragCase> {};

// Anchored positions are in canvas units, so a screen motion of (40, 20) at scale 2 moves the
// rectangle by (20, 10), and (12, -40) at scale 0.5 moves it by (24, -80). Without the division
// the rectangle would lag behind or outrun the pointer.
TEST_P(DragMove, RectangleMovesByPointerMotionOverScaleFactor) {
    const DragCase& c = GetParam();
    canvas->set_scale_factor(c.scale);
    auto* handle = panel("Handle", nullptr, {50, 50}, {50, 50});
    auto* probe = probe_on(handle);
    auto* rt = handle->get_component<engine::RectTransform>();
    Vec2 start = rt->anchored_position;

    // Must succeed before the event list is indexed below, since a refused drag could leave it
    // empty.
    ASSERT_TRUE(
        engine::ui_testing::drag_by(world.engine(), *handle, c.motion, c.frames, [&] { world.step(); }));
    Vec2 moved = rt->anchored_position - start;
    EXPECT_NEAR(moved.x, c.motion.x / c.scale, 1e-3f);
    EXPECT_NEAR(moved.y, c.motion.y / c.scale, 1e-3f);
    EXPECT_EQ(probe->seen.front(), "down");
    EXPECT_EQ(probe->seen[1], "begin");
    EXPECT_EQ(probe->seen.back(), "up") << "a drag is no click";
}

// The one-frame case has the whole motion in a single move, so that move must both begin the drag
// and carry it. The last case advances only 2 pixels a frame.
INSTANTIATE_TEST_SUITE_P(Cases, DragMove,
                         ::testing::Values(DragCase{2.0f, 4, {40, 20}}, DragCase{1.0f, 1, {-30, 15}},
                                           DragCase{0.5f, 10, {12, -40}},
                                           // Under the threshold at first: the first drag carries it all.
                                           DragCase{1.0f, 8, {16, 0}}));

TEST_F(UiWorld, SmallMovesStayAClickAndStartNoDrag) {
    auto* obj = panel("P", nullptr, {0, 0}, {100, 100});
    auto* probe = probe_on(obj);
    ui().pointer_down(1, {50, 50});
    // A move of (5, 3) is about 5.8 pixels, which is still under the drag threshold, so the
    // release counts as a click.
    ui().pointer_move(1, {55, 53});
    ui().pointer_up(1, {55, 53});
    EXPECT_EQ(probe->seen, (Seen{"down", "up", "click"}));
}

TEST_F(UiWorld, TwoPointersDragTwoRectanglesAtOnce) {
    auto* left = panel("Left", nullptr, {0, 0}, {100, 100});
    auto* right = panel("Right", nullptr, {400, 0}, {100, 100});
    auto* lp = probe_on(left);
    auto* rp = probe_on(right);
    auto& ui_sys = ui();
    ui_sys.pointer_down(1, {50, 50});
    ui_sys.pointer_down(2, {450, 50});
    // The moves alternate between pointers to show that each keeps its own drag state. After five
    // rounds pointer 1 has gone 50 to the right and pointer 2 has gone 100 up, which are the final
    // offsets checked below.
    for (int i = 1; i <= 5; ++i) {
        world.step();
        ui_sys.pointer_move(1, {50.0f + 10.0f * i, 50});
        ui_sys.pointer_move(2, {450, 50.0f + 20.0f * i});
    }
    EXPECT_TRUE(ui_sys.pointer_on_ui(1));
    ui_sys.pointer_up(2, {450, 150});
    EXPECT_EQ(rp->seen.back(), "up");
    EXPECT_EQ(lp->seen.back(), "drag") << "pointer 1 is still down";
    ui_sys.pointer_up(1, {100, 50});

    EXPECT_EQ(left->get_component<engine::RectTransform>()->anchored_position, Vec2(50, 0));
    EXPECT_EQ(right->get_component<engine::RectTransform>()->anchored_position, Vec2(400, 100));
    // The probe also records the pointer id of its events, so a single event routed to the wrong
    // panel would show here.
    for (int id : lp->ids) {
        EXPECT_EQ(id, 1);
    }
    for (int id : rp->ids) {
        EXPECT_EQ(id, 2);
    }
}

TEST_F(UiWorld, InputPointersAreRoutedFromTopLeftScreenPixels) {
    auto* obj = panel("P", nullptr, {0, 0}, {100, 100}); // bottom-left corner of an 800 x 600 screen
    auto* probe = probe_on(obj);
    struct Frame {
        Vec2 top_left;
        bool down;
        bool present;
    };
    // Flipped on a 600 high screen, y 550 is 50 and y 500 is 100. The first two frames thus drag
    // the panel up by 50, and the fourth presses at (60, 100), inside the panel's new place.
    std::vector<Frame> script = {{{50, 550}, true, true},
                                 {{50, 500}, true, true},
                                 {{50, 500}, false, true},
                                 {{60, 500}, true, true},
                                 {{0, 0}, false, false}};
    size_t frame = 0;
    world->set_input_source([&](engine::Input& in, float) {
        // Each step consumes one entry, and the index stops at the last, so extra steps would
        // repeat the final frame instead of reading past the end.
        const Frame& f = script[std::min(frame++, script.size() - 1)];
        if (f.present) {
            in.set_pointer(0, f.top_left, f.down);
        } else {
            in.remove_pointer(0);
        }
    });
    world.step(3);
    EXPECT_EQ(probe->seen, (Seen{"down", "begin", "drag", "end", "up"}))
        << "the panel followed the pointer; a drag is no click";
    EXPECT_EQ(obj->get_component<engine::RectTransform>()->anchored_position, Vec2(0, 50));
    probe->seen.clear();
    // A touch that vanishes while down is released where it was last seen.
    world.step(2);
    EXPECT_EQ(probe->seen, (Seen{"down", "up", "click"}));
}

TEST_F(UiWorld, PressesShorterThanAFrameStillCount) {
    // Each frame's input as a backend writes it: several transitions of one pointer between two reads.
    auto* left = probe_on(panel("Left", nullptr, {0, 0}, {100, 100}));
    auto* right = probe_on(panel("Right", nullptr, {200, 0}, {100, 100}));
    // The writes are applied in order within one step. At y 550 from the top, x 50 is over Left
    // and x 250 over Right.
    struct Case {
        const char* what;
        std::vector<engine::Input::Pointer> writes;
        Seen left;
        Seen right;
    };
    const Case cases[] = {
        {"a tap inside one frame is a click",
         {{0, {50, 550}, true}, {0, {50, 550}, false}},
         {"down", "up", "click"},
         {}},
        {"two taps inside one frame are two clicks",
         {{0, {50, 550}, true}, {0, {50, 550}, false}, {0, {250, 550}, true}, {0, {250, 550}, false}},
         {"down", "up", "click"},
         {"down", "up", "click"}},
        {"a press let go elsewhere in the same frame is a drag, no click",
         {{0, {50, 550}, true}, {0, {250, 550}, false}},
         {"down", "begin", "drag", "end", "up"},
         {}},
        {"a touch that comes and goes in one frame",
         {{3, {250, 550}, true}, {3, {250, 550}, false}},
         {},
         {"down", "up", "click"}},
    };
    // A case starts with empty logs but inherits the panels' positions. The third case drags Left
    // 200 pixels across, underneath Right, and the fourth still reaches Right because the later
    // sibling is on top. A new case that presses Left at x 50 has to come before that drag.
    for (const Case& c : cases) {
        left->seen.clear();
        right->seen.clear();
        world->set_input_source([&](engine::Input& in, float) {
            for (const auto& w : c.writes) {
                in.set_pointer(w.id, w.position, w.down);
            }
        });
        world.step();
        // Dropping the source keeps the writes from being repeated. The second step gives any late
        // or doubled event a chance to show before the logs are compared.
        world->set_input_source({});
        world.step();
        EXPECT_EQ(left->seen, c.left) << c.what;
        EXPECT_EQ(right->seen, c.right) << c.what;
    }
}

TEST_F(UiWorld, APressTheFilterTakesInsideOneFrameNeverReachesTheUi) {
    auto* probe = probe_on(panel("P", nullptr, {0, 0}, {100, 100}));
    int offered = 0;
    // Returns true for every press it is offered, since the counter is raised before the
    // comparison. The count of 1 shows that the release is not offered as well.
    ui().set_press_filter([&](Vec2) { return ++offered > 0; });
    world->set_input_source([&](engine::Input& in, float) {
        in.set_pointer(0, {50, 550}, true);
        in.set_pointer(0, {50, 550}, false);
    });
    world.step();
    world->set_input_source({});
    world.step();
    EXPECT_EQ(offered, 1) << "the covering ad sees the short press";
    EXPECT_TRUE(probe->seen.empty());
    ui().set_press_filter({});
}

TEST_F(UiWorld, LosingFocusLetsGoOfInputPointersWithoutAClick) {
    auto* probe = probe_on(panel("P", nullptr, {0, 0}, {100, 100}));
    // Written straight into the input with no source installed, so the press stays held until
    // something changes it.
    world->input().set_pointer(0, {50, 550}, true);
    world.step();
    world->set_focus(false);
    // The pointer never moved, so an ordinary release would have been a click. Here the handler
    // gets its up, to end the press, but no click.
    world.step();
    EXPECT_EQ(probe->seen, (Seen{"down", "up"}));
    EXPECT_FALSE(ui().pointer_on_ui(0));
}

// Only the press held when focus went is dropped: a window that stays unfocused (another window opened
// over it) still takes clicks, in separate frames and inside one, and after focus comes back.
TEST_F(UiWorld, ClicksAfterFocusWasLostStillClick) {
    // Taking only clicks keeps the downs and ups out of the log, so its length is the number of
    // clicks.
    auto* probe = probe_on(panel("P", nullptr, {0, 0}, {100, 100}), pe::kClick);
    world->set_focus(false);
    world.step();
    world->input().set_pointer(0, {50, 550}, true);
    world.step();
    world->input().set_pointer(0, {50, 550}, false);
    world.step();
    EXPECT_EQ(probe->seen, (Seen{"click"})) << "across frames";
    world->set_input_source([&](engine::Input& in, float) {
        in.set_pointer(0, {50, 550}, true);
        in.set_pointer(0, {50, 550}, false);
    });
    world.step();
    world->set_input_source({});
    EXPECT_EQ(probe->seen, (Seen{"click", "click"})) << "inside one frame";
    // Pressed while unfocused, then focus comes and goes before the release: that one is let go.
    world->input().set_pointer(0, {50, 550}, true);
    world.step();
    // Focus comes and goes without a step between, so the next step finds the window unfocused
    // just as before. The loss itself has to be remembered for the held press to be dropped.
    world->set_focus(true);
    world->set_focus(false);
    world.step();
    // The release belongs to a press that was already let go, so it must not add a third click.
    world->input().set_pointer(0, {50, 550}, false);
    world.step();
    EXPECT_EQ(probe->seen, (Seen{"click", "click"}));
}

TEST_F(UiWorld, HandlerSwitchedOffMidDragGetsNothingMore) {
    auto* obj = panel("P", nullptr, {0, 0}, {100, 100});
    auto* probe = probe_on(obj);
    ui().pointer_down(1, {50, 50});
    ui().pointer_move(1, {80, 50});
    // From here the handler gets neither the end of its drag nor the up. Switching the object on
    // again before the check shows that they are not delivered late either.
    obj->set_active(false);
    ui().pointer_move(1, {90, 50});
    ui().pointer_up(1, {90, 50});
    obj->set_active(true);
    EXPECT_EQ(probe->seen, (Seen{"down", "begin", "drag"}));
    EXPECT_FALSE(ui().pointer_on_ui(1));
}

TEST_F(UiWorld, CanvasesOfEqualSortOrderGoByHierarchyAtAnyDepth) {
    auto* holder = world.object("Holder");
    auto* inner = world.object("Inner", holder);
    auto* deep = world.object("Deep", inner);
    auto* shallow = world.object("Shallow", holder);
    auto* last_root = world.object("LastRoot");
    // Switched on against hierarchy order, so registration order cannot pass for it.
    auto* c_last = last_root->add_component<engine::Canvas>();
    auto* c_shallow = shallow->add_component<engine::Canvas>();
    auto* c_deep = deep->add_component<engine::Canvas>();
    // With all orders equal only the hierarchy can decide. Walking it depth first meets Inner's
    // child Deep before Shallow, although Deep is one level further down.
    for (auto* c : {canvas, c_last, c_shallow, c_deep}) {
        c->sort_order = 2;
    }
    EXPECT_EQ(ui().root_canvases(), (std::vector<engine::Canvas*>{canvas, c_deep, c_shallow, c_last}));
    // Reordering siblings reorders their canvases.
    inner->set_parent(nullptr);
    // Coming back places Inner after Shallow, so Deep's canvas moves behind Shallow's although
    // neither canvas was touched.
    inner->set_parent(holder);
    EXPECT_EQ(ui().root_canvases(), (std::vector<engine::Canvas*>{canvas, c_shallow, c_deep, c_last}));
}
} // namespace
} // namespace ui_tests
