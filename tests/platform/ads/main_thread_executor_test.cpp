// Network A's main-thread executor: posts from other threads run on the caller, in posting order.
#include "platform/ads/main_thread_executor.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

namespace platform::ads {
namespace {

// Checks a queue that takes actions from any thread and runs them on the thread that calls
// run_pending. The tests cover order under two concurrent producers, actions posted from within a
// running action, and an action that throws. They rely on run_pending taking only what was queued
// when it started and returning the number of actions it ran.
TEST(MainThreadExecutor, ActionsPostedFromOtherThreadsRunOnTheCallerInPostingOrder) {
    MainThreadExecutor executor;
    const std::thread::id main = std::this_thread::get_id();
    // The list and the flag below have no lock because the actions touch them only on the draining
    // thread; the producers just post.
    std::vector<int> order;
    bool all_on_main = true;
    constexpr int kPerThread = 200;
    auto producer = [&](int base) {
        for (int i = 0; i < kPerThread; ++i) {
            executor.post([&, value = base + i] {
                all_on_main = all_on_main && std::this_thread::get_id() == main;
                order.push_back(value);
            });
        }
    };
    std::thread first(producer, 0);
    std::thread second(producer, 1000);
    // Runs while the producers are still posting.
    while (order.size() < 2 * kPerThread) {
        executor.run_pending();
        std::this_thread::yield();
    }
    first.join();
    second.join();
    EXPECT_TRUE(all_on_main);
    // Each producer's actions keep their order, whatever the interleaving.
    int last_first = -1;
    // Each start value is one below its producer's first number, so the first check expects 0 for
    // one and 1000 for the other.
    int last_second = 999;
    for (int v : order) {
        // The ranges 0 to 199 and 1000 to 1199 don't overlap, so the value alone tells which
        // producer posted it.
        int& last = v < 1000 ? last_first : last_second;
        EXPECT_EQ(v, last + 1);
        last = v;
    }
}

TEST(MainThreadExecutor, ActionsPostedWhileRunningWaitForTheNextRun) {
    MainThreadExecutor executor;
    std::vector<std::string> ran;
    executor.post([&] {
        ran.push_back("first");
        // Queued during the first run, so it is left out of that run's count of 2 and makes up the
        // second run's count of 1. An action that keeps reposting itself therefore can't trap the
        // caller.
        executor.post([&] { ran.push_back("posted by first"); });
    });
    executor.post([&] { ran.push_back("second"); });
    EXPECT_EQ(executor.run_pending(), 2u);
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(executor.run_pending(), 1u);
    EXPECT_EQ(ran.back(), "posted by first");
    EXPECT_EQ(executor.run_pending(), 0u);
}

TEST(MainThreadExecutor, ThrowingActionLeavesTheRestQueuedInOrder) {
    MainThreadExecutor executor;
    std::vector<int> ran;
    executor.post([&] { ran.push_back(1); });
    executor.post([] { throw std::runtime_error("boom"); });
    executor.post([&] { ran.push_back(3); });
    executor.post([&] { ran.push_back(4); });
    // Action 1 has run and the throwing one is used up, so 3 and 4 remain. The later post of 5
    // goes behind them, which gives the count of 3 and the order 1, 3, 4, 5.
    EXPECT_THROW(executor.run_pending(), std::runtime_error);
    executor.post([&] { ran.push_back(5); });
    EXPECT_EQ(executor.run_pending(), 3u);
    EXPECT_EQ(ran, (std::vector<int>{1, 3, 4, 5}));
}

} // namespace
} // namespace platform::ads
