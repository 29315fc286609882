// A counting operator new for the allocation benchmark: the program is linked with this file, counts
// every C++ heap allocation (the game's own; the GL driver and SDL allocate with malloc and are not
// counted) and writes the total to the file named by BB_ALLOC_OUT when it exits.
#include <execinfo.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

std::atomic<unsigned long> g_count{0};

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

void* counted(std::size_t n) {
    trace(g_count.fetch_add(1, std::memory_order_relaxed));
    if (void* p = std::malloc(n ? n : 1)) {
        return p;
    }
    throw std::bad_alloc();
}

void* counted_aligned(std::size_t n, std::align_val_t a) {
    trace(g_count.fetch_add(1, std::memory_order_relaxed));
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
    return counted(n);
}
void* operator new[](std::size_t n) {
    return counted(n);
}
void* operator new(std::size_t n, std::align_val_t a) {
    return counted_aligned(n, a);
}
void* operator new[](std::size_t n, std::align_val_t a) {
    return counted_aligned(n, a);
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
