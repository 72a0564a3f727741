// A name lookup that takes long must hold up only its own transfer: giving it up (a cancel, its
// idle timeout) is reported at once, and other callers' transfers go on meanwhile.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <thread>

#include "core/networking/http_client.h"
#include "support/fake_http_server.h"
#include "support/slow_lookup/slow_lookup.h"
#include "support/spin.h"

namespace ondrika {
namespace {

using testing::FakeHTTPServer;
using testing::FakeReply;
using testing::spinUntil;
using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kLookup = 6s;  // how long the slow host's lookup takes
constexpr auto kPrompt = kLookup / 4;              // "at once" and "as usual", generously
constexpr const char* kSlowHost = "slow-lookup.test";

class SlowLookupTest : public ::testing::Test {
protected:
    SlowLookupTest() {
        server.setReply("/quote", FakeReply::json("{\"price\":\"0.52\"}"));
        testing::SlowLookup::set(kSlowHost, kLookup);
    }
    ~SlowLookupTest() override { testing::SlowLookup::set("", 0ms); }

    FakeHTTPServer server;
};

TEST_F(SlowLookupTest, GivingUpALookupIsReportedAtOnceAndOtherReadsGoOn) {
    struct Case {
        const char* name;
        bool cancel;          // else the idle timeout gives up
        Seconds idleTimeout;
    };
    const Case cases[] = {
        {"the caller cancels", true, Seconds(20)},
        {"the idle timeout fires", false, Seconds(0.3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::SlowLookup::set(kSlowHost, kLookup);
        const HTTPClient client;
        const std::string quote = server.baseURL() + "/quote";
        const auto usualStart = Steady::now();
        client.data(quote);
        const auto usual = Steady::now() - usualStart;

        // Reads by another caller all along, each timed.
        std::atomic<bool> reading{true};
        auto reads = std::async(std::launch::async, [&] {
            Steady::duration longest{};
            int count = 0;
            while (reading) {
                const auto start = Steady::now();
                client.data(quote);
                longest = std::max(longest, Steady::now() - start);
                ++count;
            }
            return std::make_pair(longest, count);
        });

        const CancelToken cancel;
        HTTPRequest slow;
        slow.url = std::string("http://") + kSlowHost + ":9/quote";
        slow.idleTimeout = c.idleTimeout;
        const auto start = Steady::now();
        auto call = std::async(std::launch::async, [&]() -> std::string {
            try {
                client.send(slow, cancel);
                return "a reply";
            } catch (const Cancelled&) {
                return "Cancelled";
            } catch (const TransportError& error) {
                return error.kind == TransportError::Kind::timedOut ? "timed out" : error.what();
            }
        });
        ASSERT_TRUE(spinUntil([] { return testing::SlowLookup::started() >= 1; }));
        auto givenUp = start + std::chrono::duration_cast<Steady::duration>(c.idleTimeout);
        if (c.cancel) {
            std::this_thread::sleep_for(50ms);
            givenUp = Steady::now();
            cancel.cancel();
        }
        const std::string outcome = call.get();
        const auto reported = Steady::now();
        reading = false;
        const auto [longest, count] = reads.get();

        EXPECT_EQ(outcome, c.cancel ? "Cancelled" : "timed out");
        EXPECT_LT(reported - givenUp, kPrompt) << "reported after "
                                               << std::chrono::duration<double>(reported - givenUp).count() << " s";
        EXPECT_GT(count, 0);
        EXPECT_LT(longest, kPrompt) << "the longest read took " << std::chrono::duration<double>(longest).count()
                                    << " s; one alone took " << std::chrono::duration<double>(usual).count() << " s";
    }
}

}  // namespace
}  // namespace ondrika
