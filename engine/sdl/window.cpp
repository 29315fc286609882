// The SDL window and its event loop.
#include "engine/sdl/window.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"

#include <SDL.h>

#include <algorithm>

namespace engine::sdl {

// Opens and closes one SDL window with its OpenGL context, and turns SDL's event queue into engine
// input, focus changes and window state. open() runs in a fixed order: video subsystem, GL
// attributes, window, context, then vsync and the screen scale, with gamepads last if asked for.
// After that, attach_input() has the engine call pump_events(), which handles window and device
// events here and passes input events on to the mapper. The mapper needs a current screen scale,
// so opening, resizing and switching fullscreen each end in update_screen_scale().
void clamp_window_size(int& width, int& height, int display_width, int display_height) {
    auto fit = [](int v, int low, int high) {
        if (high > 0) {
            // std::clamp needs low <= high. On a display 500 wide the minimum 640 drops to 500, so
            // every requested width becomes 500; on one 1920 wide a stored 100 becomes 640.
            low = std::min(low, high);
        } else {
            high = kMaxWindowSide;
        }
        return std::clamp(v, low, std::min(high, kMaxWindowSide));
    };
    width = fit(width, kMinWindowWidth, display_width);
    height = fit(height, kMinWindowHeight, display_height);
}

void set_start_hints() {
    // Read only on phones: the back button arrives as a key (the game treats it as Escape) instead of
    // closing the app, and the screen stays in landscape. Setting a hint to the value it has changes nothing.
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    SDL_SetHint(SDL_HINT_ORIENTATIONS, "LandscapeLeft LandscapeRight");
}

Window::Window() = default;

// Tears down in reverse order of creation: pads before the gamepad subsystem, the context before
// its window, the window before video. Each step checks its own member, so a window that never
// opened or only partly opened is handled too.
Window::~Window() {
    for (auto& [id, pad] : pads_) {
        SDL_GameControllerClose(static_cast<SDL_GameController*>(pad));
    }
    pads_.clear();
    if (context_) {
        SDL_GL_DeleteContext(context_);
    }
    if (window_) {
        SDL_DestroyWindow(window_);
    }
    if (gamepads_) {
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
    if (subsystems_) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

bool Window::start_video(std::string& error) {
    // SDL counts the starts of a subsystem. This flag keeps it to one start, matched by the one
    // quit in the destructor, however often open() is tried.
    if (subsystems_) {
        return true;
    }
    set_start_hints();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("window: cannot start SDL video: ") + SDL_GetError();
        return false;
    }
    subsystems_ = true;
    return true;
}

bool Window::open(const WindowOptions& o, std::string& error) {
    auto fail = [&](const std::string& why) {
        // The SDL error is read before the cleanup, whose own SDL calls could replace it. Video
        // stays started, so open() can be called again.
        error = why + ": " + SDL_GetError();
        if (context_) {
            SDL_GL_DeleteContext(context_);
            context_ = nullptr;
        }
        if (window_) {
            SDL_DestroyWindow(window_);
            window_ = nullptr;
        }
        return false;
    };
    if (window_) {
        error = "window: already open";
        return false;
    }
    if (!start_video(error)) {
        return false;
    }
    // GL attributes are global to SDL and apply to windows created afterwards, so they are cleared
    // of earlier values and set before SDL_CreateWindow.
    SDL_GL_ResetAttributes();
    const bool gles = o.gles || BB_GLES;
    if (gles) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    } else {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    }
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // The renderer draws into its own targets; the window's buffer only receives the finished frame.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    flags |= o.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    if (o.fullscreen) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    // A stored size may be from another display, or damaged: it must never stop the game from opening.
    SDL_Rect usable{0, 0, 0, 0};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) {
        // A zero size tells clamp_window_size that the display is unknown, which leaves
        // kMaxWindowSide as the only upper limit.
        usable = SDL_Rect{0, 0, 0, 0};
    }
    int width = o.width;
    int height = o.height;
    if (o.hidden) {
        // Nobody reads a hidden window's HUD: tests and benchmarks draw into windows of any size.
        width = std::max(1, width);
        height = std::max(1, height);
    } else {
        clamp_window_size(width, height, usable.w, usable.h);
    }
    window_ = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                               flags);
    if (!window_) {
        return fail("window: cannot open a window");
    }
    if (!o.hidden) {
        // The minimum follows the clamped size downwards: a window opened 500 wide on a small
        // display gets a minimum of 500, not 640.
        SDL_SetWindowMinimumSize(window_, std::min(kMinWindowWidth, width),
                                 std::min(kMinWindowHeight, height));
    }
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
        return fail(gles ? "window: no OpenGL ES 3.0 context" : "window: no OpenGL 3.3 core context");
    }
    SDL_GL_MakeCurrent(window_, context_);
    // The swap interval belongs to the current context, so this comes after SDL_GL_MakeCurrent. A
    // refused vsync is logged and does not fail the opening.
    set_vsync(o.vsync);
    fullscreen_ = o.fullscreen;
    quit_ = false;
    update_screen_scale();
    if (o.gamepads) {
        start_gamepads();
    }
    return true;
}

bool Window::start_gamepads() {
    if (gamepads_ || gamepads_refused_ || !window_) {
        // True when gamepad support already runs, false after an earlier refusal or while no
        // window is open.
        return gamepads_;
    }
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        // Asked again every frame by the game: said and tried once.
        gamepads_refused_ = true;
        log_warning(std::string("input: no gamepads: ") + SDL_GetError());
        return false;
    }
    gamepads_ = true;
    return true;
}

void Window::update_screen_scale() {
    int w = 1;
    int h = 1;
    int dw = 1;
    int dh = 1;
    size(w, h);
    drawable_size(dw, dh);
    // A window 1280 wide with a drawable 2560 wide gives a scale of 2. size() reports 0 without a
    // window, hence the divisor of at least 1.
    mapper_.set_screen(Vec2(static_cast<float>(dw) / static_cast<float>(std::max(1, w)),
                            static_cast<float>(dh) / static_cast<float>(std::max(1, h))),
                       Vec2(static_cast<float>(dw), static_cast<float>(dh)));
}

bool Window::set_vsync(bool on) {
    if (!window_) {
        vsync_ = on;
        return true;
    }
    if (!on) {
        SDL_GL_SetSwapInterval(0);
        vsync_ = false;
        return true;
    }
    // Adaptive sync where there is one, else plain vsync.
    vsync_ = SDL_GL_SetSwapInterval(-1) == 0 || SDL_GL_SetSwapInterval(1) == 0;
    // Reached with false only when both intervals were refused, so the logged error is that of
    // plain vsync.
    if (!vsync_) {
        log_warning(std::string("window: no vsync: ") + SDL_GetError());
    }
    return vsync_;
}

void Window::set_fullscreen(bool on) {
    if (!window_) {
        fullscreen_ = on;
        return;
    }
    if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        log_warning(std::string("window: cannot switch fullscreen: ") + SDL_GetError());
        // fullscreen_ keeps its old value on failure, so the next toggle starts from the state the
        // window is really in.
        return;
    }
    fullscreen_ = on;
    update_screen_scale();
}

void Window::apply_cursor_lock(CursorLock mode) {
    // Runs on every pump, so SDL is called only when the mode changes. Without a window the mode
    // is not recorded, and a lock asked for early still takes effect once the window is open.
    if (!window_ || mode == cursor_lock_) {
        return;
    }
    cursor_lock_ = mode;
    // Both settings are written on each change, so going from Locked to Confined also ends
    // relative mode, and None turns both off.
    SDL_SetRelativeMouseMode(mode == CursorLock::Locked ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowGrab(window_, mode == CursorLock::Confined ? SDL_TRUE : SDL_FALSE);
}

void Window::pump_events(Engine& engine) {
    Input& input = engine.input();
    // Must come before the first event: touches lifted in the last frame are dropped here, while
    // those lifted below stay visible for this frame.
    mapper_.begin_frame(input);
    apply_cursor_lock(input.cursor_lock());
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT:
        case SDL_APP_TERMINATING:
            quit_ = true;
            break;
        case SDL_APP_WILLENTERBACKGROUND:
            // Releases may not arrive while the app is in the background, so held input is
            // forgotten. This happens even when follows_focus_ is off and the engine is not told.
            mapper_.reset();
            if (follows_focus_) {
                engine.set_focus(false);
            }
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            if (follows_focus_) {
                engine.set_focus(true);
            }
            break;
        case SDL_APP_LOWMEMORY:
            engine.release_memory();
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                mapper_.reset();
                if (follows_focus_) {
                    engine.set_focus(false);
                }
            } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
                if (follows_focus_) {
                    engine.set_focus(true);
                }
            } else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                       e.window.event == SDL_WINDOWEVENT_RESIZED) {
                update_screen_scale();
            } else if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                quit_ = true;
            }
            break;
        case SDL_CONTROLLERDEVICEADDED: {
            // `which` is a device index here; the pad's events then carry its instance id.
            if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which)) {
                SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
                // Opening a pad that is already open returns the same controller with one more
                // reference. Closing it here gives that reference back, leaving one per entry in
                // pads_.
                if (pads_.count(id)) {
                    SDL_GameControllerClose(pad);
                } else {
                    pads_[id] = pad;
                    const char* name = SDL_GameControllerName(pad);
                    log(std::string("input: gamepad connected: ") + (name ? name : "unnamed"));
                }
            }
            break;
        }
        case SDL_CONTROLLERDEVICEREMOVED: {
            mapper_.handle(e, input);
            // On removal `which` is the instance id, the key used in pads_, and not a device index
            // as on arrival.
            auto it = pads_.find(e.cdevice.which);
            if (it != pads_.end()) {
                SDL_GameControllerClose(static_cast<SDL_GameController*>(it->second));
                pads_.erase(it);
                log("input: gamepad disconnected");
            }
            break;
        }
        case SDL_KEYDOWN:
            // Key repeats are skipped, or holding F11 would flip the window back and forth. The
            // key still reaches the mapper below.
            if (e.key.keysym.sym == SDLK_F11 && !e.key.repeat) {
                toggle_fullscreen();
            }
            mapper_.handle(e, input);
            break;
        default:
            mapper_.handle(e, input);
            break;
        }
    }
}

void Window::attach_input(Engine& engine) {
    // The lambda keeps this window's address and a reference to the engine, so both must outlive
    // its use as the input source. Its own Input argument is ignored, as pump_events takes the
    // engine's.
    engine.set_input_source([this, &engine](Input&, float) { pump_events(engine); });
}

int Window::refresh_rate() const {
    if (!window_) {
        return 0;
    }
    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(window_);
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) {
        return 0;
    }
    return mode.refresh_rate;
}

void Window::swap() {
    if (window_) {
        SDL_GL_SwapWindow(window_);
    }
}

void Window::size(int& width, int& height) const {
    // Zeroed first, so callers get 0 by 0 and not stale values when there is no window.
    width = height = 0;
    if (window_) {
        SDL_GetWindowSize(window_, &width, &height);
    }
}

void Window::drawable_size(int& width, int& height) const {
    width = height = 0;
    if (window_) {
        SDL_GL_GetDrawableSize(window_, &width, &height);
    }
}

} // namespace engine::sdl
