// The run loop of the executable, windowed or headless.
#include "app/game_app.h"

#include "app/autoplay.h"
#include "app/game_hooks.h"
#include "app/input_log.h"
#include "engine/audio/audio_system.h"
#include "engine/core/engine.h"
#include "engine/core/frame_pacer.h"
#include "engine/core/log.h"
#include "engine/scene_io/scene_io.h"
#include "engine/ui/draw_list.h"
#include "engine/ui/ui_system.h"

#if BB_HAVE_WINDOW
#include "engine/audio/sdl_audio_device.h"
#include "engine/gfx/renderer.h"
#include "engine/sdl/app_services.h"
#include "engine/sdl/window.h"
#include "game/scenes.h"
#include <SDL.h>
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <unistd.h>

namespace fs = std::filesystem;

namespace app {
namespace {

constexpr float kHeadlessDt = 1.0f / 60.0f;
// Longer frames are hitches (a debugger, a dragged window): game time skips them instead of jumping.
// Up to this the game keeps real time, down to 4 fps, with fixed steps catching up.
constexpr float kMaxFrameTime = 0.25f;
constexpr const char* kStartScene = game::kSplashScene;

// Headless runs answer the game's service requests without a desktop; quitting ends the loop.
class HeadlessServices : public engine::RecordingAppServices {
public:
    using RecordingAppServices::RecordingAppServices;
};

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

} // namespace

std::string resolve_data_dir(const Options& options) {
    if (!options.data_dir.empty()) {
        return options.data_dir;
    }
    if (std::string d = env("BASEBREAKER_DATA_DIR"); !d.empty()) {
        return d;
    }
#if BB_HAVE_WINDOW
    if (char* p = SDL_GetPrefPath("", "basebreaker")) {
        std::string path(p);
        SDL_free(p);
        return path;
    }
#endif
    if (std::string x = env("XDG_DATA_HOME"); !x.empty()) {
        return x + "/basebreaker";
    }
    if (std::string h = env("HOME"); !h.empty()) {
        return h + "/.local/share/basebreaker";
    }
    return "basebreaker-data";
}

std::string resolve_assets_dir(const std::string& argv0) {
    if (std::string a = env("BASEBREAKER_ASSETS"); !a.empty()) {
        return a;
    }
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) {
        exe = fs::absolute(argv0, ec);
    }
    for (fs::path dir = exe.parent_path(); !dir.empty() && dir != dir.root_path(); dir = dir.parent_path()) {
        if (fs::exists(dir / "assets" / "scenes", ec)) {
            return (dir / "assets").string();
        }
    }
#ifdef BB_SOURCE_ASSETS_DIR
    return BB_SOURCE_ASSETS_DIR;
#else
    return "assets";
#endif
}

int run(const Options& options) {
    Options o = options;
    o.ads_play_through = o.headless || o.autoplay != AutoplayMode::Off;
    engine::Engine engine;

    const std::string data_dir = resolve_data_dir(o);
    std::error_code ec;
    fs::create_directories(data_dir, ec);
    if (ec) {
        engine::log_warning("app: cannot create the data folder " + data_dir + " (" + ec.message() +
                            "); settings will not be kept");
    }
    engine.prefs().set_path((fs::path(data_dir) / "prefs.json").string());
    engine.prefs().load();

    // A replay brings its own seed and starting scene.
    InputReplay replay;
    if (!o.replay.empty()) {
        std::string error;
        if (!replay.load(o.replay, &error)) {
            std::fprintf(stderr, "basebreaker: %s\n", error.c_str());
            return kExitBadArguments;
        }
    }
    uint64_t seed =
        o.seed_set
            ? o.seed
            : static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count() & 0x7fffffff);
    std::string start_scene = o.scene;
    if (!o.replay.empty()) {
        seed = replay.header().seed;
        start_scene = replay.header().scene;
        o.ads_play_through = replay.header().ads_play_through;
        // Recorded presses are screen pixels: the window opens at the recorded size.
        if (replay.header().screen_width > 0 && o.width == 0) {
            o.width = replay.header().screen_width;
            o.height = replay.header().screen_height;
        }
    }
    engine.random().seed(seed);

    auto& files = engine.system<engine::SceneFiles>();
    files.set_asset_root(o.assets_dir);
    files.register_scenes();
    if (start_scene.empty()) {
        start_scene = engine.has_scene(kStartScene) ? kStartScene : game::kMainMenuScene;
    }

    const bool windowed = !o.headless;
#if BB_HAVE_WINDOW
    std::unique_ptr<engine::sdl::Window> window;
    std::unique_ptr<engine::gfx::Renderer> renderer;
#endif
    if (windowed) {
#if BB_HAVE_WINDOW
        window = std::make_unique<engine::sdl::Window>();
        engine::sdl::WindowOptions wo;
        wo.width = o.width > 0 ? o.width : engine.prefs().get_int("WindowWidth", 1280);
        wo.height = o.height > 0 ? o.height : engine.prefs().get_int("WindowHeight", 720);
        wo.fullscreen =
            o.window_mode == WindowMode::Fullscreen ||
            (o.window_mode == WindowMode::Default && engine.prefs().get_int("Fullscreen", 0) == 1);
        std::string error;
        if (!window->open(wo, &error)) {
            std::fprintf(stderr, "basebreaker: cannot open a window (%s); try --headless\n", error.c_str());
            return kExitFailure;
        }
        renderer = std::make_unique<engine::gfx::Renderer>();
        int dw = 0;
        int dh = 0;
        window->drawable_size(dw, dh);
        // The UI lays out and hit-tests on the drawable from the first frame on, not on a guess.
        engine.system<engine::UiSystem>().set_screen_size(
            engine::Vec2(static_cast<float>(dw), static_cast<float>(dh)));
        engine::gfx::RendererOptions ro;
        ro.mesh_dir = (fs::path(o.assets_dir) / "meshes").string();
        if (!renderer->init(dw, dh, &error, ro)) {
            std::fprintf(stderr, "basebreaker: cannot start drawing (%s)\n", error.c_str());
            return kExitFailure;
        }
        engine.set_app_services(
            std::make_unique<engine::sdl::SdlAppServices>(window.get(), "com.basebreaker.game"));
        // Without vsync nothing else holds the loop back: an idle menu would draw as fast as it can.
        // A forced frame time is no real-time run, so it runs unpaced.
        auto& pacer = engine.system<engine::FramePacer>();
        pacer.set_display_rate(window->refresh_rate());
        pacer.set_active(!window->vsync() && o.frame_time <= 0.0);
        std::string note;
        auto& audio = engine.system<engine::audio::AudioSystem>();
        audio.set_device(engine::audio::open_audio_output(48000, &note));
        if (!note.empty()) {
            engine::log_warning("app: " + note);
        }
        // Sound files under assets/sounds replace the synthesised clips of the same name.
        engine::audio::load_clip_files(audio.clips(), (fs::path(o.assets_dir) / "sounds").string(), 48000);
#else
        std::fprintf(stderr, "basebreaker: this build has no window support; use --headless\n");
        return kExitBadArguments;
#endif
    } else {
        engine.set_app_services(std::make_unique<HeadlessServices>("com.basebreaker.game"));
        engine.system<engine::audio::AudioSystem>();
    }

    auto& ui = engine.system<engine::UiSystem>();
    if (!o.replay.empty() && replay.header().screen_width > 0) {
        const engine::Vec2 recorded(static_cast<float>(replay.header().screen_width),
                                    static_cast<float>(replay.header().screen_height));
        if (!windowed) {
            ui.set_screen_size(recorded);
        } else if (ui.screen_size() != recorded) {
            // The same press at other pixels would land on other buttons and the run would go its own way.
            std::fprintf(stderr,
                         "basebreaker: replay: %s was recorded on a %dx%d screen and this one is %dx%d; "
                         "replay it with -s %dx%d (on a screen that scales the window, with --headless)\n",
                         o.replay.c_str(), replay.header().screen_width, replay.header().screen_height,
                         static_cast<int>(ui.screen_size().x), static_cast<int>(ui.screen_size().y),
                         replay.header().screen_width, replay.header().screen_height);
            return kExitBadArguments;
        }
    }

    install_game(engine, o);

    std::string error;
    // The engine has logged why already; saying it again would only repeat the line.
    if (!engine.load_scene_now(start_scene, &error)) {
        return kExitSceneLoad;
    }
    if (o.dump) {
        std::fputs(engine::dump_scene(engine).c_str(), stdout);
        return kExitOk;
    }

    InputRecorder recorder;
    if (!o.record.empty()) {
        ReplayHeader h;
        h.seed = seed;
        h.scene = start_scene;
        h.autoplay = o.autoplay == AutoplayMode::Die        ? "die"
                     : o.autoplay == AutoplayMode::Complete ? "complete"
                                                            : "";
        h.ads_play_through = o.ads_play_through;
        h.screen_width = static_cast<int>(ui.screen_size().x);
        h.screen_height = static_cast<int>(ui.screen_size().y);
        if (!recorder.open(o.record, h, &error)) {
            std::fprintf(stderr, "basebreaker: %s\n", error.c_str());
            return kExitBadArguments;
        }
    }

    std::unique_ptr<Autoplay> autoplay;
    if (o.autoplay != AutoplayMode::Off && o.replay.empty()) {
        autoplay = std::make_unique<Autoplay>(o.autoplay == AutoplayMode::Die);
    }

    // Input each frame: the window's events, the autoplay, a replay overriding them, then the recorder.
    size_t replay_frame = 0;
    std::vector<std::string> replay_held;
    engine.set_input_source([&](engine::Input& input, float dt) {
#if BB_HAVE_WINDOW
        if (window) {
            window->pump_events(engine);
            int w = 0;
            int h = 0;
            window->drawable_size(w, h);
            if (w > 0 && h > 0) {
                engine.system<engine::UiSystem>().set_screen_size(
                    engine::Vec2(static_cast<float>(w), static_cast<float>(h)));
            }
        }
#endif
        if (autoplay) {
            autoplay->drive(engine, input);
        }
        if (!o.replay.empty()) {
            if (const InputFrame* f = replay.frame(replay_frame)) {
                apply_input(input, *f, replay_held);
            }
            ++replay_frame;
        }
        if (recorder.ok() && !o.record.empty()) {
            recorder.write(capture_input(input, dt));
        }
        handle_desktop_keys(engine);
    });

    auto* services = dynamic_cast<engine::RecordingAppServices*>(&engine.app());
    int64_t frames = 0;
    auto last = std::chrono::steady_clock::now();
    for (;;) {
        if (o.frames >= 0 && frames >= o.frames) {
            break;
        }
        if (!o.replay.empty() && replay_frame >= replay.frame_count()) {
            break;
        }
        float dt = kHeadlessDt;
        if (!o.replay.empty()) {
            dt = replay.frame(replay_frame)->dt;
        } else if (o.frame_time > 0.0) {
            dt = static_cast<float>(o.frame_time);
        } else if (windowed) {
            auto now = std::chrono::steady_clock::now();
            dt = std::min(kMaxFrameTime, std::chrono::duration<float>(now - last).count());
            last = now;
        }
        engine.step(dt);
        ++frames;
        if (services && services->quit_requested) {
            break;
        }
        if (autoplay && autoplay->outcome() != Autoplay::Outcome::Running) {
            break;
        }
#if BB_HAVE_WINDOW
        if (window) {
            if (window->quit_requested()) {
                break;
            }
            int dw = 0;
            int dh = 0;
            window->drawable_size(dw, dh);
            engine::UiDrawList ui = engine::build_ui_draw_list(engine, dw, dh);
            draw_overlays(engine, ui, dw, dh);
            renderer->render(engine, ui, dw, dh);
            if (!o.screenshot.empty() && o.frames >= 0 && frames == o.frames) {
                renderer->screenshot(o.screenshot);
            }
            window->swap();
            engine.system<engine::FramePacer>().wait();
        }
#endif
    }

#if BB_HAVE_WINDOW
    if (window) {
        int w = 0;
        int h = 0;
        window->size(w, h);
        if (!window->fullscreen() && w > 0 && h > 0) {
            engine.prefs().set_int("WindowWidth", w);
            engine.prefs().set_int("WindowHeight", h);
        }
        engine.prefs().set_int("Fullscreen", window->fullscreen() ? 1 : 0);
    }
#endif
    engine.shutdown();
    std::printf("summary: scene %s, level %s, %lld frames, %.1f s simulated\n", engine.scene_name().c_str(),
                level_state(engine).c_str(), static_cast<long long>(frames), engine.time().game_time);
    if (autoplay) {
        const bool done = autoplay->outcome() == Autoplay::Outcome::Complete;
        std::printf("autoplay: %s, %d death(s), %d revive(s)%s\n",
                    done ? "level completed" : "level NOT completed", autoplay->deaths(), autoplay->revives(),
                    autoplay->failure().empty() ? "" : (" (" + autoplay->failure() + ")").c_str());
        return done ? kExitOk : kExitFailure;
    }
    return kExitOk;
}

} // namespace app
