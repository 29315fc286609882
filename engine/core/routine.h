// Timed sequences as C++20 coroutines: `co_await wait(seconds)` on game time, `co_await next_frame()`.
#pragma once

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <utility>

namespace engine {

class Engine;

class Routine {
public:
    struct promise_type {
        uint64_t id = 0;
        Engine* engine = nullptr;
        std::exception_ptr error;

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
        // Frames come from pools by size, so a sequence started mid-game allocates nothing once
        // one of its size has run before.
        static void* operator new(std::size_t size);
        static void operator delete(void* p, std::size_t size) noexcept;
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { reset(); }

    // Hands the coroutine over to the scheduler.
    Handle release() { return std::exchange(handle_, {}); }

private:
    void reset() {
        if (handle_) {
            handle_.destroy();
            handle_ = {};
        }
    }
    Handle handle_;
};

// Suspends until `seconds` of game time have passed, and at least until the next frame.
struct WaitAwaiter {
    double seconds = 0.0;
    bool realtime = false;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

// Suspends until the next frame.
struct NextFrameAwaiter {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

inline WaitAwaiter wait(double seconds) {
    return WaitAwaiter{seconds, false};
}
// Waits on real time, for things that count while the game is frozen (ad overlays).
inline WaitAwaiter wait_realtime(double seconds) {
    return WaitAwaiter{seconds, true};
}
inline NextFrameAwaiter next_frame() {
    return {};
}

// Stops a running sequence; empty once it has ended.
class RoutineHandle {
public:
    RoutineHandle() = default;
    RoutineHandle(Engine* engine, uint64_t id);

    void stop();
    bool running() const;
    explicit operator bool() const { return running(); }

private:
    // The engine while it lives; a handle kept past it reads as stopped.
    Engine* live_engine() const;

    std::weak_ptr<Engine* const> engine_;
    uint64_t id_ = 0;
};

} // namespace engine
