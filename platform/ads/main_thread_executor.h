// Network A's main-thread executor: any thread posts actions, the main thread runs them in posting order.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace platform::ads {

class MainThreadExecutor {
public:
    using Action = std::function<void()>;

    // Queues an action; safe from any thread. Empty actions are ignored.
    void post(Action action);
    // Main thread, once a frame: runs the actions queued before this call, oldest first, and returns how
    // many ran. Actions posted meanwhile (also by the running ones) wait for the next call. If an action
    // throws, the ones after it stay queued and the exception goes to the caller.
    size_t run_pending();
    size_t pending() const;

private:
    mutable std::mutex mutex_;
    std::deque<Action> queue_;
};

} // namespace platform::ads
