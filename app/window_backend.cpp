// The windowed backend: an SDL window with the OpenGL renderer, the SDL sound output and the desktop's
// app services; frames step by the real time between them.
#include "app/backend.h"

#include "app/game_app.h"
#include "app/game_hooks.h"
#include "app/scene_error_screen.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/sdl_audio_device.h"
#include "engine/core/assets.h"
#include "engine/core/frame_pacer.h"
#include "engine/core/log.h"
#include "engine/gfx/renderer.h"
#include "engine/sdl/app_services.h"
#include "engine/sdl/window.h"
#include "engine/ui/draw_list.h"
#include "engine/ui/ui_system.h"
#include "game/profile/pref_keys.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <future>
#include <thread>

namespace app {
namespace {

// Longer frames are hitches (a debugger, a dragged window): game time skips them instead of jumping.
// Up to this the game keeps real time, down to 4 fps, with fixed steps catching up.
constexpr float kMaxFrameTime = engine::Time::kMaxFrameDelta;

class WindowBackend final : public Backend {
public:
    int open(engine::Engine& engine, const Options& o) override {
        // A replay or a forced frame time is no real-time run: it runs unpaced.
        unpaced_ = !o.replay.empty() || o.frame_time > 0.0;
        window_ = std::make_unique<engine::sdl::Window>();
        engine::sdl::WindowOptions wo;
        wo.width = o.width > 0 ? o.width : game::pref::read_int(engine.prefs(), game::pref::WindowWidth);
        wo.height = o.height > 0 ? o.height : game::pref::read_int(engine.prefs(), game::pref::WindowHeight);
        wo.fullscreen = o.window_mode == WindowMode::Fullscreen ||
                        (o.window_mode == WindowMode::Default &&
                         game::pref::read_int(engine.prefs(), game::pref::Fullscreen) == 1);
        wo.gles = wo.gles || o.gles;
        // Gamepads start after the first frame (pump_events): the menu shows without waiting for a scan of
        // the input devices, and a pad plugged in already arrives then.
        wo.gamepads = false;
        // The sound output opens on a worker while the window, the renderer and the first frames start,
        // and the game takes it when it is ready: on a machine without a sound server the driver can take
        // longer than all of them to give up. SDL's audio starts first (see AudioOutputOnItsWay).
        engine::sdl::set_start_hints();
        engine::audio::AudioOutputOnItsWay output = engine::audio::open_audio_output_async(48000, "app: ");
        output.audio_started.wait();
        std::string error;
        // SDL's video start is the game's only subsystem start before the worker may stop SDL's audio.
        const bool video = window_->start_video(error);
        output.others_started.set_value();
        const bool window_open = video && window_->open(wo, error);
        audio_worker_ = std::move(output.worker);
        engine.system<engine::audio::AudioSystem>().set_device_when_ready(std::move(output.device));
        if (!window_open) {
            std::fprintf(stderr, "basebreaker: cannot open a window (%s); try --headless\n", error.c_str());
            return kExitFailure;
        }
        window_->set_follows_focus(o.replay.empty());
        renderer_ = std::make_unique<engine::gfx::Renderer>();
        int dw = 0;
        int dh = 0;
        window_->drawable_size(dw, dh);
        engine.system<engine::FramePacer>().set_display_rate(window_->refresh_rate());
        // The UI lays out and hit-tests on the drawable from the first frame on, not on a guess.
        engine.system<engine::UiSystem>().set_screen_size(
            engine::Vec2(static_cast<float>(dw), static_cast<float>(dh)));
        engine::gfx::RendererOptions ro;
        ro.mesh_dir = engine::asset_path(o.assets_dir, "meshes");
        ro.font_path = engine::asset_path(o.assets_dir, "fonts/DejaVuSans.ttf");
        ro.gles = wo.gles;
        if (!renderer_->init(dw, dh, error, ro)) {
            std::fprintf(stderr, "basebreaker: cannot start drawing (%s)\n", error.c_str());
            return kExitFailure;
        }
        engine.set_app_services(
            std::make_unique<engine::sdl::SdlAppServices>(window_.get(), "com.basebreaker.game"));
        auto& audio = engine.system<engine::audio::AudioSystem>();
        // Sound files under assets/sounds replace the synthesised clips of the same name.
        engine::audio::load_clip_files(audio.clips(), engine::asset_path(o.assets_dir, "sounds"), 48000);
        return kExitOk;
    }

    void pump_events(engine::Engine& engine) override {
        // Once a frame is shown and the sound worker is done with SDL (the two never start subsystems
        // side by side).
        if (frames_shown_ > 0 && !window_->gamepads_started() &&
            (!audio_worker_.valid() ||
             audio_worker_.wait_for(std::chrono::seconds(0)) == std::future_status::ready)) {
            window_->start_gamepads();
        }
        window_->pump_events(engine);
        int w = 0;
        int h = 0;
        window_->drawable_size(w, h);
        if (w > 0 && h > 0) {
            engine.system<engine::UiSystem>().set_screen_size(
                engine::Vec2(static_cast<float>(w), static_cast<float>(h)));
        }
    }

    void start_frames() override { last_ = std::chrono::steady_clock::now(); }

    float frame_dt() override {
        auto now = std::chrono::steady_clock::now();
        const float dt = std::min(kMaxFrameTime, std::chrono::duration<float>(now - last_).count());
        last_ = now;
        return dt;
    }

    bool quit_requested() const override { return window_->quit_requested(); }

    bool drawable_size(int& width, int& height) const override {
        window_->drawable_size(width, height);
        return true;
    }

    bool present(engine::Engine& engine, const SceneErrorScreen& error_screen,
                 const std::string& screenshot) override {
        int dw = 0;
        int dh = 0;
        window_->drawable_size(dw, dh);
        engine::build_ui_draw_list(engine, dw, dh, ui_);
        draw_overlays(engine, ui_, dw, dh);
        error_screen.draw(ui_, dw, dh);
        renderer_->render(engine, ui_, dw, dh);
        const bool shot_ok = screenshot.empty() || renderer_->screenshot(screenshot);
        window_->swap();
        ++frames_shown_;
        // Without vsync the loop keeps to the player's frame cap (0: none) instead of spinning.
        auto& pacer = engine.system<engine::FramePacer>();
        pacer.set_active(!window_->vsync() && !unpaced_);
        pacer.set_cap(window_->frame_cap());
        pacer.wait();
        return shot_ok;
    }
    // The renderer keeps the last frame in its own target after the swap.
    bool screenshot(const std::string& path) override { return renderer_->screenshot(path); }

    void close(engine::Engine& engine) override {
        int w = 0;
        int h = 0;
        window_->size(w, h);
        // A size below the minimum (a window manager that ignored it) is never stored.
        if (!window_->fullscreen() && w >= engine::sdl::kMinWindowWidth &&
            h >= engine::sdl::kMinWindowHeight) {
            game::pref::write_int(engine.prefs(), game::pref::WindowWidth, w);
            game::pref::write_int(engine.prefs(), game::pref::WindowHeight, h);
        }
        game::pref::write_int(engine.prefs(), game::pref::Fullscreen, window_->fullscreen() ? 1 : 0);
    }

private:
    std::unique_ptr<engine::sdl::Window> window_;
    std::unique_ptr<engine::gfx::Renderer> renderer_;
    // Kept from frame to frame, so its items' buffers are reused.
    engine::UiDrawList ui_;
    std::chrono::steady_clock::time_point last_;
    bool unpaced_ = false;
    int64_t frames_shown_ = 0;
    // Last, so it is the first to go: the window stops SDL's video only once the sound worker is done.
    std::future<void> audio_worker_;
};

} // namespace

std::unique_ptr<Backend> make_window_backend() {
    return std::make_unique<WindowBackend>();
}

} // namespace app
