// BackStack: the shown panels in the order they came up, and what Back does to the last of them.
#include "engine/ui/back_stack.h"

#include "engine/core/component.h"
#include "engine/core/scene_object.h"

#include <algorithm>

namespace engine {

// Keeps a list of panels and stamps each with a rising number when it is first seen on screen;
// Back goes to the highest stamp, or to the fallback when no panel is shown. Every lookup
// refreshes the stamps first. Adding a known panel again replaces only its close action and keeps
// its place.
void BackStack::add(const Ref<SceneObject>& panel, std::function<void()> close) {
    if (!panel) {
        return;
    }
    for (auto& e : entries_) {
        if (e.panel.get() == panel.get()) {
            e.close = std::move(close);
            return;
        }
    }
    entries_.push_back({panel, std::move(close), 0});
    refresh();
}

void BackStack::set_fallback(const Ref<Component>& owner, std::function<void()> action) {
    fallback_owner_ = owner;
    fallback_ = std::move(action);
}

void BackStack::refresh() {
    std::erase_if(entries_, [](const Entry& e) { return !e.panel; });
    for (auto& e : entries_) {
        const bool shown = e.panel->active_in_scene();
        if (!shown) {
            e.shown_at = 0;
        } else if (e.shown_at == 0) {
            // Stamps start at 1, as 0 means hidden. If A has 1 and B has 2, hiding and reshowing A
            // gives it 3, so A closes first. Panels first seen in the same refresh are ordered by
            // when they were added.
            e.shown_at = ++order_;
        }
    }
}

BackStack::Entry* BackStack::topmost() {
    refresh();
    Entry* top = nullptr;
    for (auto& e : entries_) {
        if (e.shown_at != 0 && (!top || e.shown_at > top->shown_at)) {
            top = &e;
        }
    }
    return top;
}

SceneObject* BackStack::top_panel() {
    Entry* top = topmost();
    return top ? top->panel.get() : nullptr;
}

bool BackStack::back() {
    if (Entry* top = topmost()) {
        // Copied: closing may join or drop panels.
        auto close = top->close;
        // An empty close still counts as handled, so the fallback does not run behind the panel.
        if (close) {
            close();
        }
        refresh();
        return true;
    }
    if (fallback_owner_ && fallback_) {
        auto action = fallback_;
        action();
        refresh();
        return true;
    }
    return false;
}

} // namespace engine
