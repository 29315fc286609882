// What SDL, the GL driver and the sound driver cost before the game does anything: in the game's order,
// SDL's audio starts on a worker and the sound output opens there while the game's window code opens the
// same window and GL context (gamepads later, as the game starts them after its first frame), then one
// cleared frame is shown, and the process waits for the sound worker and exits. Run as a whole process
// it is the least a windowed start-up can take on this machine.
//   start_floor
// Prints RESULT bench=startup-floor window_ms=... frame_ms=... audio_ms=... (the last on its worker: from
// its start until it is done with SDL, a failed attempt's stop of SDL's audio included)
#include "engine/audio/sdl_audio_device.h"
#include "engine/core/log.h"
#include "engine/sdl/window.h"

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <string>

namespace {

double ms_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

} // namespace

int main() {
    engine::set_log_to_stderr(false);
    auto t0 = std::chrono::steady_clock::now();
    // As the game does: the sound output opens on a worker that starts SDL's audio before the window.
    engine::sdl::set_start_hints();
    const auto a0 = std::chrono::steady_clock::now();
    engine::audio::AudioOutputOnItsWay output =
        engine::audio::open_audio_output_async(48000, "start_floor: ");
    auto audio_done = std::async(std::launch::async, [a0, worker = std::move(output.worker)]() mutable {
        worker.wait();
        return ms_since(a0);
    });
    output.audio_started.wait();
    engine::sdl::Window window;
    engine::sdl::WindowOptions wo;
    wo.width = 1280;
    wo.height = 720;
    wo.gamepads = false;
    std::string error;
    const bool video = window.start_video(error);
    output.others_started.set_value();
    const bool open = video && window.open(wo, error);
    if (!open) {
        std::fprintf(stderr, "start_floor: %s\n", error.c_str());
        return 1;
    }
    const double window_ms = ms_since(t0);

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

    auto device = output.device.get();
    const double audio_ms = audio_done.get();
    std::printf("RESULT bench=startup-floor window_ms=%.1f frame_ms=%.1f audio_ms=%.1f audible=%d\n",
                window_ms, frame_ms, audio_ms, device->audible() ? 1 : 0);
    return 0;
}
