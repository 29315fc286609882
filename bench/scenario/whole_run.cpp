// Whole-run simulation speed: the headless autoplay of the real executable, pinned to one core, at the
// authored level and at the generator's ten-times level, with frames per second and peak memory.
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// One play of the game as measured from outside: run_game() takes the times and memory from the
// clock and the kernel, and read_summary() fills frames, outcome and harness_s from the child's
// printed text. The defaults stay for whatever the child did not print, so a program that never
// started shows 0 frames and outcome unknown.
struct Run {
    long frames = 0;
    std::string outcome = "unknown";
    double wall_s = 0.0;
    double cpu_s = 0.0;
    long peak_kb = 0;
    double harness_s = 0.0; // the autoplay's own decisions, as the program reports them
};

// The first CPU this process may use: every child runs there, its worker threads included.
int first_cpu() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        // Asks for the lowest allowed CPU instead of assuming CPU 0, because a process confined to
        // CPUs 4-7, say, could not pin its child to 0.
        for (int c = 0; c < CPU_SETSIZE; ++c) {
            if (CPU_ISSET(c, &set)) {
                return c;
            }
        }
    }
    return 0;
}

double seconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

// "summary: scene Gameplay, level complete, 11020 frames, 183.7 s simulated" and the autoplay line.
void read_summary(const std::string& out, Run& run) {
    size_t at = 0;
    while (at < out.size()) {
        // A last line without a newline still counts: end becomes the text's size, and at then
        // steps past it and ends the loop.
        size_t end = out.find('\n', at);
        if (end == std::string::npos) {
            end = out.size();
        }
        const std::string line = out.substr(at, end - at);
        if (line.rfind("summary:", 0) == 0) {
            const size_t f = line.find(" frames");
            // Searches backwards from " frames" for the nearest ", ", so commas earlier in the
            // line do not matter. In the sample line above that lands just before 11020, and atol
            // stops at the space after it.
            const size_t comma = line.rfind(", ", f);
            if (f != std::string::npos && comma != std::string::npos) {
                run.frames = std::atol(line.c_str() + comma + 2);
            }
        } else if (line.rfind("harness: the autoplay took ", 0) == 0) {
            // The program prints this figure in milliseconds; it is kept in seconds so that
            // print() can subtract it from wall_s.
            run.harness_s = std::atof(line.c_str() + std::strlen("harness: the autoplay took ")) / 1000.0;
        } else if (line.rfind("autoplay: ", 0) == 0) {
            run.outcome = line.find("level completed") != std::string::npos ? "completed" : "not-completed";
            // Tested after the level result, so a death overrides whatever the same line said
            // about completion.
            if (line.find("the creature died") != std::string::npos) {
                run.outcome = "creature-died";
            }
        }
        at = end + 1;
    }
}

// Plays the game once in a child process and blocks until it exits. Standard output comes back
// through a pipe for read_summary(), and the resource use comes from the wait call, so it belongs
// to this child and not to the bench.
Run run_game(const std::string& assets, const std::vector<std::string>& extra, const std::string& data_dir) {
    std::vector<std::string> args{BB_EXE, "--headless", "--autoplay", "--data-dir", data_dir};
    args.insert(args.end(), extra.begin(), extra.end());
    // These pointers lead into the strings of args, so args must not grow or change between here
    // and execv, which also needs the closing null.
    std::vector<char*> argv;
    for (auto& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    const std::string assets_env = "BASEBREAKER_ASSETS=" + assets;
    const int cpu = first_cpu();

    int out[2];
    if (pipe(out) != 0) {
        std::perror("pipe");
        std::exit(1);
    }
    // Started before the fork and read after the wait, so wall_s includes process start, asset
    // loading and exit as well as the frames.
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        // Done in the child before execv, since affinity survives exec and is inherited by
        // threads. The bench process itself stays unpinned.
        sched_setaffinity(0, sizeof one, &one);
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        if (FILE* null = std::fopen("/dev/null", "w")) {
            dup2(fileno(null), 2);
        }
        // putenv keeps the pointer and does not copy the text, so assets_env has to stay alive
        // until execv has built the new environment.
        putenv(const_cast<char*>(assets_env.c_str()));
        execv(argv[0], argv.data());
        // Reached only when execv failed. _exit skips the stdio flush, which would otherwise write
        // out the child's copy of any text the parent had buffered before the fork.
        _exit(127);
    }
    // The parent must drop its write end, or the read loop below would never see end of file after
    // the child exits.
    close(out[1]);
    std::string text;
    char buf[4096];
    ssize_t n = 0;
    // The pipe is drained before waiting: a child that filled it would block in its write while
    // the parent blocked in wait4.
    while ((n = read(out[0], buf, sizeof buf)) > 0) {
        text.append(buf, static_cast<size_t>(n));
    }
    close(out[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    Run run;
    run.wall_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.cpu_s = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    // Linux reports ru_maxrss in kilobytes; print() divides by 1024 for megabytes.
    run.peak_kb = usage.ru_maxrss;
    read_summary(text, run);
    return run;
}

// Sorts its own copy by wall time and returns one whole run, so its frames, CPU time and memory
// belong together. The list must not be empty. Three runs give index 1; four give index 2, the
// slower of the middle pair.
Run median_of(std::vector<Run> runs) {
    std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.wall_s < b.wall_s; });
    return runs[runs.size() / 2];
}

void print(int scale, const char* kind, const Run& r) {
    // With 11020 frames in 2.0 s this is 5510 fps and 181.5 us per frame; if 0.5 s of that was the
    // autoplay, game_fps is 11020 / 1.5 = 7347. A zero divisor prints 0.
    const double fps = r.wall_s > 0.0 ? static_cast<double>(r.frames) / r.wall_s : 0.0;
    const double us = r.frames > 0 ? r.wall_s * 1e6 / static_cast<double>(r.frames) : 0.0;
    // The game without the scripted player's own work.
    const double game_s = r.wall_s - r.harness_s;
    const double game_fps = game_s > 0.0 ? static_cast<double>(r.frames) / game_s : 0.0;
    std::printf(
        "RESULT scale=%d run=%s frames=%ld outcome=%s wall_s=%.3f cpu_s=%.3f fps=%.0f us_per_frame=%.1f "
        "peak_mb=%.1f harness_ms=%.1f game_fps=%.0f\n",
        scale, kind, r.frames, r.outcome.c_str(), r.wall_s, r.cpu_s, fps, us,
        static_cast<double>(r.peak_kb) / 1024.0, r.harness_s * 1000.0, game_fps);
    // Shows each result as soon as it is measured, even when the output goes to a file or a pipe.
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    int runs = 3;
    long stretch = 10000;
    std::string seed = "7";
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--runs" && i + 1 < argc) {
            // Text that is not a number reads as 0 and is raised to 1, so median_of() always has a
            // run to pick.
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--stretch" && i + 1 < argc) {
            stretch = std::max(1L, std::atol(argv[++i]));
        } else if (a == "--seed" && i + 1 < argc) {
            seed = argv[++i];
        } else {
            std::fprintf(stderr, "usage: %s [--runs R] [--stretch FRAMES] [--seed N]\n", argv[0]);
            return 2;
        }
    }
    // The process id in the name keeps two benches running at once out of each other's files.
    const fs::path scratch = fs::temp_directory_path() / ("bb_whole_run_" + std::to_string(getpid()));
    fs::remove_all(scratch);
    fs::create_directories(scratch);
    // The ten-times level played as "Gameplay", so the menu and the autoplay reach it as they do the real
    // one.
    const fs::path x10 = scratch / "assets_x10";
    fs::copy(BB_ASSETS_DIR, x10, fs::copy_options::recursive);
    if (!fs::exists(x10 / "scenes" / "Gameplay_x10.json")) {
        std::fprintf(stderr, "bench_whole_run: no scenes/Gameplay_x10.json under %s\n", BB_ASSETS_DIR);
        return 1;
    }
    // Only the scratch copy's level is replaced; the authored assets are read and left as they
    // were.
    fs::copy_file(x10 / "scenes" / "Gameplay_x10.json", x10 / "scenes" / "Gameplay.json",
                  fs::copy_options::overwrite_existing);
    std::printf("bench_whole_run: %s, seed %s, pinned to one core, median of %d\n", BB_EXE, seed.c_str(),
                runs);

    int dir = 0;
    // Every run gets an empty data directory of its own, so nothing one run saves can affect the
    // next. With the default three runs that makes ten, data0 to data9.
    auto fresh = [&] {
        const fs::path d = scratch / ("data" + std::to_string(dir++));
        fs::create_directories(d);
        return d.string();
    };
    const std::vector<std::pair<int, std::string>> scales = {{1, BB_ASSETS_DIR}, {10, x10.string()}};
    // Indexed like scales: 0 is the authored level and 1 the ten-times one, which the ratio at the
    // end relies on.
    Run stretch_runs[2];
    for (size_t s = 0; s < scales.size(); ++s) {
        const auto& [scale, assets] = scales[s];
        // The whole run at scale 1 is short enough to repeat; at scale 10 one run says enough.
        std::vector<Run> full;
        for (int i = 0; i < (scale == 1 ? runs : 1); ++i) {
            full.push_back(run_game(assets, {"--seed", seed}, fresh()));
        }
        print(scale, "full", median_of(full));
        // The same first stretch of play at both scales, so the cost per frame compares like for like.
        std::vector<Run> part;
        for (int i = 0; i < runs; ++i) {
            part.push_back(run_game(assets, {"--seed", seed, "--frames", std::to_string(stretch)}, fresh()));
        }
        stretch_runs[s] = median_of(part);
        print(scale, "stretch", stretch_runs[s]);
    }
    // Both values are seconds per frame, and the unit cancels in the ratio: 10000 frames in 1.0 s
    // against 4.0 s prints 4.00. The floor of 1 avoids dividing by zero when no frame count was
    // read.
    const double us1 = stretch_runs[0].wall_s / static_cast<double>(std::max(1L, stretch_runs[0].frames));
    const double us10 = stretch_runs[1].wall_s / static_cast<double>(std::max(1L, stretch_runs[1].frames));
    std::printf("RATIO stretch us_per_frame scale10/scale1=%.2f\n", us1 > 0.0 ? us10 / us1 : 0.0);
    fs::remove_all(scratch);
    return 0;
}
