// The two ways the executable runs the engine: in a window (drawing, sound, the desktop's services) or
// headless (a fixed frame time, the silent recorder, nothing drawn). app::run drives either one.
#pragma once

#include "app/options.h"
#include "app/scene_error_screen.h"
#include "engine/core/engine.h"

#include <cstdint>
#include <memory>
#include <string>

namespace app {

class SceneErrorScreen;

class Backend {
public:
    virtual ~Backend() = default;
    // Gives the engine its app services and sound; on failure prints why and returns the exit code
    // (kExitOk when it is ready).
    virtual int open(engine::Engine& engine, const Options& options) = 0;
    // This frame's window events, read into the engine's input.
    virtual void pump_events(engine::Engine& engine) { (void)engine; }
    // Called once just before the first frame.
    virtual void start_frames() {}
    // Seconds to step the next frame by.
    virtual float frame_dt() = 0;
    // True once the player has closed the window.
    virtual bool quit_requested() const { return false; }
    // The size drawn to, for the screens the app itself lays out; false when nothing is drawn.
    virtual bool drawable_size(int& width, int& height) const {
        (void)width;
        (void)height;
        return false;
    }
    // Shows the frame just stepped with the error screen over it when that is up, and writes it to
    // `screenshot` when that is not empty; false only when the screenshot could not be written.
    virtual bool present(engine::Engine& engine, const SceneErrorScreen& error_screen,
                         const std::string& screenshot) = 0;
    // Writes the last frame shown as a PNG; false when it could not (or nothing is drawn).
    virtual bool screenshot(const std::string& path) {
        (void)path;
        return false;
    }
    // Keeps what the next launch should find (the window's size and mode).
    virtual void close(engine::Engine& engine) { (void)engine; }
};

std::unique_ptr<Backend> make_headless_backend();
// The windowed backend, or nullptr in a build without window support.
std::unique_ptr<Backend> make_window_backend();

} // namespace app
