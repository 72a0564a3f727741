#pragma once

#include <algorithm>
#include <cstddef>
#include <type_traits>
#include <vector>

#include "core/util/cancel.h"
#include "core/util/parallel.h"

namespace ondrika::KalshiBatches {

// The venue's requests go out in consecutive batches of eight: every request of a batch starts
// together and the whole batch finishes before the next one starts.
inline constexpr std::size_t size = 8;

// `work(input, token)` for every input, batch after batch; results in input order. Work that
// must not stop the run catches its own failures.
template <class Input, class Work>
auto run(const std::vector<Input>& inputs, const CancelToken& cancel, Work work)
    -> std::vector<std::invoke_result_t<Work&, const Input&, const CancelToken&>> {
    std::vector<std::invoke_result_t<Work&, const Input&, const CancelToken&>> results;
    results.reserve(inputs.size());
    for (std::size_t start = 0; start < inputs.size(); start += size) {
        const std::vector<Input> batch(inputs.begin() + static_cast<std::ptrdiff_t>(start),
                                       inputs.begin() + static_cast<std::ptrdiff_t>(std::min(start + size, inputs.size())));
        for (auto& result : parallelMap(batch, size, cancel, work)) results.push_back(std::move(result));
    }
    return results;
}

}  // namespace ondrika::KalshiBatches
