#pragma once
// The end of a test program that ran work on other threads. Qt's wait for a thread returns when
// the thread's work is over, while the thread is still running its exit handlers (Qt's own, which
// frees the thread's data block, and the TLS library's, which frees its per-thread error queue). A
// program whose end overtakes them has the leak check at exit run beside them, and what they had
// not yet freed is reported as lost. So a test program waits for those threads to be gone: the
// pools' before it returns, and the session bus's at its exit.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <QtCore/QThreadPool>

#include "app/state/workers.h"

namespace ondrika::testing {

// Waits until none of `threads` (ids in this process) is left, or `until` has passed.
inline void awaitGone(const std::vector<pid_t>& threads, std::chrono::steady_clock::time_point until) {
    for (const pid_t thread : threads) {
        const std::filesystem::path task = "/proc/self/task/" + std::to_string(thread);
        std::error_code error;
        while (std::filesystem::exists(task, error) && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
}

// The ids of this process's threads named `name` (the kernel keeps 15 bytes of a name).
inline std::vector<pid_t> threadsNamed(std::string_view name) {
    std::vector<pid_t> threads;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::ifstream comm(task.path() / "comm");
        std::string shown;
        if (std::getline(comm, shown) && shown == name.substr(0, 15)) {
            threads.push_back(static_cast<pid_t>(std::stoi(task.path().filename().string())));
        }
    }
    return threads;
}

// Ends `pool`'s threads and waits, at most `longest` in all, until none is left.
inline void endPoolThreads(QThreadPool& pool, std::chrono::milliseconds longest = std::chrono::seconds(5)) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point until = Clock::now() + longest;

    // One task on every thread the pool may have, all at once (each holds its thread until all
    // have started), so that each of the pool's threads is known by its id. Threads the pool's
    // work started keep the pool's thread name, so the name cannot tell them apart.
    struct Roll {
        std::mutex mutex;
        std::condition_variable arrived;
        std::vector<pid_t> threads;
    };
    const auto roll = std::make_shared<Roll>();
    const std::size_t count = static_cast<std::size_t>(pool.maxThreadCount());
    for (std::size_t task = 0; task < count; ++task) {
        pool.start([roll, count, until] {
            std::unique_lock lock(roll->mutex);
            roll->threads.push_back(gettid());
            roll->arrived.notify_all();
            roll->arrived.wait_until(lock, until, [&] { return roll->threads.size() >= count; });
        });
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    pool.waitForDone(static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0)));

    std::vector<pid_t> threads;
    {
        std::lock_guard lock(roll->mutex);
        threads = roll->threads;
    }
    awaitGone(threads, until);
}

// Ends the threads of the state's pool and of Qt's own (which Qt's painter uses), as above.
inline void endPoolThreads() {
    endPoolThreads(workers());
    endPoolThreads(*QThreadPool::globalInstance());
}

// Qt's session-bus connections run on a thread of their own, named "QDBusConnection", which Qt's
// own exit handler stops after main has returned, with the same wait. Called first in main, before
// anything uses the bus, this registers a handler that runs after Qt's (the last registered runs
// first) and before the leak check at exit, and waits until that thread is gone (5 s at most).
inline void awaitBusThreadAtExit() {
    std::atexit(+[] { awaitGone(threadsNamed("QDBusConnection"), std::chrono::steady_clock::now() + std::chrono::seconds(5)); });
}

}  // namespace ondrika::testing
