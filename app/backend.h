// The two ways the executable runs the engine: in a window (drawing, sound, the desktop's services) or
// headless (a fixed frame time, the silent recorder, nothing drawn). app::run drives either one.
#pragma once

#include "app/options.h"
#include "engine/core/engine.h"

#include <cstdint>
#include <memory>

namespace app {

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
    // Shows the frame just stepped (and writes the screenshot on its frame); false once the player has
    // closed the window.
    virtual bool present(engine::Engine& engine, int64_t frames, const Options& options) = 0;
    // Keeps what the next launch should find (the window's size and mode).
    virtual void close(engine::Engine& engine) { (void)engine; }
};

std::unique_ptr<Backend> make_headless_backend();
// The windowed backend, or nullptr in a build without window support.
std::unique_ptr<Backend> make_window_backend();

} // namespace app
