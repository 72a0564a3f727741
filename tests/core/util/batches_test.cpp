#include "core/util/batches.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <numeric>
#include <stdexcept>
#include <thread>

#include "support/spin.h"

namespace ondrika {
namespace {

using namespace std::chrono_literals;

// 0, 1, ... count - 1.
std::vector<int> range(int count) {
    std::vector<int> values(static_cast<std::size_t>(count));
    std::iota(values.begin(), values.end(), 0);
    return values;
}

using testing::spinUntil;

TEST(Batches, EachBatchStartsTogetherAndEndsBeforeTheNextStarts) {
    // The Kalshi requests go in batches of eight, the Polymarket US quotes in batches of four.
    // Every call waits until the whole of its batch has started, which only ends if the batch
    // runs at once; and it notes how many calls had finished when it began.
    for (const std::size_t size : {8u, 4u}) {
        SCOPED_TRACE(size);
        const auto inputs = range(21);
        std::vector<std::atomic<int>> startedInBatch((inputs.size() + size - 1) / size);
        std::atomic<int> finished{0};
        std::atomic<int> inFlight{0}, peak{0};
        std::mutex mutex;
        std::vector<int> finishedAtStart(inputs.size(), -1);
        std::atomic<bool> batchRanTogether{true};

        const auto results = Batches::run(inputs, size, CancelToken(), [&](const int& i, const CancelToken&) {
            const std::size_t batch = static_cast<std::size_t>(i) / size;
            const int batchLength = static_cast<int>(std::min(size, inputs.size() - batch * size));
            {
                std::lock_guard lock(mutex);
                finishedAtStart[static_cast<std::size_t>(i)] = finished.load();
            }
            const int now = ++inFlight;
            for (int seen = peak.load(); now > seen && !peak.compare_exchange_weak(seen, now);) {
            }
            ++startedInBatch[batch];
            if (!spinUntil([&] { return startedInBatch[batch].load() == batchLength; })) batchRanTogether = false;
            --inFlight;
            ++finished;
            return "item " + std::to_string(i);
        });

        EXPECT_TRUE(batchRanTogether);
        EXPECT_EQ(peak.load(), static_cast<int>(size));
        ASSERT_EQ(results.size(), inputs.size());
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            EXPECT_EQ(results[i], "item " + std::to_string(i));
            // Every call of the earlier batches had finished, and none of this one.
            EXPECT_EQ(finishedAtStart[i], static_cast<int>(i / size * size)) << "item " << i;
        }
    }
}

TEST(Batches, NoInputMakesNoCallAndASizeOfZeroRunsOneAtATime) {
    int calls = 0;
    EXPECT_TRUE(Batches::run(std::vector<int>{}, 4, CancelToken(), [&](const int&, const CancelToken&) {
                    ++calls;
                    return 0;
                }).empty());
    EXPECT_EQ(calls, 0);

    std::atomic<int> inFlight{0}, peak{0};
    const auto results = Batches::run(range(5), 0, CancelToken(), [&](const int& i, const CancelToken&) {
        const int now = ++inFlight;
        peak = std::max(peak.load(), now);
        --inFlight;
        return i * 10;
    });
    EXPECT_EQ(results, (std::vector<int>{0, 10, 20, 30, 40}));
    EXPECT_EQ(peak.load(), 1);
}

TEST(Batches, AFailureEndsTheRunBeforeTheNextBatch) {
    std::atomic<int> calls{0};
    EXPECT_THROW(Batches::run(range(12), 4, CancelToken(),
                              [&](const int& i, const CancelToken&) -> int {
                                  ++calls;
                                  if (i == 5) throw std::runtime_error("item 5 failed");
                                  return i;
                              }),
                 std::runtime_error);
    // The first batch and at most the rest of the second; nothing of the third.
    EXPECT_GE(calls.load(), 5);
    EXPECT_LE(calls.load(), 8);
}

TEST(Batches, CancellingTheCallerStopsTheRun) {
    const CancelToken caller;
    std::atomic<int> calls{0};
    EXPECT_THROW(Batches::run(range(12), 4, caller,
                              [&](const int& i, const CancelToken&) {
                                  ++calls;
                                  if (i == 0) caller.cancel();
                                  return i;
                              }),
                 Cancelled);
    EXPECT_LE(calls.load(), 4);
}

}  // namespace
}  // namespace ondrika
