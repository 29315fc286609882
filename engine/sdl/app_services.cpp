// Desktop app services. SDL_OpenURL hands the address to the desktop's opener as one argument,
// never through a shell.
#include "engine/sdl/app_services.h"

#include "engine/core/log.h"
#include "engine/sdl/window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>

#if defined(__linux__) && !defined(__ANDROID__)
#include <unistd.h>
#endif

namespace engine::sdl {

namespace {

// SDL hands the address to xdg-open in a detached child and reports success whether or not one
// exists, so a desktop without it would fail silently: look for it first.
bool desktop_opener_present() {
#if defined(__linux__) && !defined(__ANDROID__)
    const char* path = std::getenv("PATH");
    std::string_view dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    while (!dirs.empty()) {
        const size_t colon = dirs.find(':');
        const std::string_view dir = dirs.substr(0, colon);
        dirs = colon == std::string_view::npos ? std::string_view{} : dirs.substr(colon + 1);
        const std::string candidate = std::string(dir.empty() ? "." : dir) + "/xdg-open";
        if (::access(candidate.c_str(), X_OK) == 0) {
            return true;
        }
    }
    return false;
#else
    return true;
#endif
}

} // namespace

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

bool SdlAppServices::open_url(const std::string& url) {
    if (!is_openable_url(url)) {
        log_warning("app: refused to open '" + url + "': only http and https addresses are opened");
        return false;
    }
    if (!desktop_opener_present()) {
        log_warning("app: cannot open " + url + ": no xdg-open on this desktop to start a browser");
        return false;
    }
    if (SDL_OpenURL(url.c_str()) != 0) {
        log_warning("app: cannot open " + url + ": " + SDL_GetError());
        return false;
    }
    return true;
}

void SdlAppServices::set_clipboard_text(const std::string& text) {
    if (SDL_SetClipboardText(text.c_str()) != 0) {
        log_warning(std::string("app: cannot copy to the clipboard: ") + SDL_GetError());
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
