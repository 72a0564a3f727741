#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace ondrika::bench {

// The median time of one call in milliseconds, over enough calls to fill about half a second.
inline double medianMilliseconds(const std::function<void()>& work) {
    using Clock = std::chrono::steady_clock;
    work();  // warm caches, compiled patterns and per-thread parsers
    std::vector<double> times;
    const auto deadline = Clock::now() + std::chrono::milliseconds(500);
    while (times.size() < 7 || (Clock::now() < deadline && times.size() < 2000)) {
        const auto start = Clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::nth_element(times.begin(), times.begin() + static_cast<std::ptrdiff_t>(times.size() / 2), times.end());
    return times[times.size() / 2];
}

}  // namespace ondrika::bench
