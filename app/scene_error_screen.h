// The screen a window shows when a scene fails to load during play: what failed, and a way back to the menu.
#pragma once

#include "engine/core/input.h"
#include "engine/core/ui_draw.h"

#include <string>
#include <unordered_set>

namespace app {

class SceneErrorScreen {
public:
    enum class Choice { None, BackToMenu, Quit };

    // A rectangle in screen pixels, origin top-left.
    struct Box {
        engine::Vec2 min{0.0f};
        engine::Vec2 max{0.0f};
        bool contains(engine::Vec2 p) const {
            return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y;
        }
    };

    // Shows the screen with the load's message (file, object, component and field), or replaces it.
    void show(std::string message);
    void hide();
    bool shown() const { return shown_; }
    const std::string& message() const { return message_; }

    // This frame's input: Return, Escape or the gamepad's A, or a press on "Back to the menu", goes back; a
    // press on "Quit" quits. Pointers already held when the screen came up do not count as presses.
    Choice handle(const engine::Input& input, int width, int height);
    // Appends the screen, covering everything drawn before it.
    void draw(engine::UiDrawList& list, int width, int height) const;

    static Box back_button(int width, int height);
    static Box quit_button(int width, int height);

private:
    std::string message_;
    bool shown_ = false;
    bool seen_input_ = false;
    std::unordered_set<int> held_;
};

} // namespace app
