// Desktop app services. SDL_OpenURL hands the address to the desktop's opener as one argument,
// never through a shell.
#include "engine/sdl/app_services.h"

#include "engine/core/log.h"
#include "engine/sdl/window.h"

#include <SDL.h>

#include <algorithm>

namespace engine::sdl {

bool is_openable_url(const std::string& url) {
    auto starts = [&](const char* p) { return url.rfind(p, 0) == 0; };
    if (!(starts("https://") || starts("http://")) || url.size() > 2048) {
        return false;
    }
    return std::none_of(url.begin(), url.end(), [](char c) {
        auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7f || c == ' ';
    });
}

void SdlAppServices::open_url(const std::string& url) {
    if (!is_openable_url(url)) {
        log_warning("app: refused to open '" + url + "': only http and https addresses are opened");
        return;
    }
    if (SDL_OpenURL(url.c_str()) != 0) {
        log_warning("app: cannot open " + url + ": " + SDL_GetError());
    }
}

void SdlAppServices::quit() {
    if (window_) {
        window_->request_quit();
    }
}

void SdlAppServices::set_screen_sleep_timeout(int seconds) {
    // A desktop has no per-app time-out, only on or off: "never sleep" keeps the screen awake.
    if (seconds < 0) {
        SDL_DisableScreenSaver();
    } else {
        SDL_EnableScreenSaver();
    }
}

void SdlAppServices::apply_display(const DisplayOptions& options) {
    AppServices::apply_display(options);
    if (!window_) {
        return;
    }
    if (window_->fullscreen() != options.fullscreen) {
        window_->set_fullscreen(options.fullscreen);
    }
    window_->set_vsync(options.vsync);
    window_->set_frame_cap(options.frame_cap);
    display_.fullscreen = window_->fullscreen();
}

DisplayOptions SdlAppServices::display() const {
    DisplayOptions d = display_;
    if (window_) {
        d.fullscreen = window_->fullscreen();
        d.vsync = window_->vsync();
        d.frame_cap = window_->frame_cap();
    }
    return d;
}

} // namespace engine::sdl
