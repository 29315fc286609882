// UiSystem: canvas registry, hit tests and the per-pointer routing of presses, clicks and drags.
#include "engine/ui/ui_system.h"

#include "engine/core/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_layout.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

constexpr unsigned kDragBegin = 1u << 8;
constexpr unsigned kDragMove = 1u << 9;
constexpr unsigned kDragEnd = 1u << 10;

// The pointer_events bit a routed kind needs.
unsigned mask_of(unsigned kind) {
    return kind >= kDragBegin ? pointer_events::kDrag : kind;
}

PointerHandler* handler_of(Component* c, unsigned kind) {
    auto* h = dynamic_cast<PointerHandler*>(c);
    return h && c->is_active_and_enabled() && (h->pointer_events() & mask_of(kind)) ? h : nullptr;
}

bool takes(const SceneObject& obj, unsigned kind) {
    for (size_t i = 0; i < obj.component_count(); ++i) {
        if (handler_of(obj.component(i), kind)) {
            return true;
        }
    }
    return false;
}

// From the hit upward, the first object with an active component that takes `kind`.
SceneObject* handler_object(SceneObject* hit, unsigned kind) {
    for (SceneObject* o = hit; o; o = o->parent()) {
        if (takes(*o, kind)) {
            return o;
        }
    }
    return nullptr;
}

bool drags_immediately(const SceneObject& obj) {
    for (size_t i = 0; i < obj.component_count(); ++i) {
        if (PointerHandler* h = handler_of(obj.component(i), kDragBegin); h && h->drags_immediately()) {
            return true;
        }
    }
    return false;
}

// Sends one event to every component of `obj` that takes it; handlers may change the object's
// components or switch it off, so each is re-checked just before its call.
void deliver(SceneObject* obj, unsigned kind, const PointerEvent& e) {
    if (!obj || !obj->active_in_scene()) {
        return;
    }
    std::vector<Ref<Component>> comps;
    for (size_t i = 0; i < obj->component_count(); ++i) {
        if (handler_of(obj->component(i), kind)) {
            comps.emplace_back(obj->component(i));
        }
    }
    for (auto& ref : comps) {
        Component* c = ref.get();
        PointerHandler* h = c ? handler_of(c, kind) : nullptr;
        if (!h) {
            continue;
        }
        switch (kind) {
        case pointer_events::kDown:
            h->on_pointer_down(e);
            break;
        case pointer_events::kUp:
            h->on_pointer_up(e);
            break;
        case pointer_events::kClick:
            h->on_click(e);
            break;
        case kDragBegin:
            h->on_drag_begin(e);
            break;
        case kDragMove:
            h->on_drag(e);
            break;
        case kDragEnd:
            h->on_drag_end(e);
            break;
        default:
            break;
        }
    }
}

bool hittable(const SceneObject& obj) {
    if (auto* img = obj.get_component<Image>(); img && img->raycast_target && img->is_active_and_enabled()) {
        return true;
    }
    auto* txt = obj.get_component<Text>();
    return txt && txt->raycast_target && txt->is_active_and_enabled();
}

// True when `a` comes before `b` in the hierarchy (root order, then sibling order, a parent before its
// children); orders canvases of equal sort order without building a path per object.
bool before_in_hierarchy(const Engine& engine, const SceneObject* a, const SceneObject* b) {
    auto depth = [](const SceneObject* o) {
        int d = 0;
        for (; o->parent(); o = o->parent()) {
            ++d;
        }
        return d;
    };
    int da = depth(a);
    int db = depth(b);
    const SceneObject* const a0 = a;
    const SceneObject* const b0 = b;
    for (; da > db; --da) {
        a = a->parent();
    }
    for (; db > da; --db) {
        b = b->parent();
    }
    if (a == b) {
        // One holds the other: the holder comes first.
        return a == a0 && b != b0;
    }
    while (a->parent() != b->parent()) {
        a = a->parent();
        b = b->parent();
    }
    if (a->parent()) {
        return a->sibling_index() < b->sibling_index();
    }
    for (const auto& r : engine.roots()) {
        if (r.get() == a) {
            return true;
        }
        if (r.get() == b) {
            return false;
        }
    }
    return false;
}

} // namespace

struct UiSystem::PointerState {
    int id = 0;
    bool scripted = false;
    bool down = false;
    bool dragging = false;
    bool click_eligible = false;
    Vec2 position{0.0f};
    Vec2 press_position{0.0f};
    Vec2 last_drag_position{0.0f};
    bool pressed_on_ui = false;
    // Taken by the press filter: the UI ignores this pointer until it is released.
    bool filtered = false;
    Ref<SceneObject> up_target;
    Ref<SceneObject> click_target;
    Ref<SceneObject> drag_target;
};

UiSystem::UiSystem(Engine& engine) : engine_(engine) {}

UiSystem::~UiSystem() = default;

Vec2 ui_screen_size(const Engine* engine) {
    if (engine) {
        if (const UiSystem* ui = engine->find_system<UiSystem>()) {
            return ui->screen_size();
        }
    }
    return Vec2(1280.0f, 720.0f);
}

// [SECTION] Canvases

void UiSystem::add_canvas(Canvas* c) {
    for (const auto& r : canvases_) {
        if (r.get() == c) {
            return;
        }
    }
    canvases_.emplace_back(c);
}

void UiSystem::remove_canvas(Canvas* c) {
    canvases_.erase(std::remove_if(canvases_.begin(), canvases_.end(),
                                   [c](const Ref<Canvas>& r) { return !r || r.get() == c; }),
                    canvases_.end());
}

std::vector<Canvas*> UiSystem::root_canvases() const {
    std::vector<Canvas*> out;
    collect_root_canvases(out);
    return out;
}

void UiSystem::collect_root_canvases(std::vector<Canvas*>& out) const {
    out.clear();
    for (const auto& r : canvases_) {
        Canvas* c = r.get();
        if (c && c->is_active_and_enabled() && outermost_canvas(*c->object()) == c) {
            out.push_back(c);
        }
    }
    std::sort(out.begin(), out.end(), [this](const Canvas* a, const Canvas* b) {
        if (a->sort_order != b->sort_order) {
            return a->sort_order < b->sort_order;
        }
        // World-space canvases (floating bars, many at once) go first, in any order among themselves:
        // their order does not show, and comparing places in the hierarchy is a walk each.
        const bool a_world = a->render_mode != CanvasRenderMode::ScreenSpace;
        const bool b_world = b->render_mode != CanvasRenderMode::ScreenSpace;
        if (a_world || b_world) {
            return a_world && !b_world;
        }
        return before_in_hierarchy(engine_, a->object(), b->object());
    });
}

// [SECTION] Hits

SceneObject* UiSystem::hit_test(Vec2 position) const {
    // Drawn last is on top: the last hit of the back-to-front walk wins.
    SceneObject* top = nullptr;
    walk_ui(engine_, screen_size_, [&](SceneObject& obj, const UiFrame& frame, Canvas&) {
        if (hittable(obj) && frame.screen_rect().contains(position)) {
            top = &obj;
        }
    });
    return top;
}

bool UiSystem::pointer_on_ui(int id) const {
    for (const auto& s : pointers_) {
        if (s->id == id && ((s->down && s->pressed_on_ui) || s->filtered)) {
            return true;
        }
    }
    return false;
}

// [SECTION] Routing

UiSystem::PointerState& UiSystem::state_for(int id, bool scripted) {
    for (auto& s : pointers_) {
        if (s->id == id && s->scripted == scripted) {
            return *s;
        }
    }
    auto s = std::make_unique<PointerState>();
    s->id = id;
    s->scripted = scripted;
    pointers_.push_back(std::move(s));
    return *pointers_.back();
}

void UiSystem::press(PointerState& s, Vec2 pos) {
    s.down = true;
    s.dragging = false;
    s.click_eligible = true;
    s.position = s.press_position = s.last_drag_position = pos;
    SceneObject* hit = hit_test(pos);
    s.pressed_on_ui = hit != nullptr;
    SceneObject* down_target = handler_object(hit, pointer_events::kDown);
    s.up_target = handler_object(hit, pointer_events::kUp);
    s.click_target = handler_object(hit, pointer_events::kClick);
    s.drag_target = handler_object(hit, pointer_events::kDrag);
    PointerEvent e{s.id, pos, Vec2(0.0f), pos, hit};
    deliver(down_target, pointer_events::kDown, e);
}

void UiSystem::move(PointerState& s, Vec2 pos) {
    s.position = pos;
    if (!s.down) {
        return;
    }
    SceneObject* target = s.drag_target.get();
    if (!target || !target->active_in_scene()) {
        return;
    }
    if (!s.dragging) {
        Vec2 moved = pos - s.press_position;
        bool started = drags_immediately(*target) ? (moved.x != 0.0f || moved.y != 0.0f)
                                                  : glm::length(moved) >= drag_threshold_;
        if (!started) {
            return;
        }
        s.dragging = true;
        // Once it drags it is no click, so dragging a control around never fires it.
        s.click_eligible = false;
        deliver(target, kDragBegin, PointerEvent{s.id, pos, moved, s.press_position, hit_test(pos)});
    }
    // The first drag carries the movement since the press, so the threshold costs no distance.
    Vec2 delta = pos - s.last_drag_position;
    if (delta.x == 0.0f && delta.y == 0.0f) {
        return;
    }
    s.last_drag_position = pos;
    deliver(s.drag_target.get(), kDragMove, PointerEvent{s.id, pos, delta, s.press_position, hit_test(pos)});
}

void UiSystem::release(PointerState& s, Vec2 pos, bool allow_click) {
    if (!s.down) {
        s.position = pos;
        return;
    }
    move(s, pos);
    s.down = false;
    SceneObject* hit = hit_test(pos);
    PointerEvent e{s.id, pos, Vec2(0.0f), s.press_position, hit};
    if (s.dragging) {
        s.dragging = false;
        deliver(s.drag_target.get(), kDragEnd, e);
    }
    deliver(s.up_target.get(), pointer_events::kUp, e);
    SceneObject* clicked = s.click_target.get();
    if (allow_click && s.click_eligible && clicked &&
        handler_object(hit, pointer_events::kClick) == clicked) {
        deliver(clicked, pointer_events::kClick, e);
    }
    s.up_target.reset();
    s.click_target.reset();
    s.drag_target.reset();
    s.pressed_on_ui = false;
}

void UiSystem::on_input() {
    // States are dropped only here, outside any routing, so no handler ever holds a dead one.
    const auto& input = engine_.input().pointers();
    pointers_.erase(std::remove_if(pointers_.begin(), pointers_.end(),
                                   [&](const std::unique_ptr<PointerState>& s) {
                                       if (s->down) {
                                           return false;
                                       }
                                       if (s->scripted) {
                                           return true;
                                       }
                                       return std::none_of(
                                           input.begin(), input.end(),
                                           [&](const Input::Pointer& p) { return p.id == s->id; });
                                   }),
                    pointers_.end());

    // This frame's presses and releases in order, then where each pointer ended up: a press and its
    // release inside one frame make a click.
    // Copies, as handlers may change the input while they run; the lists are kept from frame to frame.
    std::vector<Input::Pointer> now = std::move(routed_now_);
    now.assign(input.begin(), input.end());
    std::vector<Input::Pointer> events = std::move(routed_events_);
    events.assign(engine_.input().pointer_changes().begin(), engine_.input().pointer_changes().end());
    events.insert(events.end(), now.begin(), now.end());
    for (const Input::Pointer& p : events) {
        PointerState& s = state_for(p.id, false);
        Vec2 pos = from_input_position(p.position);
        if (s.filtered) {
            s.filtered = p.down;
            continue;
        }
        if (p.down && !s.down && press_filter_ && press_filter_(p.position)) {
            s.filtered = true;
            continue;
        }
        if (p.down && !s.down) {
            press(s, pos);
        } else if (p.down) {
            move(s, pos);
        } else {
            // Losing focus lets go of what was held without clicking it; presses and releases that come
            // after are clicks again, focused or not (a scripted player, a click-through window).
            release(s, pos, !p.cancelled);
        }
    }
    // A pointer that vanished while down (a touch lifted without an up frame) is released where it was.
    std::vector<PointerState*> gone = std::move(routed_gone_);
    gone.clear();
    for (auto& s : pointers_) {
        if (!s->scripted && s->down &&
            std::none_of(now.begin(), now.end(), [&](const Input::Pointer& p) { return p.id == s->id; })) {
            gone.push_back(s.get());
        }
    }
    for (PointerState* s : gone) {
        release(*s, s->position, true);
    }
    routed_now_ = std::move(now);
    routed_events_ = std::move(events);
    routed_gone_ = std::move(gone);
    update_hover();
}

void UiSystem::update_hover() {
    const Input& in = engine_.input();
    const Input::Pointer* mouse = nullptr;
    for (const auto& p : in.pointers()) {
        if (p.id == 0) {
            mouse = &p;
        }
    }
    // No mouse, a held button, or a full-screen ad over everything: nothing hovers.
    if (!mouse || mouse->down || !engine_.focused() || engine_.clock_held()) {
        hovered_.reset();
        hover_position_ = Vec2(-1.0f);
        return;
    }
    // A walk over the UI only when the mouse moved or what it was over went away.
    if (mouse->position == hover_position_ && (!hovered_ || hovered_->active_in_scene())) {
        return;
    }
    hover_position_ = mouse->position;
    hovered_ = handler_object(hit_test(from_input_position(mouse->position)), pointer_events::kClick);
}

// [SECTION] Scripted pointers

void UiSystem::set_ui_scale(float scale) {
    ui_scale_ = std::isfinite(scale) ? std::clamp(scale, 0.5f, 2.0f) : 1.0f;
}

void UiSystem::pointer_down(int id, Vec2 position) {
    PointerState& s = state_for(id, true);
    if (s.down) {
        release(s, s.position, false);
    }
    press(s, position);
}

void UiSystem::pointer_move(int id, Vec2 position) {
    move(state_for(id, true), position);
}

void UiSystem::pointer_up(int id, Vec2 position) {
    release(state_for(id, true), position, true);
}

void UiSystem::pointer_cancel(int id) {
    PointerState& s = state_for(id, true);
    release(s, s.position, false);
}

} // namespace engine
