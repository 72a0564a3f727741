#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <vector>

#include "core/util/cancel.h"

namespace ondrika {

// Runs `work(input, token)` for every input with at most `maxInFlight` running at once and
// returns the results in input order. Every call gets a child of `cancel`: cancelling the caller
// stops them all, and the first failure cancels the siblings and is rethrown (a Cancelled
// caused by that cancellation is not what gets reported). Work that must not fail the whole run
// catches its own errors and returns an empty result.
template <class Input, class Work>
auto parallelMap(const std::vector<Input>& inputs, std::size_t maxInFlight, const CancelToken& cancel,
                 Work work) -> std::vector<std::invoke_result_t<Work&, const Input&, const CancelToken&>> {
    using Result = std::invoke_result_t<Work&, const Input&, const CancelToken&>;
    cancel.throwIfCancelled();
    std::vector<std::optional<Result>> slots(inputs.size());
    const CancelToken group = cancel.child();
    std::atomic<std::size_t> next{0};
    std::mutex failureMutex;
    std::exception_ptr failure;
    bool failureIsCancel = false;

    auto worker = [&] {
        for (;;) {
            const std::size_t index = next.fetch_add(1);
            if (index >= inputs.size() || group.isCancelled()) return;
            try {
                slots[index].emplace(work(inputs[index], group));
            } catch (const Cancelled&) {
                std::lock_guard lock(failureMutex);
                if (!failure) {
                    failure = std::current_exception();
                    failureIsCancel = true;
                }
                group.cancel();
                return;
            } catch (...) {
                std::lock_guard lock(failureMutex);
                if (!failure || failureIsCancel) {
                    failure = std::current_exception();
                    failureIsCancel = false;
                }
                group.cancel();
                return;
            }
        }
    };

    const std::size_t threads = std::min(std::max<std::size_t>(maxInFlight, 1), inputs.size());
    std::vector<std::thread> pool;
    pool.reserve(threads);
    try {
        for (std::size_t i = 0; i < threads; ++i) pool.emplace_back(worker);
    } catch (...) {
        // No thread could be started: stop and join the ones that were before reporting it
        // (a joinable thread left behind would end the process).
        group.cancel();
        for (auto& thread : pool) thread.join();
        throw;
    }
    for (auto& thread : pool) thread.join();

    cancel.throwIfCancelled();
    if (failure) std::rethrow_exception(failure);
    std::vector<Result> results;
    results.reserve(slots.size());
    for (auto& slot : slots) results.push_back(std::move(*slot));
    return results;
}

}  // namespace ondrika
