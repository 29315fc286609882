// A counting operator new for the allocation benchmark: the program is linked with this file, counts
// every C++ heap allocation the game makes and writes the total to the file named by BB_ALLOC_OUT when
// it exits. The GL driver's allocations are not the game's: SDL and most of Mesa use malloc, and what
// the software rasteriser's shader compiler (C++) allocates through operator new is told apart by
// where the call comes from: the program itself counts, the C++ library counts when the program
// called it, any other library does not.
#include <execinfo.h>
#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

std::atomic<unsigned long> g_count{0};

struct CodeRange {
    uintptr_t lo = 0;
    uintptr_t hi = 0;
    bool contains(uintptr_t a) const { return a >= lo && a < hi; }
};

// The executable code of the program and of the C++ library, both loaded before main.
struct Ranges {
    CodeRange program;
    CodeRange cxx_library;
};

void widen(CodeRange& r, const dl_phdr_info& info) {
    for (int i = 0; i < info.dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = info.dlpi_phdr[i];
        if (ph.p_type != PT_LOAD || !(ph.p_flags & PF_X)) {
            continue;
        }
        const uintptr_t lo = info.dlpi_addr + ph.p_vaddr;
        const uintptr_t hi = lo + ph.p_memsz;
        r.lo = r.lo == 0 ? lo : std::min(r.lo, lo);
        r.hi = std::max(r.hi, hi);
    }
}

const Ranges& ranges() {
    static const Ranges found = [] {
        Ranges r;
        dl_iterate_phdr(
            [](dl_phdr_info* info, size_t, void* data) {
                auto* out = static_cast<Ranges*>(data);
                const char* name = info->dlpi_name ? info->dlpi_name : "";
                if (name[0] == '\0') {
                    widen(out->program, *info);
                } else if (std::strstr(name, "libstdc++")) {
                    widen(out->cxx_library, *info);
                }
                return 0;
            },
            &r);
        return r;
    }();
    return found;
}

thread_local bool g_classifying = false;

// Whether an allocation called from `caller` is the game's.
bool the_games(void* caller) {
    const Ranges& r = ranges();
    const auto at = reinterpret_cast<uintptr_t>(caller);
    if (r.program.contains(at)) {
        return true;
    }
    if (!r.cxx_library.contains(at) || g_classifying) {
        return false;
    }
    // Called by the C++ library (a string or a container growing): whoever called the library decides.
    g_classifying = true;
    void* frames[32];
    const int depth = backtrace(frames, 32);
    bool games = false;
    bool past_library = false;
    for (int i = 0; i < depth; ++i) {
        const auto f = reinterpret_cast<uintptr_t>(frames[i]);
        if (r.cxx_library.contains(f)) {
            past_library = true;
            continue;
        }
        if (past_library) {
            games = r.program.contains(f);
            break;
        }
    }
    g_classifying = false;
    return games;
}

struct Report {
    ~Report() {
        if (const char* path = std::getenv("BB_ALLOC_OUT")) {
            if (std::FILE* f = std::fopen(path, "w")) {
                std::fprintf(f, "%lu\n", g_count.load());
                std::fclose(f);
            }
        }
    }
} g_report;

// BB_ALLOC_TRACE=N: the call stacks of the allocations after the first N (100, or BB_ALLOC_TRACE_COUNT)
// go to stderr, to find who allocates in a steady frame.
const long g_trace_from = [] {
    const char* v = std::getenv("BB_ALLOC_TRACE");
    return v ? std::atol(v) : -1L;
}();
const long g_trace_count = [] {
    const char* v = std::getenv("BB_ALLOC_TRACE_COUNT");
    return v ? std::atol(v) : 100L;
}();
// BB_ALLOC_TRACE_EVERY=K: only every K-th of them, a sample of a long run.
const long g_trace_every = [] {
    const char* v = std::getenv("BB_ALLOC_TRACE_EVERY");
    return v && std::atol(v) > 0 ? std::atol(v) : 1L;
}();
thread_local bool g_in_trace = false;

void trace(unsigned long n) {
    if (g_trace_from < 0 || g_in_trace || n < static_cast<unsigned long>(g_trace_from) ||
        n >= static_cast<unsigned long>(g_trace_from + g_trace_count) ||
        (n - static_cast<unsigned long>(g_trace_from)) % static_cast<unsigned long>(g_trace_every) != 0) {
        return;
    }
    g_in_trace = true;
    void* frames[16];
    const int depth = backtrace(frames, 16);
    const char sep[] = "--\n";
    (void)!write(2, sep, sizeof sep - 1);
    backtrace_symbols_fd(frames + 2, depth - 2, 2);
    g_in_trace = false;
}

void* counted(std::size_t n, void* caller) {
    if (the_games(caller)) {
        trace(g_count.fetch_add(1, std::memory_order_relaxed));
    }
    if (void* p = std::malloc(n ? n : 1)) {
        return p;
    }
    throw std::bad_alloc();
}

void* counted_aligned(std::size_t n, std::align_val_t a, void* caller) {
    if (the_games(caller)) {
        trace(g_count.fetch_add(1, std::memory_order_relaxed));
    }
    const std::size_t align = static_cast<std::size_t>(a);
    if (void* p = std::aligned_alloc(align, (n + align - 1) / align * align)) {
        return p;
    }
    throw std::bad_alloc();
}

} // namespace

// malloc and free pair up by design in this file.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t n) {
    return counted(n, __builtin_return_address(0));
}
void* operator new[](std::size_t n) {
    return counted(n, __builtin_return_address(0));
}
void* operator new(std::size_t n, std::align_val_t a) {
    return counted_aligned(n, a, __builtin_return_address(0));
}
void* operator new[](std::size_t n, std::align_val_t a) {
    return counted_aligned(n, a, __builtin_return_address(0));
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
