// Network A's main-thread executor.
#include "platform/ads/main_thread_executor.h"

#include <utility>

namespace platform::ads {

void MainThreadExecutor::post(Action action) {
    if (!action) {
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(std::move(action));
}

size_t MainThreadExecutor::run_pending() {
    {
        // Nearly every frame has nothing to run; an empty deque already costs two allocations.
        std::lock_guard<std::mutex> lock(mutex_);
        if (queue_.empty()) {
            return 0;
        }
    }
    std::deque<Action> batch;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        batch.swap(queue_);
    }
    size_t ran = 0;
    try {
        while (!batch.empty()) {
            Action action = std::move(batch.front());
            batch.pop_front();
            ++ran;
            action();
        }
    } catch (...) {
        // Put the untouched rest back in front of anything posted meanwhile, keeping the order.
        std::lock_guard<std::mutex> lock(mutex_);
        while (!batch.empty()) {
            queue_.push_front(std::move(batch.back()));
            batch.pop_back();
        }
        throw;
    }
    return ran;
}

size_t MainThreadExecutor::pending() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return queue_.size();
}

} // namespace platform::ads
