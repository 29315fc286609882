// Moving between on-screen buttons without a pointer: the d-pad, the arrow keys or Tab and Shift+Tab
// pick a button, the gamepad's A (or Return) presses it; moving or pressing the mouse drops the choice. For
// menus and panels, so a gamepad plays from the menu to the completion panel.
#pragma once

#include "engine/core/engine.h"

#include <functional>

namespace engine {

class Button;

class UiNavigation : public EngineSystem {
public:
    explicit UiNavigation(Engine& engine) : engine_(engine) {}

    // When navigation listens (say, only while no level is being played); always when unset.
    void set_enabled_when(std::function<bool()> when) { enabled_when_ = std::move(when); }
    void on_input() override;

    // The button the keys act on now, or nullptr.
    Button* focused() const;

private:
    Engine& engine_;
    std::function<bool()> enabled_when_;
    Ref<Component> focus_;
};

} // namespace engine
