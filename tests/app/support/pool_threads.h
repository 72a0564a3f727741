#pragma once
// The end of a test program that ran work on Qt's thread pool. Qt's wait for a pool thread returns
// when the thread's work is over, while the thread is still running its exit handlers (Qt's own,
// which frees the thread's data block, and the TLS library's, which frees its per-thread error
// queue). A program that returns at that moment has the leak check at exit run beside them, and
// what they had not yet freed is reported as lost. So a test program ends the pool's threads and
// waits for them to be gone before it returns.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <QtCore/QThreadPool>

namespace ondrika::testing {

// Ends the pool's threads and waits, at most `longest` in all, until none is left.
inline void endPoolThreads(std::chrono::milliseconds longest = std::chrono::seconds(5)) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point until = Clock::now() + longest;
    QThreadPool* pool = QThreadPool::globalInstance();

    // One task on every thread the pool may have, all at once (each holds its thread until all
    // have started), so that each of the pool's threads is known by its id. Threads the pool's
    // work started keep the pool's thread name, so the name cannot tell them apart.
    struct Roll {
        std::mutex mutex;
        std::condition_variable arrived;
        std::vector<pid_t> threads;
    };
    const auto roll = std::make_shared<Roll>();
    const std::size_t count = static_cast<std::size_t>(pool->maxThreadCount());
    for (std::size_t task = 0; task < count; ++task) {
        pool->start([roll, count, until] {
            std::unique_lock lock(roll->mutex);
            roll->threads.push_back(gettid());
            roll->arrived.notify_all();
            roll->arrived.wait_until(lock, until, [&] { return roll->threads.size() >= count; });
        });
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    pool->waitForDone(static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0)));

    std::vector<pid_t> threads;
    {
        std::lock_guard lock(roll->mutex);
        threads = roll->threads;
    }
    for (const pid_t thread : threads) {
        const std::filesystem::path task = "/proc/self/task/" + std::to_string(thread);
        std::error_code error;
        while (std::filesystem::exists(task, error) && Clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
}

}  // namespace ondrika::testing
