// The simulator's network thread.
#include "platform/ads/worker.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <utility>

namespace platform::ads {

// Runs posted tasks one at a time on its own thread, ordered by due time on a clock that moves
// only through advance(). post() and post_at() fill a heap that run() drains, and wait_idle()
// blocks until nothing due is left or the worker stops. thread_ is the last member, so the mutex
// and queue exist before run() uses them.
Worker::Worker() : thread_([this] { run(); }) {}

Worker::~Worker() {
    stop();
}

void Worker::post_at(double due, Task task) {
    if (!task) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_) {
            return;
        }
        queue_.push_back(Entry{due, seq_++, std::move(task)});
        std::push_heap(queue_.begin(), queue_.end(), later);
    }
    wake_.notify_one();
}

void Worker::post(double delay, Task task) {
    double due = 0.0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A negative or non-finite delay counts as 0. At clock 2.0, a delay of 1.5 gives due time
        // 3.5.
        due = now_ + (std::isfinite(delay) && delay > 0.0 ? delay : 0.0);
    }
    post_at(due, std::move(task));
}

void Worker::advance(double seconds) {
    if (!std::isfinite(seconds) || seconds <= 0.0) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        now_ += seconds;
    }
    wake_.notify_one();
}

double Worker::now() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return now_;
}

void Worker::wait_idle() {
    if (on_worker_thread()) {
        return;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    // busy_ covers a task that has left the queue but is still running.
    idle_.wait(lock, [this] { return stopping_ || (!busy_ && !due_task_waiting()); });
}

void Worker::stop() {
    std::vector<Entry> dropped;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        dropped.swap(queue_);
    }
    wake_.notify_all();
    idle_.notify_all();
    // A thread cannot join itself; when a task calls stop(), run() leaves after that task.
    if (thread_.joinable() && !on_worker_thread()) {
        thread_.join();
    }
    // `dropped` goes here, outside the lock: a task's captures may have destructors of their own.
}

void Worker::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
        wake_.wait(lock, [this] { return stopping_ || due_task_waiting(); });
        if (stopping_) {
            return;
        }
        std::pop_heap(queue_.begin(), queue_.end(), later);
        Task task = std::move(queue_.back().task);
        queue_.pop_back();
        busy_ = true;
        // Tasks run unlocked, so they can post to this worker without deadlock.
        lock.unlock();
        try {
            task();
        } catch (const std::exception& e) {
            // A throwing callback must not take the process down with it; the thread goes on.
            std::fprintf(stderr, "ads: a network callback threw: %s\n", e.what());
        } catch (...) {
            std::fprintf(stderr, "ads: a network callback threw\n");
        }
        // Destroys the captures while unlocked and still busy, so their destructors may post too.
        task = nullptr;
        lock.lock();
        busy_ = false;
        idle_.notify_all();
    }
}

} // namespace platform::ads
