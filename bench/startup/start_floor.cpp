// What SDL, the GL driver and the sound driver cost before the game does anything: opens the game's
// window with the game's own window code (the same GL context), then, as the game does, the sound output
// on a worker while it clears and shows one frame, waits for the sound output, and exits. Run as a whole
// process it is the least a windowed start-up can take on this machine.
//   start_floor
// Prints RESULT bench=startup-floor window_ms=... frame_ms=... audio_ms=... (the last on its worker)
#include "engine/audio/sdl_audio_device.h"
#include "engine/core/log.h"
#include "engine/sdl/window.h"

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <string>
#include <tuple>

namespace {

double ms_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

} // namespace

int main() {
    engine::set_log_to_stderr(false);
    auto t0 = std::chrono::steady_clock::now();
    engine::sdl::Window window;
    engine::sdl::WindowOptions wo;
    wo.width = 1280;
    wo.height = 720;
    std::string error;
    if (!window.open(wo, error)) {
        std::fprintf(stderr, "start_floor: %s\n", error.c_str());
        return 1;
    }
    const double window_ms = ms_since(t0);

    // As the game does: the sound output opens on a worker once the window is up.
    auto output = std::async(std::launch::async, [] {
        const auto a0 = std::chrono::steady_clock::now();
        std::string note;
        auto device = engine::audio::open_audio_output(48000, note);
        SDL_TLSCleanup();
        return std::make_tuple(std::move(device), note, ms_since(a0));
    });

    t0 = std::chrono::steady_clock::now();
    using ClearColor = void (*)(float, float, float, float);
    using Clear = void (*)(unsigned);
    auto clear_color = reinterpret_cast<ClearColor>(SDL_GL_GetProcAddress("glClearColor"));
    auto clear = reinterpret_cast<Clear>(SDL_GL_GetProcAddress("glClear"));
    if (!clear_color || !clear) {
        std::fprintf(stderr, "start_floor: no glClear\n");
        return 1;
    }
    clear_color(0.1f, 0.1f, 0.2f, 1.0f);
    clear(0x00004000); // GL_COLOR_BUFFER_BIT
    window.swap();
    const double frame_ms = ms_since(t0);

    auto [device, note, audio_ms] = output.get();
    std::printf("start_floor: %s\n", note.c_str());
    std::printf("RESULT bench=startup-floor window_ms=%.1f frame_ms=%.1f audio_ms=%.1f audible=%d\n",
                window_ms, frame_ms, audio_ms, device->audible() ? 1 : 0);
    return 0;
}
