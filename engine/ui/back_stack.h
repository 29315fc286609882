// Back (Escape, a phone's back button, a gamepad's B): closes the panel shown last, or does the
// screen's own Back when no panel is up.
#pragma once

#include "engine/core/engine.h"
#include "engine/core/ref.h"

#include <functional>
#include <vector>

namespace engine {

class Component;
class SceneObject;

// Reached through engine.system<BackStack>(). Panels join with one call and leave with their scene.
// "Shown last" is the order in which the panels came on screen, so a panel opened over another closes
// first whatever the hierarchy says.
class BackStack : public EngineSystem {
public:
    // Made by the engine on first use, like every system; it needs nothing from it.
    explicit BackStack(Engine& /*engine*/) {}

    // While `panel` is shown, Back runs `close` for it. An empty `close` makes the panel take Back and
    // do nothing (a choice the player has to make, such as the fail panel's).
    void add(const Ref<SceneObject>& panel, std::function<void()> close);
    // Back with no panel shown: `action`, while `owner` exists (pause the level, ask before quitting).
    void set_fallback(const Ref<Component>& owner, std::function<void()> action);

    // One Back; true when a panel or the fallback took it.
    bool back();
    // A joined panel is on screen.
    bool panel_shown() { return top_panel() != nullptr; }
    // The panel Back would close now, or nullptr.
    SceneObject* top_panel();

    void on_input() override { refresh(); }

private:
    struct Entry {
        Ref<SceneObject> panel;
        std::function<void()> close;
        // When it came on screen (0: not shown).
        uint64_t shown_at = 0;
    };

    // Drops panels that are gone and notes those that came on screen since the last look.
    void refresh();
    Entry* topmost();

    std::vector<Entry> entries_;
    uint64_t order_ = 0;
    Ref<Component> fallback_owner_;
    std::function<void()> fallback_;
};

} // namespace engine
