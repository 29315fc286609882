// The run loop of the executable, windowed or headless.
#include "app/game_app.h"

#include "app/autoplay.h"
#include "app/backend.h"
#include "app/game_hooks.h"
#include "app/input_log.h"
#include "engine/audio/audio_system.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/scene_io/scene_io.h"
#include "engine/ui/draw_list.h"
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
    }
    engine.random().seed(seed);

    auto& files = engine.system<engine::SceneFiles>();
    files.set_asset_root(o.assets_dir);
    files.register_scenes();
    if (start_scene.empty()) {
        start_scene = engine.has_scene(kStartScene) ? kStartScene : game::kMainMenuScene;
    }

    std::unique_ptr<Backend> backend = o.headless ? make_headless_backend() : make_window_backend();
    if (!backend) {
        std::fprintf(stderr, "basebreaker: this build has no window support; use --headless\n");
        return kExitBadArguments;
    }
    if (const int code = backend->open(engine, o); code != kExitOk) {
        return code;
    }

    install_game(engine, o);
    // A replay plays with the bindings it was recorded with, whatever this machine stores.
    if (!o.replay.empty() && !replay.header().bindings.empty() &&
        !engine.input().bindings().set_codes(replay.header().bindings)) {
        engine::log_warning("replay: the recorded bindings do not fit this version; using the stored ones");
    }

    std::string error;
    if (!engine.load_scene_now(start_scene, &error)) {
        std::fprintf(stderr, "basebreaker: %s\n", error.c_str());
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
        backend->pump_events(engine);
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
    backend->start_frames();
    for (;;) {
        if (o.frames >= 0 && frames >= o.frames) {
            break;
        }
        if (!o.replay.empty() && replay_frame >= replay.frame_count()) {
            break;
        }
        // A replay steps by the frame times it recorded.
        const float dt = o.replay.empty() ? backend->frame_dt() : replay.frame(replay_frame)->dt;
        engine.step(dt);
        ++frames;
        if (services && services->quit_requested) {
            break;
        }
        if (autoplay && autoplay->outcome() != Autoplay::Outcome::Running) {
            break;
        }
        if (!backend->present(engine, frames, o)) {
            break;
        }
    }

    backend->close(engine);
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
