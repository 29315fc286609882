// Demo of the window, renderer, input and sound: a lit, fogged scene with a HUD. Not installed.
//   gfx_demo [--frames N] [--screenshot FILE] [--quality 0..3] [--hidden] [--fullscreen]
// Escape or closing the window quits; F11 toggles fullscreen; W/A/S/D move the camera.
#include "demo_scene.h"

#include "engine/audio/audio_system.h"
#include "engine/audio/sdl_audio_device.h"
#include "engine/components/components.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/gfx/renderer.h"
#include "engine/sdl/window.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Reads the options, opens window, renderer and sound in that order, then steps and draws until
// the frame count is reached or the user quits. Returns 2 for bad arguments, 1 when the window,
// renderer or screenshot fails, and 0 otherwise. A negative `frames` means no limit.
int main(int argc, char** argv) {
    int frames = -1;
    int quality = 2;
    std::string screenshot;
    engine::sdl::WindowOptions wo;
    wo.title = "Basebreaker renderer demo";
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the option's value and moves i past it, so the loop does not read the value as
        // another option. A missing value ends the program with code 2.
        auto next = [&]() -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "gfx_demo: %s needs a value\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--frames") {
            // atoi turns text that is not a number into 0, which here means that no frame is
            // drawn.
            frames = std::atoi(next());
        } else if (a == "--screenshot") {
            screenshot = next();
        } else if (a == "--quality") {
            quality = std::atoi(next());
        } else if (a == "--hidden") {
            wo.hidden = true;
        } else if (a == "--fullscreen") {
            wo.fullscreen = true;
        } else {
            std::fprintf(stderr, "gfx_demo: unknown argument %s\n", a.c_str());
            return 2;
        }
    }
    // A screenshot is taken after the loop, so such a run needs an end of its own: 60 frames
    // unless --frames says otherwise.
    if (!screenshot.empty() && frames < 0) {
        frames = 60;
    }

    engine::Engine eng;
    engine::sdl::Window window;
    std::string error;
    if (!window.open(wo, error)) {
        std::fprintf(stderr, "gfx_demo: %s\n", error.c_str());
        return 1;
    }
    int dw = 0;
    int dh = 0;
    window.drawable_size(dw, dh);
    // Declared after the window so that it is destroyed before it, while the window's graphics
    // context still exists; init() needs that context too.
    engine::gfx::Renderer renderer;
    engine::gfx::RendererOptions ro;
    ro.font_path = BB_ASSETS_DIR "/fonts/DejaVuSans.ttf";
    if (!renderer.init(dw, dh, error, ro)) {
        std::fprintf(stderr, "gfx_demo: %s\n", error.c_str());
        return 1;
    }
    std::string note;
    auto& audio = eng.system<engine::audio::AudioSystem>();
    audio.set_device(engine::audio::open_audio_output(48000, note));
    engine::log(note);

    window.attach_input(eng);
    eng.set_quality_level(quality);
    engine::SceneObject* cam = bench_gfx::build_demo_scene(eng);
    auto* music = cam->add_component<engine::AudioSource>();
    music->clip = "music";
    music->loop = true;
    music->volume = 0.5f;
    music->play();

    Uint64 last = SDL_GetPerformanceCounter();
    for (int frame = 0; frames < 0 || frame < frames; ++frame) {
        Uint64 now = SDL_GetPerformanceCounter();
        // A run with a frame count uses a fixed step, so 60 frames are one second of game time on
        // a fast or slow machine and screenshots are comparable. An open-ended run follows the
        // real clock.
        float dt = frames >= 0
                       ? 1.0f / 60.0f
                       : static_cast<float>(now - last) / static_cast<float>(SDL_GetPerformanceFrequency());
        last = now;
        eng.step(dt);
        // Checked after the step and before drawing, so the frame in which the user quits is not
        // shown.
        if (window.quit_requested() || eng.input().key_down("escape")) {
            break;
        }
        const engine::Input& in = eng.input();
        // 20 units per second at full deflection; multiplying by dt makes the speed independent of
        // the frame rate.
        cam->translate(cam->right() * in.axis("Horizontal") * 20.0f * dt +
                       cam->forward() * in.axis("Vertical") * 20.0f * dt);
        if (in.key_down("space")) {
            music->play_one_shot("stomp");
        }
        // Read again for each frame because the size changes with resizing and fullscreen; the HUD
        // and the renderer must get the same values.
        window.drawable_size(dw, dh);
        renderer.render(eng, bench_gfx::demo_hud(dw, dh, static_cast<float>(eng.time().game_time)), dw, dh);
        window.swap();
    }
    std::printf("gfx_demo: %d draw calls, %zu instances in %zu batches, %zu particles, %.2f ms CPU\n",
                renderer.stats().draw_calls, renderer.stats().instances, renderer.stats().batches,
                renderer.stats().particles, renderer.stats().cpu_ms);
    int rc = 0;
    if (!screenshot.empty()) {
        // A failed write turns into exit code 1, so a calling script can notice it.
        rc = renderer.screenshot(screenshot) ? 0 : 1;
        if (rc == 0) {
            std::printf("gfx_demo: wrote %s\n", screenshot.c_str());
        }
    }
    // Called while the window, renderer and audio objects still exist, ahead of the destructors
    // that run on return.
    eng.shutdown();
    return rc;
}
