// The simulator's worker: tasks run on its own thread once the clock reaches them, earliest first.
#include "platform/ads/worker.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform::ads {
namespace {

// Recorder tasks are posted from the test thread and the worker's clock is moved with advance(),
// so a test decides exactly when a task becomes due. Each recorder takes mutex, appends its name
// to ran and checks that it is off the test's thread. Since that happens elsewhere, wait_idle()
// has to come before snapshot() or the list could be read too early. worker is declared last and
// so destroyed first, while the mutex and list its tasks use still exist.
class WorkerTest : public ::testing::Test {
protected:
    std::function<void()> record(std::string name) {
        return [this, name] {
            std::lock_guard<std::mutex> lock(mutex);
            ran.push_back(name);
            on_other_thread = on_other_thread && std::this_thread::get_id() != main;
        };
    }
    std::vector<std::string> snapshot() {
        std::lock_guard<std::mutex> lock(mutex);
        return ran;
    }

    const std::thread::id main = std::this_thread::get_id();
    std::mutex mutex;
    std::vector<std::string> ran;
    bool on_other_thread = true;
    Worker worker;
};

TEST_F(WorkerTest, TasksRunOnTheWorkerWhenTheClockReachesThemEarliestFirst) {
    worker.post(1.0, record("late"));
    worker.post(0.5, record("early"));
    worker.post(0.5, record("early, posted second"));
    worker.post(0.0, record("now"));
    worker.wait_idle();
    EXPECT_EQ(snapshot(), std::vector<std::string>{"now"});
    // Stops a hundredth short of the two tasks due at 0.5; the next 0.01 reaches them, while
    // "late" still waits for 1.0.
    worker.advance(0.49);
    worker.wait_idle();
    EXPECT_EQ(snapshot().size(), 1u);
    worker.advance(0.01);
    worker.wait_idle();
    EXPECT_EQ(snapshot(), (std::vector<std::string>{"now", "early", "early, posted second"}));
    worker.advance(5.0);
    worker.wait_idle();
    EXPECT_EQ(snapshot().back(), "late");
    EXPECT_TRUE(on_other_thread);
}

TEST_F(WorkerTest, WaitIdleIncludesWhatRunningTasksPostForNow) {
    // The inner post comes from the worker's own thread while a task is running, so post() has to
    // be callable from inside a task.
    worker.post(0.0, [this] { worker.post(0.0, record("chained")); });
    worker.wait_idle();
    EXPECT_EQ(snapshot(), std::vector<std::string>{"chained"});
}

TEST_F(WorkerTest, StopDropsWhatHasNotRunAndLaterPostsAreIgnored) {
    worker.post(1.0, record("never"));
    worker.stop();
    worker.post(0.0, record("after stop"));
    worker.advance(2.0);
    worker.wait_idle();
    EXPECT_TRUE(snapshot().empty());
}

TEST_F(WorkerTest, ThrowingTaskDoesNotStopTheWorker) {
    worker.post(0.0, [] { throw std::runtime_error("callback fault"); });
    // Queued behind the throwing task for the same moment, so it runs only if the exception ended
    // neither the thread nor the queue.
    worker.post(0.0, record("next"));
    worker.wait_idle();
    EXPECT_EQ(snapshot(), std::vector<std::string>{"next"});
}

} // namespace
} // namespace platform::ads
