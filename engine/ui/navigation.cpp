// Button focus by direction: the nearest reachable button that way, weighting sideways distance.
#include "engine/ui/navigation.h"

#include "engine/ui/button.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/ui_testing.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {
namespace {

// Moves a button focus by keys and presses the focused button. When a navigation key is down,
// on_input() has collect() gather the reachable buttons afresh, so a focus that has since been
// hidden, covered or disabled is dropped before it is used. It then presses, picks a first button,
// steps in reading order or searches in a direction, in that order of precedence. Between calls
// the choice lives only in focus_; pointers into the candidate list are good for one call.
struct Candidate {
    Button* button = nullptr;
    Vec2 at{0.0f};
};

void collect(Engine& engine, SceneObject& obj, std::vector<Candidate>& out) {
    // An inactive object ends the search for its whole subtree.
    if (!obj.active_in_scene()) {
        return;
    }
    if (auto* b = obj.get_component<Button>(); b && b->is_active_and_enabled() && b->interactable) {
        Vec2 at{0.0f};
        // Only what a click would reach: a button under an open panel is not a choice.
        if (ui_testing::click_point(engine, obj, at)) {
            SceneObject* hit = engine.system<UiSystem>().hit_test(at);
            // The topmost hit may be a child, such as a label on the button, so the button counts
            // as reached when it is the hit object or one of its ancestors.
            for (SceneObject* o = hit; o; o = o->parent()) {
                if (o == &obj) {
                    out.push_back({b, at});
                    break;
                }
            }
        }
    }
    for (size_t i = 0; i < obj.child_count(); ++i) {
        collect(engine, *obj.child(i), out);
    }
}

} // namespace

Button* UiNavigation::focused() const {
    // The downcast holds because on_input() stores nothing but Button pointers in focus_.
    return static_cast<Button*>(focus_.get());
}

void UiNavigation::on_input() {
    const Input& in = engine_.input();
    // The mouse took over: the keys' choice is no longer what the player looks at.
    if (in.axis("Mouse X") != 0.0f || in.axis("Mouse Y") != 0.0f || !in.pointer_changes().empty()) {
        focus_.reset();
    }
    // Tab and Shift+Tab step through the buttons in reading order, the way the arrows move.
    const bool shift = in.key("left shift") || in.key("right shift");
    const int tab = in.key_down("tab") ? (shift ? -1 : 1) : 0;
    Vec2 dir{0.0f};
    // One direction per call, vertical first: up and left pressed together move up.
    if (in.key_down("up")) {
        dir = {0.0f, 1.0f};
    } else if (in.key_down("down")) {
        dir = {0.0f, -1.0f};
    } else if (in.key_down("left")) {
        dir = {-1.0f, 0.0f};
    } else if (in.key_down("right")) {
        dir = {1.0f, 0.0f};
    }
    const bool press = in.key_down("joystick button 0") || in.key_down("return");
    // Returning here keeps the scene walk and its hit tests to the calls in which a navigation key
    // went down.
    if (dir == Vec2(0.0f) && !press && tab == 0) {
        return;
    }
    if (enabled_when_ && !enabled_when_()) {
        focus_.reset();
        return;
    }
    std::vector<Candidate> all;
    for (const auto& root : engine_.roots()) {
        collect(engine_, *root, all);
    }
    Button* current = focused();
    // Points into the list, which must not grow or be reordered from here on.
    const Candidate* cur = nullptr;
    for (const auto& c : all) {
        if (c.button == current) {
            cur = &c;
        }
    }
    if (!cur) {
        current = nullptr;
        focus_.reset();
    }
    // A press wins over a move made in the same call and does nothing without a focus. Returning
    // straight after it means the list is not used once the button's action has run.
    if (press) {
        if (current) {
            current->press();
        }
        return;
    }
    if (all.empty()) {
        return;
    }
    // Reading order: top to bottom (UI y grows upward), then left to right.
    auto before = [](const Candidate& a, const Candidate& b) {
        // Heights within one pixel count as one row, so buttons at y 300.4 and 300 are ordered by
        // x and rounding cannot split them.
        return a.at.y > b.at.y + 1.0f || (std::fabs(a.at.y - b.at.y) <= 1.0f && a.at.x < b.at.x);
    };
    // With no focus, whichever move key was pressed, Shift+Tab included, only this first choice is
    // made.
    if (!cur) {
        // First move: the top-left button.
        const Candidate* first = &all[0];
        for (const auto& c : all) {
            if (before(c, *first)) {
                first = &c;
            }
        }
        focus_ = first->button;
        return;
    }
    if (tab != 0) {
        std::vector<const Candidate*> order;
        order.reserve(all.size());
        for (const auto& c : all) {
            order.push_back(&c);
        }
        std::stable_sort(order.begin(), order.end(),
                         [&](const Candidate* a, const Candidate* b) { return before(*a, *b); });
        const auto at = std::find(order.begin(), order.end(), cur) - order.begin();
        const auto n = static_cast<long>(order.size());
        // The remainder of a negative number is negative in C++, so n is added before the second
        // one: with 3 buttons, stepping back from 0 gives -1, then 2. Tab therefore wraps at both
        // ends.
        focus_ = order[static_cast<size_t>(((at + tab) % n + n) % n)]->button;
        return;
    }
    const Candidate* best = nullptr;
    float best_score = std::numeric_limits<float>::max();
    for (const auto& c : all) {
        if (&c == cur) {
            continue;
        }
        const Vec2 d = c.at - cur->at;
        const float along = glm::dot(d, dir);
        // Drops buttons behind the current one and those level with it to within a pixel.
        if (along <= 1.0f) {
            continue;
        }
        const float across = std::fabs(dir.x != 0.0f ? d.y : d.x);
        // Moving right, a button 100 across and 40 up scores 180 and loses to one 150 straight
        // ahead, which scores 150.
        const float score = along + 2.0f * across;
        if (score < best_score) {
            best_score = score;
            best = &c;
        }
    }
    // With nothing that way the focus stays where it is; unlike Tab, the arrows do not wrap.
    if (best) {
        focus_ = best->button;
    }
}

} // namespace engine
