// The desktop window: an SDL window with an OpenGL context, its events (input, focus, resize, quit,
// F11 for fullscreen) and gamepads coming and going.
#pragma once

#include "engine/sdl/input_mapper.h"

#include <cstdint>
#include <map>
#include <string>

struct SDL_Window;

namespace engine {
class Engine;
}

namespace engine::sdl {

struct WindowOptions {
    std::string title = "Basebreaker";
    // Window size in window coordinates (the drawable may be larger on a high-DPI screen).
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
    bool vsync = true;
    // Never shown: tests and screenshots draw offscreen. A hidden window has no minimum size.
    bool hidden = false;
    // An OpenGL ES 3.0 context instead of OpenGL 3.3 core (always, in a build for phones).
    bool gles = BB_GLES;
    // Starts SDL's gamepad support with the window. Off, start_gamepads() starts it later: the game does so
    // once its first frame is up, as it costs a scan of the input devices.
    bool gamepads = true;
};

// The smallest window the HUD stays legible in; the window cannot be made smaller and no smaller size is
// stored.
inline constexpr int kMinWindowWidth = 640;
inline constexpr int kMinWindowHeight = 360;
// The largest size asked for on the command line.
inline constexpr int kMaxWindowSide = 16384;

// A requested window size (a stored one may be anything) brought within the minimum, the command line's
// maximum and the display's usable area (0 when unknown). A display smaller than the minimum wins.
void clamp_window_size(int& width, int& height, int display_width, int display_height);

// Hints SDL reads as it starts. Window::open sets them too; a program that starts another SDL subsystem
// first (on another thread) sets them before, so no thread reads a hint while another writes it.
void set_start_hints();

class Window {
public:
    Window();
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Starts SDL's video, the part of open() that starts an SDL subsystem; open() does it when it was not
    // done before. False with `error` set.
    bool start_video(std::string& error);
    // Opens the window and makes its GL context current, at the requested size brought within
    // clamp_window_size. False with `error` set when there is no display or no suitable context.
    bool open(const WindowOptions& options, std::string& error);
    bool is_open() const { return window_ != nullptr; }

    // Handles every pending event: input goes to the engine's input, focus changes to
    // engine.set_focus, F11 toggles fullscreen, gamepads are opened as they arrive. Also applies
    // the input's cursor lock.
    void pump_events(Engine& engine);
    // Makes pump_events the engine's input source, so events land in the frame that reads them.
    void attach_input(Engine& engine);
    // Starts SDL's gamepad support if it is not yet (after open); pads already plugged in then arrive as
    // if just connected. Call it from the thread that opened the window, while no other thread starts or
    // stops an SDL subsystem. False (logged) when SDL refuses.
    bool start_gamepads();
    bool gamepads_started() const { return gamepads_; }

    // The user closed the window or asked to quit.
    bool quit_requested() const { return quit_; }
    // Off while a replay runs: it takes the focus changes from its recording, not from this window.
    void set_follows_focus(bool on) { follows_focus_ = on; }
    void request_quit() { quit_ = true; }

    bool fullscreen() const { return fullscreen_; }
    void set_fullscreen(bool on);
    void toggle_fullscreen() { set_fullscreen(!fullscreen_); }
    bool vsync() const { return vsync_; }
    // Vsync on (adaptive where the driver has it) or off; false when the driver refused.
    bool set_vsync(bool on);
    // Frames per second the run loop keeps to while vsync is off (0: unlimited). The one place the
    // cap is set; the loop reads it through frame_cap().
    void set_frame_cap(int fps) { frame_cap_ = fps < 0 ? 0 : fps; }
    int frame_cap() const { return frame_cap_; }
    // The refresh rate of the display the window is on, in Hz; 0 when the display does not say.
    int refresh_rate() const;

    // Shows the frame drawn into framebuffer 0.
    void swap();
    // Window coordinates and drawable pixels; the renderer and the UI work in drawable pixels.
    void size(int& width, int& height) const;
    void drawable_size(int& width, int& height) const;

    InputMapper& input_mapper() { return mapper_; }

private:
    void update_screen_scale();
    void apply_cursor_lock(CursorLock mode);

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool quit_ = false;
    bool follows_focus_ = true;
    bool fullscreen_ = false;
    bool vsync_ = false;
    int frame_cap_ = 60;
    bool subsystems_ = false;
    bool gamepads_ = false;
    bool gamepads_refused_ = false;
    CursorLock cursor_lock_ = CursorLock::None;
    InputMapper mapper_;
    std::map<int32_t, void*> pads_;
};

} // namespace engine::sdl
