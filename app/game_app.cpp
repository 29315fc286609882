// The run loop of the executable, windowed or headless.
#include "app/game_app.h"

#include "app/autoplay.h"
#include "app/backend.h"
#include "app/game_hooks.h"
#include "app/input_log.h"
#include "app/scene_error_screen.h"
#include "engine/audio/audio_system.h"
#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/core/frame_pacer.h"
#include "engine/core/log.h"
#include "engine/scene_io/scene_io.h"
#include "engine/ui/draw_list.h"
#include "engine/ui/ui_system.h"
#include "game/profile/pref_keys.h"
#include "game/scenes.h"

#if BB_HAVE_WINDOW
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

constexpr const char* kStartScene = game::kSplashScene;

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// Every line goes to log.txt in the data folder (the run before is kept as log.1.txt); the console shows
// warnings and errors, or everything with --verbose and in headless runs, which exist to be read.
void start_log(const Options& o, const std::string& data_dir) {
    engine::set_log_console_level(o.verbose || o.headless ? engine::LogLevel::Info
                                                          : engine::LogLevel::Warning);
    std::string error;
    if (!engine::open_log_file((fs::path(data_dir) / "log.txt").string(),
                               (fs::path(data_dir) / "log.1.txt").string(), error)) {
        engine::log_warning(error);
    }
}

// One line per second of game time: the second and the creature's position, or "-" while it is gone.
void write_trace_line(std::FILE* f, engine::Engine& engine, long long second) {
    engine::SceneObject* creature = engine.find_first_with_tag("Player");
    if (creature && creature->active_in_scene()) {
        const engine::Vec3 p = creature->position();
        std::fprintf(f, "%lld %.4f %.4f %.4f\n", second, p.x, p.y, p.z);
    } else {
        std::fprintf(f, "%lld -\n", second);
    }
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
        // The build's asset folder is the one with a manifest; the source tree's assets/ has none.
        if (engine::asset_exists((dir / "assets" / engine::kAssetManifest).string())) {
            return (dir / "assets").string();
        }
    }
#ifdef BB_BUILD_ASSETS_DIR
    return BB_BUILD_ASSETS_DIR;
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
    start_log(o, data_dir);
    engine.prefs().set_path((fs::path(data_dir) / "prefs.json").string());
    // A second instance on the same folder runs, but leaves saving to the first (it says so in one line).
    engine.prefs().lock_folder();
    engine.prefs().load();

    // A replay brings its own seed and starting scene.
    InputReplay replay;
    if (!o.replay.empty()) {
        std::string error;
        if (!replay.load(o.replay, error)) {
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
    // The build baked the game's clips: reading them is what keeps start-up short.
    engine.system<engine::audio::AudioSystem>().clips().set_baked_folder(
        engine::asset_path(o.assets_dir, "clips"));
    files.register_scenes();
    if (start_scene.empty()) {
        start_scene = engine.has_scene(kStartScene) ? kStartScene : game::kMainMenuScene;
    }

    const bool windowed = !o.headless;
    std::unique_ptr<Backend> backend = o.headless ? make_headless_backend() : make_window_backend();
    if (!backend) {
        std::fprintf(stderr, "basebreaker: this build has no window support; use --headless\n");
        return kExitBadArguments;
    }
    if (const int code = backend->open(engine, o); code != kExitOk) {
        return code;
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
    // A replay plays with the bindings it was recorded with, whatever this machine stores.
    if (!o.replay.empty() && !replay.header().bindings.empty() &&
        !engine.input().bindings().set_codes(replay.header().bindings)) {
        engine::log_warning("replay: the recorded bindings do not fit this version; using the stored ones");
    }

    std::string error;
    // The engine has logged why already; saying it again would only repeat the line.
    if (!engine.load_scene_now(start_scene, error)) {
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
        h.bindings = engine.input().bindings().codes();
        h.screen_width = static_cast<int>(ui.screen_size().x);
        h.screen_height = static_cast<int>(ui.screen_size().y);
        if (!recorder.open(o.record, h, error)) {
            std::fprintf(stderr, "basebreaker: %s\n", error.c_str());
            return kExitBadArguments;
        }
    }

    std::unique_ptr<std::FILE, int (*)(std::FILE*)> trace(nullptr, &std::fclose);
    if (!o.trace.empty()) {
        trace.reset(std::fopen(o.trace.c_str(), "w"));
        if (!trace) {
            std::fprintf(stderr, "basebreaker: cannot write the trace file %s\n", o.trace.c_str());
            return kExitBadArguments;
        }
    }
    double next_trace_second = 0.0;

    std::unique_ptr<Autoplay> autoplay;
    if (o.autoplay != AutoplayMode::Off && o.replay.empty()) {
        autoplay = std::make_unique<Autoplay>(o.autoplay == AutoplayMode::Die);
    }

    // A scene that fails to load during play stops scripted and headless runs with the start-up code; a
    // player in a window gets the error screen instead, with a way back to the menu.
    const bool stop_on_load_error = o.headless || o.frames >= 0 || o.autoplay != AutoplayMode::Off;
    SceneErrorScreen error_screen;
    int exit_code = kExitOk;
    bool screenshot_taken = false;
    bool screenshot_failed = false;
    bool record_reported = false;

    // Input each frame: the window's events, the autoplay, a replay overriding them, then the recorder.
    size_t replay_frame = 0;
    std::vector<std::string> replay_held;
    // The scripted player's own time, so the run's figures can be told apart from the game's.
    std::chrono::steady_clock::duration harness_time{};
    auto read_input = [&](engine::Input& input, float dt) {
        backend->pump_events(engine);
        if (autoplay) {
            const auto t0 = std::chrono::steady_clock::now();
            autoplay->drive(engine, input);
            harness_time += std::chrono::steady_clock::now() - t0;
        }
        if (!o.replay.empty()) {
            if (const InputFrame* f = replay.frame(replay_frame)) {
                apply_frame(engine, *f, replay_held);
            }
            ++replay_frame;
        }
        if (recorder.ok() && !o.record.empty()) {
            if (!recorder.write(capture_input(input, dt, engine.focused()))) {
                std::fprintf(stderr, "basebreaker: %s\n", recorder.error().c_str());
                record_reported = true;
            }
        }
        if (!error_screen.shown()) {
            handle_desktop_keys(engine);
        }
    };
    engine.set_input_source(read_input);

    auto* services = dynamic_cast<engine::RecordingAppServices*>(&engine.app());
    int64_t frames = 0;
    backend->start_frames();
    for (;;) {
        if (o.frames >= 0 && frames >= o.frames) {
            break;
        }
        if (!o.replay.empty() && replay_frame >= replay.frame_count()) {
            break;
        }
        // A replay steps by the frame times it recorded; --frame-time forces one.
        const float dt = !o.replay.empty()    ? replay.frame(replay_frame)->dt
                         : o.frame_time > 0.0 ? static_cast<float>(o.frame_time)
                                              : backend->frame_dt();
        if (error_screen.shown()) {
            // The game stands still under the screen; only input is read.
            engine.input().begin_frame();
            read_input(engine.input(), dt);
        } else {
            engine.step(dt);
        }
        ++frames;
        if (!engine.scene_load_error().empty()) {
            const std::string failure = engine.scene_load_error();
            engine.clear_scene_load_error();
            std::fprintf(stderr, "basebreaker: %s\n", failure.c_str());
            error_screen.show(failure);
            if (stop_on_load_error) {
                exit_code = kExitSceneLoad;
            }
        }
        if (trace && engine.time().game_time >= next_trace_second) {
            write_trace_line(trace.get(), engine, static_cast<long long>(next_trace_second));
            next_trace_second += 1.0;
        }
        if (services && services->quit_requested) {
            break;
        }
        if (autoplay && autoplay->outcome() != Autoplay::Outcome::Running) {
            break;
        }
        if (backend->quit_requested()) {
            if (error_screen.shown()) {
                exit_code = kExitSceneLoad;
            }
            break;
        }
        int dw = 0;
        int dh = 0;
        if (backend->drawable_size(dw, dh) && error_screen.shown() && exit_code == kExitOk) {
            switch (error_screen.handle(engine.input(), dw, dh)) {
            case SceneErrorScreen::Choice::BackToMenu: {
                engine.set_time_scale(1.0f);
                std::string failure;
                if (engine.load_scene_now(game::kMainMenuScene, failure)) {
                    engine::log("app: back in the menu after a scene failed to load");
                    error_screen.hide();
                } else {
                    std::fprintf(stderr, "basebreaker: %s\n", failure.c_str());
                    error_screen.show(failure);
                }
                break;
            }
            case SceneErrorScreen::Choice::Quit:
                exit_code = kExitSceneLoad;
                break;
            case SceneErrorScreen::Choice::None:
                break;
            }
        }
        const bool last_frame = exit_code != kExitOk || (o.frames >= 0 && frames == o.frames);
        std::string shot;
        if (!o.screenshot.empty() && last_frame && !screenshot_taken) {
            screenshot_taken = true;
            shot = o.screenshot;
        }
        if (!backend->present(engine, error_screen, shot)) {
            screenshot_failed = true;
        }
        if (exit_code != kExitOk) {
            break;
        }
    }
    // Without --frames the last frame drawn is the one asked for.
    if (windowed && !o.screenshot.empty() && !screenshot_taken && frames > 0) {
        screenshot_failed = !backend->screenshot(o.screenshot);
    }
    if (!o.record.empty() && !recorder.finish() && !record_reported) {
        std::fprintf(stderr, "basebreaker: %s\n", recorder.error().c_str());
    }

    backend->close(engine);
    engine.shutdown();
    std::printf("summary: scene %s, level %s, %lld frames, %.1f s simulated\n", engine.scene_name().c_str(),
                level_state(engine).c_str(), static_cast<long long>(frames), engine.time().game_time);
    if (autoplay) {
        std::printf("harness: the autoplay took %.1f ms\n",
                    std::chrono::duration<double, std::milli>(harness_time).count());
        const bool done = autoplay->outcome() == Autoplay::Outcome::Complete;
        std::printf("autoplay: %s, %d death(s), %d revive(s)%s\n",
                    done ? "level completed" : "level NOT completed", autoplay->deaths(), autoplay->revives(),
                    autoplay->failure().empty() ? "" : (" (" + autoplay->failure() + ")").c_str());
        if (exit_code == kExitOk && !done) {
            exit_code = kExitFailure;
        }
    }
    if (exit_code == kExitOk && (screenshot_failed || !recorder.error().empty())) {
        exit_code = kExitFailure;
    }
    return exit_code;
}

} // namespace app
