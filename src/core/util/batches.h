#pragma once

#include <algorithm>
#include <cstddef>
#include <type_traits>
#include <vector>

#include "core/util/cancel.h"
#include "core/util/parallel.h"

namespace ondrika::Batches {

// `work(input, token)` for every input in consecutive batches of `size` (at least one): every
// call of a batch starts together and the whole batch finishes before the next one starts, so a
// slow call holds up the next batch. Results in input order. Failures and cancellation are those
// of parallelMap; work that must not stop the run catches its own failures.
template <class Input, class Work>
auto run(const std::vector<Input>& inputs, std::size_t size, const CancelToken& cancel, Work work)
    -> std::vector<std::invoke_result_t<Work&, const Input&, const CancelToken&>> {
    const std::size_t batchSize = std::max<std::size_t>(size, 1);
    std::vector<std::invoke_result_t<Work&, const Input&, const CancelToken&>> results;
    results.reserve(inputs.size());
    for (std::size_t start = 0; start < inputs.size(); start += batchSize) {
        const std::vector<Input> batch(
            inputs.begin() + static_cast<std::ptrdiff_t>(start),
            inputs.begin() + static_cast<std::ptrdiff_t>(std::min(start + batchSize, inputs.size())));
        for (auto& result : parallelMap(batch, batchSize, cancel, work)) results.push_back(std::move(result));
    }
    return results;
}

}  // namespace ondrika::Batches
