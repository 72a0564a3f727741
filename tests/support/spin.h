#pragma once

#include <chrono>
#include <thread>

namespace ondrika::testing {

// Waits without sleeping until `done` holds, giving up after ten seconds so that a fault fails
// the test instead of hanging it. True when `done` came to hold.
template <class Done>
bool spinUntil(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::yield();
    }
    return true;
}

}  // namespace ondrika::testing
