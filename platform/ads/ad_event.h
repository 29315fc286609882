// An ad event handlers attach to; the network raises it, usually on its worker thread.
#pragma once

#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace platform::ads {

template <class... Args> class AdEvent {
public:
    using Handler = std::function<void(Args...)>;

    // Attaches a handler; handlers run in the order they were attached. Safe from any thread.
    void add(Handler handler) {
        std::lock_guard<std::mutex> lock(mutex_);
        handlers_.push_back(std::move(handler));
    }
    void clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        handlers_.clear();
    }
    bool empty() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return handlers_.empty();
    }

    // Network side: calls every handler. The list is copied first so a handler may attach more.
    void raise(Args... args) const {
        std::vector<Handler> copy;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            copy = handlers_;
        }
        for (const Handler& h : copy) {
            h(args...);
        }
    }

private:
    mutable std::mutex mutex_;
    std::vector<Handler> handlers_;
};

} // namespace platform::ads
