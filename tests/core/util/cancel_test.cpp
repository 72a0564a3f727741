#include "core/util/cancel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <future>
#include <optional>
#include <thread>
#include <vector>

#include "core/util/clock.h"

namespace ondrika {
namespace {

using namespace std::chrono_literals;

TEST(CancelToken, CopiesShareOneState) {
    const CancelToken token;
    const CancelToken copy = token;
    EXPECT_FALSE(copy.isCancelled());
    EXPECT_NO_THROW(copy.throwIfCancelled());
    token.cancel();
    EXPECT_TRUE(copy.isCancelled());
    try {
        copy.throwIfCancelled();
        FAIL() << "not thrown";
    } catch (const Cancelled& error) {
        EXPECT_STREQ(error.what(), "Cancelled");
    }
}

TEST(CancelToken, ChildFollowsItsParentButNotTheOtherWayRound) {
    const CancelToken parent;
    const CancelToken child = parent.child();
    const CancelToken sibling = parent.child();
    const CancelToken grandchild = child.child();

    child.cancel();
    EXPECT_TRUE(child.isCancelled());
    EXPECT_TRUE(grandchild.isCancelled());
    EXPECT_FALSE(parent.isCancelled());
    EXPECT_FALSE(sibling.isCancelled());

    parent.cancel();
    EXPECT_TRUE(sibling.isCancelled());
    EXPECT_TRUE(parent.child().isCancelled());  // born cancelled
}

TEST(CancelToken, ChildOutlivesAParentThatGoesAway) {
    std::optional<CancelToken> parent(std::in_place);
    const CancelToken child = parent->child();
    parent.reset();
    EXPECT_FALSE(child.isCancelled());
    child.cancel();
    EXPECT_TRUE(child.isCancelled());
}

TEST(CancelToken, ADescendantStaysLinkedToItsAncestorsWhenTokensBetweenAreDropped) {
    struct Case {
        const char* name;
        std::size_t length;               // tokens in the chain, the root first
        std::vector<std::size_t> dropped;  // tokens let go before the cancel
        std::size_t cancelled;            // the token cancelled
    };
    const Case cases[] = {
        {"three, the middle dropped, the root cancelled", 3, {1}, 0},
        {"four, both middles dropped, the root cancelled", 4, {1, 2}, 0},
        {"four, the second dropped, the root cancelled", 4, {1}, 0},
        {"four, the third dropped, the root cancelled", 4, {2}, 0},
        {"four, the second dropped, the third cancelled", 4, {1}, 2},
        {"four, the third dropped, the second cancelled", 4, {2}, 1},
        {"four, the root dropped, the second cancelled", 4, {0}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::optional<CancelToken>> chain(c.length);
        chain[0].emplace();
        for (std::size_t i = 1; i < c.length; ++i) chain[i] = chain[i - 1]->child();
        for (const std::size_t i : c.dropped) chain[i].reset();
        chain[c.cancelled]->cancel();
        for (std::size_t i = 0; i < c.length; ++i) {
            if (chain[i]) {
                EXPECT_EQ(chain[i]->isCancelled(), i >= c.cancelled) << "token " << i;
            }
        }
    }
}

TEST(CancelToken, OnCancelRunsOnceAndOnlyWhileRegistered) {
    const CancelToken token;
    int kept = 0, dropped = 0;
    auto registration = token.onCancel([&] { ++kept; });
    { auto gone = token.onCancel([&] { ++dropped; }); }
    token.cancel();
    token.cancel();
    EXPECT_EQ(kept, 1);
    EXPECT_EQ(dropped, 0);

    int late = 0;
    auto afterwards = token.onCancel([&] { ++late; });
    EXPECT_EQ(late, 1);  // already cancelled: runs at once
}

TEST(CancelToken, ReassigningARegistrationDropsTheOldCallback) {
    const CancelToken token;
    int first = 0, second = 0;
    auto registration = token.onCancel([&] { ++first; });
    registration = token.onCancel([&] { ++second; });
    token.cancel();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}

TEST(CancelToken, AThrowingCallbackDoesNotStopTheOthers) {
    const CancelToken token;
    int ran = 0;
    auto a = token.onCancel([] { throw std::runtime_error("boom"); });
    auto b = token.onCancel([&] { ++ran; });
    EXPECT_NO_THROW(token.cancel());
    EXPECT_EQ(ran, 1);
}

TEST(CancelToken, ACallbackMayDropItsOwnRegistration) {
    const CancelToken token;
    std::optional<CancelToken::Registration> registration;
    bool ran = false;
    registration = token.onCancel([&] {
        ran = true;
        registration.reset();  // must not wait for itself
    });
    token.cancel();
    EXPECT_TRUE(ran);
    EXPECT_FALSE(registration);
}

TEST(CancelToken, DroppingARegistrationWaitsForItsRunningCallback) {
    const CancelToken token;
    std::promise<void> started, release;
    std::atomic<bool> finished{false};
    auto registration = std::make_unique<CancelToken::Registration>(token.onCancel([&] {
        started.set_value();
        release.get_future().wait();
        finished = true;
    }));
    std::thread canceller([&] { token.cancel(); });
    started.get_future().wait();

    std::atomic<bool> finishedWhenDropped{false};
    std::thread dropper([&] {
        registration.reset();
        finishedWhenDropped = finished.load();
    });
    std::this_thread::sleep_for(5ms);  // give the dropper time to reach the wait
    release.set_value();
    dropper.join();
    canceller.join();
    EXPECT_TRUE(finishedWhenDropped);
}

TEST(CancelToken, WaitForEndsEarlyOnCancel) {
    const CancelToken token;
    EXPECT_TRUE(token.waitFor(1ms));  // not cancelled: the full wait

    auto waiting = std::async(std::launch::async, [&] { return token.child().waitFor(10min); });
    token.cancel();
    ASSERT_EQ(waiting.wait_for(10s), std::future_status::ready);
    EXPECT_FALSE(waiting.get());
    EXPECT_FALSE(token.waitFor(10min));  // already cancelled: at once
}

TEST(RealSleeper, ThrowsCancelledWhenInterrupted) {
    const CancelToken token;
    auto sleeping = std::async(std::launch::async, [&] { RealSleeper::shared().sleep(Seconds(600), token); });
    token.cancel();
    ASSERT_EQ(sleeping.wait_for(10s), std::future_status::ready);
    EXPECT_THROW(sleeping.get(), Cancelled);
    EXPECT_THROW(RealSleeper::shared().sleep(Seconds(0), token), Cancelled);
    EXPECT_NO_THROW(RealSleeper::shared().sleep(Seconds(0.001), CancelToken()));
}

TEST(Clock, SecondsSinceEpochRoundTripAndSaturate) {
    struct Case {
        const char* name;
        double seconds;
        TimePoint expected;
    };
    const Case cases[] = {
        {"zero", 0, TimePoint{}},
        {"fraction exact", 1.5, TimePoint{} + 1500ms},
        {"negative", -2.25, TimePoint{} - 2250ms},
        {"past the clock's range", 1e15, TimePoint::max()},
        {"before the clock's range", -1e15, TimePoint::min()},
        {"not a number", std::nan(""), TimePoint{}},
        // 2206-03-10T02:03:11Z: its count of nanoseconds is no double, its count of seconds is.
        {"a whole second past 2115", 7453303391, TimePoint{} + 7453303391s},
        {"a whole second before 1825", -4653303391, TimePoint{} - 4653303391s},
        {"a fraction past 2115", 7453303391.25, TimePoint{} + 7453303391s + 250ms},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fromSecondsSinceEpoch(c.seconds), c.expected);
    }
    EXPECT_DOUBLE_EQ(secondsSinceEpoch(TimePoint{} + 1500ms), 1.5);
    EXPECT_EQ(secondsSinceEpoch(TimePoint{} + 7453303391s), 7453303391.0);
    EXPECT_EQ(secondsSinceEpoch(TimePoint{} - 4653303391s - 500ms), -4653303391.5);
}

}  // namespace
}  // namespace ondrika
