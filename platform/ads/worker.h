// The simulator's network thread: runs tasks once its clock reaches their due time, as a real network
// calls back from threads of its own. The main thread moves the clock with real frame time.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace platform::ads {

class Worker {
public:
    using Task = std::function<void()>;

    Worker();
    // Stops the thread; tasks that have not run are dropped.
    ~Worker();
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // Runs `task` on the worker once the clock reaches `due`; equal due times run in posting order.
    // Ignored once stopped. Safe from any thread.
    void post_at(double due, Task task);
    // The same, `delay` seconds from the clock's present reading.
    void post(double delay, Task task);
    // Moves the clock on (negative or non-finite amounts are ignored).
    void advance(double seconds);
    double now() const;
    // Blocks until every task due by now has run, tasks those tasks post for now included. Returns at once
    // on the worker thread itself.
    void wait_idle();
    // Ends the thread after the running task; idempotent; from the worker thread it only flags the stop.
    void stop();
    bool on_worker_thread() const { return std::this_thread::get_id() == thread_.get_id(); }

private:
    struct Entry {
        double due = 0.0;
        uint64_t seq = 0;
        Task task;
    };
    // Heap order: the earliest due (then the earliest posted) at the front.
    static bool later(const Entry& x, const Entry& y) {
        return x.due != y.due ? x.due > y.due : x.seq > y.seq;
    }
    bool due_task_waiting() const { return !queue_.empty() && queue_.front().due <= now_; }
    void run();

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::vector<Entry> queue_;
    double now_ = 0.0;
    uint64_t seq_ = 0;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace platform::ads
