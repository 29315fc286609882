// Application services the game asks of its host: web addresses, quitting, identity, screen sleep.
#pragma once

#include <string>
#include <vector>

namespace engine {

// What the player chose on the display page; applied at once by the host.
struct DisplayOptions {
    bool fullscreen = false;
    bool vsync = true;
    // Frames per second when vsync is off; 0 means unlimited.
    int frame_cap = 60;
};

class AppServices {
public:
    virtual ~AppServices() = default;
    // Opens a web address; the address is data, never a command line. False when it was refused or no
    // browser could be started (logged): the caller tells the player.
    virtual bool open_url(const std::string& url) = 0;
    // Puts text on the system clipboard (an address the player copies when no browser opens).
    virtual void set_clipboard_text(const std::string& text) = 0;
    virtual void quit() = 0;
    virtual std::string application_id() const = 0;
    // -1 means the screen never sleeps.
    virtual void set_screen_sleep_timeout(int seconds) = 0;
    // Fullscreen, vsync and the frame cap; a host without a window keeps them only.
    virtual void apply_display(const DisplayOptions& options) { display_ = options; }
    // What is in effect now (the window may have changed it, F11 toggles fullscreen).
    virtual DisplayOptions display() const { return display_; }

protected:
    DisplayOptions display_;
};

// Remembers every request; used headless and by tests.
class RecordingAppServices : public AppServices {
public:
    explicit RecordingAppServices(std::string app_id = "com.basebreaker.game") : app_id_(std::move(app_id)) {}
    bool open_url(const std::string& url) override {
        opened_urls.push_back(url);
        return open_succeeds;
    }
    void set_clipboard_text(const std::string& text) override { clipboard = text; }
    void quit() override { quit_requested = true; }
    std::string application_id() const override { return app_id_; }
    void set_screen_sleep_timeout(int seconds) override { sleep_timeout = seconds; }

    std::vector<std::string> opened_urls;
    // What open_url answers: false stands for a machine without a browser.
    bool open_succeeds = true;
    std::string clipboard;
    bool quit_requested = false;
    int sleep_timeout = 0;

private:
    std::string app_id_;
};

} // namespace engine
