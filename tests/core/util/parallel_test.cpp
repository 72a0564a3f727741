/*
 * Checks that parallelMap runs work on several inputs at once, returns the results in input order,
 * and ends early when an item throws or the caller cancels. Many of the work lambdas count what
 * they see in atomics and use spinUntil to hold each other in place, so the overlap a test needs
 * is brought about instead of left to scheduling. Two tokens are in play: the caller's, and the
 * one passed to the work, which turns cancelled after a failure as well as after the caller's
 * cancel.
 */
#include "core/util/parallel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <stdexcept>
#include <string>

#include "support/spin.h"

namespace ondrika {
namespace {

using namespace std::chrono_literals;

// Each value equals its position, so the work can tell from its argument which item it is; a count
// of zero gives an empty vector.
std::vector<int> indices(int count) {
    std::vector<int> values;
    for (int i = 0; i < count; ++i) values.push_back(i);
    return values;
}

using testing::spinUntil;

TEST(ParallelMap, ResultsComeInInputOrderWhateverTheFinishingOrder) {
    // Item i finishes only after every item above it, so they finish in reverse.
    const auto inputs = indices(8);
    std::atomic<int> finished{0};
    // The limit has to match the eight items. With seven workers, items 0 to 6 would all wait for
    // item 7, which could not start.
    const auto results = parallelMap(inputs, 8, CancelToken(), [&](const int& i, const CancelToken&) {
        spinUntil([&] { return finished.load() >= 7 - i; });
        // Item 7 needs 0 finished and goes first; its increment frees item 6, which needs 1, and
        // so on down to item 0, which needs 7.
        ++finished;
        return "item " + std::to_string(i);
    });
    ASSERT_EQ(results.size(), 8u);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(results[i], "item " + std::to_string(i));
}

TEST(ParallelMap, NeverRunsMoreThanTheLimitAtOnce) {
    for (const std::size_t limit : {1u, 3u, 8u}) {
        SCOPED_TRACE(limit);
        std::atomic<std::size_t> inFlight{0}, peak{0};
        const auto inputs = indices(40);
        const auto results = parallelMap(inputs, limit, CancelToken(), [&](const int& i, const CancelToken&) {
            const std::size_t now = ++inFlight;
            std::size_t seen = peak.load();
            // Raises peak to now without ever lowering it. A failed exchange reloads seen, so if
            // now is 2 and another thread has stored 3, the loop ends and the 3 stays.
            while (now > seen && !peak.compare_exchange_weak(seen, now)) {
            }
            // Hold the first ones until the limit is reached, so the peak is really tested.
            spinUntil([&] { return peak.load() >= limit; });
            // Stays in flight a while after the limit is reached, giving a worker beyond the limit
            // time to show up in peak.
            for (int spin = 0; spin < 200; ++spin) std::this_thread::yield();
            --inFlight;
            return i * 2;
        });
        // Equality checks both ways: a higher peak breaks the limit, a lower one means the workers
        // never fully overlapped.
        EXPECT_EQ(peak.load(), limit);
        ASSERT_EQ(results.size(), inputs.size());
        EXPECT_EQ(results[39], 78);
    }
}

TEST(ParallelMap, EmptyInputAndZeroLimit) {
    int calls = 0;
    EXPECT_TRUE(parallelMap(std::vector<int>{}, 4, CancelToken(), [&](const int&, const CancelToken&) {
                    ++calls;
                    return 0;
                }).empty());
    EXPECT_EQ(calls, 0);
    // A limit of zero still makes progress, one at a time.
    EXPECT_EQ(parallelMap(indices(3), 0, CancelToken(), [](const int& i, const CancelToken&) { return i; }),
              (std::vector<int>{0, 1, 2}));
}

TEST(ParallelMap, FirstFailureCancelsTheSiblingsAndIsRethrown) {
    std::atomic<int> started{0};
    std::atomic<bool> siblingSawCancel{false};
    try {
        // With two workers, items 0 and 1 run together: item 1 throws, and item 0 sits in waitFor
        // until the failure cancels its token.
        parallelMap(indices(10), 2, CancelToken(), [&](const int& i, const CancelToken& token) -> int {
            ++started;
            if (i == 1) {
                // Without this wait item 1 could fail before item 0 had begun, and no sibling
                // would be there to see the cancel.
                spinUntil([&] { return started.load() >= 2; });
                throw std::runtime_error("item 1 failed");
            }
            if (!token.waitFor(60s)) {
                siblingSawCancel = true;
                // Adds a second exception, Cancelled, which parallelMap must not report in place
                // of item 1's.
                token.throwIfCancelled();
            }
            return i;
        });
        FAIL() << "no failure";
    } catch (const Cancelled&) {
        FAIL() << "the siblings' cancellation was reported instead of the failure";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "item 1 failed");
    }
    // Reading this here relies on parallelMap having finished its workers before it rethrows; the
    // work also holds references to these locals.
    EXPECT_TRUE(siblingSawCancel);
    EXPECT_EQ(started.load(), 2);  // nothing new starts after the failure
}

TEST(ParallelMap, NoItemStartsAfterAFailureOrACancelEvenWhenTheWorkIgnoresItsToken) {
    // Work that never stops on its token (a computation, say) relies on the workers to stop
    // taking items. Item 0 stops the run; the items already taken wait until their token says
    // so, and every item notes whether it began after that.
    enum class Stop { failure, callerCancel };
    for (const Stop stop : {Stop::failure, Stop::callerCancel}) {
        SCOPED_TRACE(stop == Stop::failure ? "a failure" : "the caller cancels");
        // Sets the bound checked at the end: the worker on item 0 causes the stop and takes
        // nothing more, so at most the other two can each begin one late item.
        const std::size_t limit = 3;
        const CancelToken caller;
        std::atomic<int> startedAfterStop{0};
        try {
            parallelMap(indices(60), limit, caller, [&](const int& i, const CancelToken& token) -> int {
                // Has to come before the wait below, or items that began in time would be counted
                // as late.
                if (token.isCancelled()) ++startedAfterStop;
                if (i != 0) {
                    spinUntil([&] { return token.isCancelled(); });
                    return i;
                }
                if (stop == Stop::failure) throw std::runtime_error("item 0 failed");
                // Item 0 returns normally after this, so the Cancelled caught below has to come
                // from parallelMap itself.
                caller.cancel();
                return i;
            });
            // Unlike FAIL, ADD_FAILURE does not leave the test, so the other kind of stop is still
            // tried.
            ADD_FAILURE() << "the run did not stop";
        } catch (const Cancelled&) {
            EXPECT_EQ(stop, Stop::callerCancel);
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(stop, Stop::failure) << error.what();
        }
        // A worker may have taken an item just as the stop came, but no more than that.
        EXPECT_LE(startedAfterStop.load(), static_cast<int>(limit) - 1);
    }
}

TEST(ParallelMap, FailureDoesNotCancelTheCaller) {
    const CancelToken caller;
    EXPECT_THROW(parallelMap(indices(3), 3, caller,
                             [](const int&, const CancelToken&) -> int { throw std::logic_error("bad"); }),
                 std::logic_error);
    // The failure cancels the token given to the work, but must not travel up to the caller's,
    // which other work may share.
    EXPECT_FALSE(caller.isCancelled());
}

TEST(ParallelMap, CallerCancellationStopsEverythingPromptly) {
    const CancelToken caller;
    std::atomic<int> started{0};
    std::atomic<int> interrupted{0};
    // parallelMap blocks until the run ends, so it gets its own thread and leaves this one free to
    // cancel.
    auto run = std::async(std::launch::async, [&] {
        return parallelMap(indices(20), 4, caller, [&](const int& i, const CancelToken& token) {
            ++started;
            if (!token.waitFor(60s)) {
                ++interrupted;
                token.throwIfCancelled();
            }
            return i;
        });
    });
    // Once four have started, each worker is held in its item, so no fifth can start before the
    // cancel.
    ASSERT_TRUE(spinUntil([&] { return started.load() == 4; }));
    caller.cancel();
    // Ten seconds is far below the 60s waits, so being ready in time shows that they were cut
    // short.
    ASSERT_EQ(run.wait_for(10s), std::future_status::ready);
    // The future carries the exception over from the other thread, and the counts below are final
    // once the run has ended.
    EXPECT_THROW(run.get(), Cancelled);
    EXPECT_EQ(interrupted.load(), 4);
    EXPECT_EQ(started.load(), 4);
}

TEST(ParallelMap, AlreadyCancelledCallerRunsNothing) {
    const CancelToken caller;
    caller.cancel();
    int calls = 0;
    EXPECT_THROW(parallelMap(indices(5), 2, caller,
                             [&](const int& i, const CancelToken&) {
                                 ++calls;
                                 return i;
                             }),
                 Cancelled);
    // A cancel made before the call must be seen before the first item is taken, not just between
    // items.
    EXPECT_EQ(calls, 0);
}

TEST(ParallelMap, CallerCancelledWorkThatFinishesAnywayStillThrowsCancelled) {
    // Work that ignores its token: the caller asked to stop, so no result is returned.
    const CancelToken caller;
    EXPECT_THROW(parallelMap(indices(4), 2, caller,
                             [&](const int& i, const CancelToken&) {
                                 // Two workers may both get here, so cancel() can be called again
                                 // on a token that is already cancelled.
                                 caller.cancel();
                                 return i;
                             }),
                 Cancelled);
}

}  // namespace
}  // namespace ondrika
