/*
 * Sends operator new and Bullet's allocations through one function, which adds to the matching
 * counter while a shared flag is on and then calls malloc. start_counting zeroes both counters
 * before raising the flag, and stop_counting lowers it before reading them, so spans cannot be
 * nested. Frees are not counted.
 */
#include "alloc_counter.h"

#include <LinearMath/btAlignedAllocator.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> g_counting{false};
std::atomic<long> g_ours{0};
std::atomic<long> g_bullet{0};

void* counted(std::size_t n, std::atomic<long>& counter) {
    if (g_counting.load(std::memory_order_relaxed)) {
        counter.fetch_add(1, std::memory_order_relaxed);
    }
    // malloc(0) may return null, which operator new would take for a failure and throw.
    return std::malloc(n ? n : 1);
}

void* bullet_malloc(size_t n) {
    return counted(n, g_bullet);
}

void bullet_free(void* p) {
    std::free(p);
}

// Initialising this constant is what installs the hook.
const bool g_bullet_hook = (btAlignedAllocSetCustom(bullet_malloc, bullet_free), true);

} // namespace

// This file replaces the global operator new and delete, so malloc and free pair up by design.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t n) {
    if (void* p = counted(n, g_ours)) {
        return p;
    }
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace physics_tests {

bool bullet_counted() {
    return g_bullet_hook;
}

void start_counting() {
    g_ours = 0;
    g_bullet = 0;
    g_counting = true;
}

AllocationCount stop_counting() {
    g_counting = false;
    return {g_ours.load(), g_bullet.load()};
}

} // namespace physics_tests
