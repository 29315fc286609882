// When each frame reached the window: loaded into the game (LD_PRELOAD), it wraps SDL_GL_SwapWindow and,
// at exit, writes one line per shown frame to the file named by BB_FRAME_CLOCK (milliseconds since the
// library was loaded, which is before main). It changes nothing the game does, so any build of the game
// can be measured the same way: bench/run uses it for the longest frames when play starts.
#include <SDL.h>
#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Frames {
    Clock::time_point loaded = Clock::now();
    std::vector<double> shown;
    Frames() { shown.reserve(1 << 16); }
    ~Frames() {
        const char* path = std::getenv("BB_FRAME_CLOCK");
        std::FILE* f = path ? std::fopen(path, "w") : nullptr;
        if (!f) {
            return;
        }
        for (double ms : shown) {
            std::fprintf(f, "%.3f\n", ms);
        }
        std::fclose(f);
    }
};

Frames& frames() {
    static Frames f;
    return f;
}

// Made when the library loads, so its clock starts before the game's main.
const bool kStarted = (frames(), true);

} // namespace

extern "C" void SDL_GL_SwapWindow(SDL_Window* window) {
    using Swap = void (*)(SDL_Window*);
    static auto real = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "SDL_GL_SwapWindow"));
    if (real) {
        real(window);
    }
    Frames& f = frames();
    f.shown.push_back(std::chrono::duration<double, std::milli>(Clock::now() - f.loaded).count());
}
