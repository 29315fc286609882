// Heap allocations per steady frame: the real program, linked with a counting operator new, run twice
// per phase for two frame counts; the difference over the difference in frames is the per-frame
// figure, start-up and loading cancelling out. Headless, and in a window when there is a display.
// Windowed runs step a fixed 1/60 s per frame as headless ones do, so both runs of a phase play the
// same game whatever the drawing costs. Headless runs of a phase run side by side; windowed ones one
// after the other, as two windows on one display take each other's focus (and the game pauses).
//
// Usage: bench_alloc [--windowed]
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Phase {
    const char* name;
    std::vector<std::string> args;
    long first; // frames of the shorter run
    long second;
    // In a window every frame is drawn by the software rasteriser: a shorter window of frames, still
    // inside the same phase.
    long windowed_first;
    long windowed_second;
    bool x10 = false;
};

struct Run {
    pid_t pid = -1;
    fs::path out;
};

// Starts the program for one run; its count is read by finish_run.
Run start_run(const std::vector<std::string>& extra, long frames, const std::string& assets, bool windowed,
              const fs::path& scratch) {
    static int run = 0;
    const fs::path data = scratch / ("data" + std::to_string(run));
    Run r;
    r.out = scratch / ("count" + std::to_string(run));
    ++run;
    fs::create_directories(data);
    std::vector<std::string> args{BB_ALLOC_EXE, "--data-dir", data.string(), "--frames",
                                  std::to_string(frames)};
    if (!windowed) {
        args.push_back("--headless");
    } else {
        args.insert(args.end(), {"-w", "-s", "1280x720", "--frame-time", "1/60"});
    }
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (auto& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    const std::string out_env = "BB_ALLOC_OUT=" + r.out.string();
    const std::string assets_env = "BASEBREAKER_ASSETS=" + assets;
    const pid_t pid = fork();
    if (pid == 0) {
        if (std::FILE* null = std::fopen("/dev/null", "w")) {
            dup2(fileno(null), 1);
            dup2(fileno(null), 2);
        }
        putenv(const_cast<char*>(out_env.c_str()));
        putenv(const_cast<char*>(assets_env.c_str()));
        execv(argv[0], argv.data());
        _exit(127);
    }
    r.pid = pid;
    return r;
}

// The program's allocation count for one run, or -1 when it did not run.
long finish_run(const Run& r) {
    if (r.pid < 0) {
        return -1;
    }
    int status = 0;
    waitpid(r.pid, &status, 0);
    std::ifstream in(r.out);
    long n = -1;
    if (!(in >> n)) {
        return -1;
    }
    return n;
}

} // namespace

int main(int argc, char** argv) {
    bool windowed = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--windowed") == 0) {
            windowed = true;
        } else {
            std::fprintf(stderr, "usage: %s [--windowed]\n", argv[0]);
            return 2;
        }
    }
    const fs::path scratch = fs::temp_directory_path() / ("bb_alloc_" + std::to_string(getpid()));
    fs::remove_all(scratch);
    fs::create_directories(scratch);
    // The ten-times level played as "Gameplay", as the whole-run scenario does.
    const fs::path x10 = scratch / "assets_x10";
    fs::copy(BB_ASSETS_DIR, x10, fs::copy_options::recursive);
    fs::copy_file(x10 / "scenes" / "Gameplay_x10.json", x10 / "scenes" / "Gameplay.json",
                  fs::copy_options::overwrite_existing);

    // Frame windows inside one phase each: the menu idles, the intro cutscene runs its first seconds,
    // the autoplay fights at the first base.
    // In a window the fights are counted from frame 2500, when the autoplay has reached the first base.
    std::vector<Phase> phases = {
        {"menu", {"--scene", "MainMenu"}, 300, 900, 300, 900},
        {"intro", {"--scene", "Gameplay"}, 60, 240, 60, 240},
        {"gameplay", {"--autoplay", "--seed", "7"}, 4000, 6000, 2500, 3100},
        {"gameplay-x10", {"--autoplay", "--seed", "7"}, 4000, 6000, 2500, 3100, true},
    };
    const char* mode = windowed ? "windowed" : "headless";
    int failed = 0;
    for (const Phase& p : phases) {
        const long first = windowed ? p.windowed_first : p.first;
        const long second = windowed ? p.windowed_second : p.second;
        const std::string assets = p.x10 ? x10.string() : std::string(BB_ASSETS_DIR);
        long a = -1;
        long b = -1;
        if (windowed) {
            a = finish_run(start_run(p.args, first, assets, windowed, scratch));
            b = finish_run(start_run(p.args, second, assets, windowed, scratch));
        } else {
            const Run run_a = start_run(p.args, first, assets, windowed, scratch);
            const Run run_b = start_run(p.args, second, assets, windowed, scratch);
            a = finish_run(run_a);
            b = finish_run(run_b);
        }
        if (a < 0 || b < 0) {
            std::printf("RESULT bench=alloc mode=%s phase=%s per_frame=none status=did-not-run\n", mode,
                        p.name);
            ++failed;
            continue;
        }
        const double per_frame = double(b - a) / double(second - first);
        std::printf("RESULT bench=alloc mode=%s phase=%s frames=%ld..%ld per_frame=%.2f status=%s\n", mode,
                    p.name, first, second, per_frame, per_frame <= 0.0 ? "met" : "not-met");
        std::fflush(stdout);
    }
    fs::remove_all(scratch);
    return failed ? 1 : 0;
}
