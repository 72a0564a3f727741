#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <utility>
#include <vector>

namespace ondrika::bench {

// The middle value of `values` (the upper one of the two middles for an even count).
inline double median(std::vector<double> values) {
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2), values.end());
    return values[values.size() / 2];
}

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
    return median(std::move(times));
}

}  // namespace ondrika::bench
