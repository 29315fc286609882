// The desktop's answers to the game's host requests: web addresses through the system browser,
// quitting through the window, screen sleep through SDL's screensaver switch.
#pragma once

#include "engine/core/services.h"

#include <string>

namespace engine::sdl {

class Window;

// Only http and https addresses without control characters are opened; anything else is refused and
// logged, so data from a scene can never become some other kind of command.
bool is_openable_url(const std::string& url);

class SdlAppServices : public AppServices {
public:
    SdlAppServices(Window* window, std::string app_id) : window_(window), app_id_(std::move(app_id)) {}

    bool open_url(const std::string& url) override;
    void set_clipboard_text(const std::string& text) override;
    void quit() override;
    std::string application_id() const override { return app_id_; }
    void set_screen_sleep_timeout(int seconds) override;
    void apply_display(const DisplayOptions& options) override;
    DisplayOptions display() const override;

private:
    Window* window_ = nullptr;
    std::string app_id_;
};

} // namespace engine::sdl
