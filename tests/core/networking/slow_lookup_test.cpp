// A name lookup that takes long must hold up only its own transfer: giving it up (a cancel, its
// idle timeout) is reported at once, and other callers' transfers go on meanwhile.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>

#include "core/networking/http_client.h"
#include "support/fake_http_server.h"
#include "support/slow_lookup/slow_lookup.h"
#include "support/spin.h"

namespace ondrika {
namespace {

using testing::FakeHTTPServer;
using testing::FakeReply;
using testing::spinUntil;

constexpr const char* kSlowHost = "slow-lookup.test";

class SlowLookupTest : public ::testing::Test {
protected:
    SlowLookupTest() { server.setReply("/quote", FakeReply::json("{\"price\":\"0.52\"}")); }
    ~SlowLookupTest() override { testing::SlowLookup::release(); }

    FakeHTTPServer server;
};

TEST_F(SlowLookupTest, GivingUpALookupIsReportedAtOnceAndOtherReadsGoOn) {
    // The slow host's lookup is held until the test lets it go: whatever happens while it is held
    // happened during the lookup, however slow or busy the machine.
    struct Case {
        const char* name;
        bool cancel;  // else the idle timeout gives up
        Seconds idleTimeout;
    };
    const Case cases[] = {
        {"the caller cancels", true, Seconds(20)},
        // The lookup never ends by itself, so no delay can make this time-out come too late.
        {"the idle timeout fires", false, Seconds(0.3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::SlowLookup::hold(kSlowHost);
        const HTTPClient client;
        const std::string quote = server.baseURL() + "/quote";

        // Reads by another caller all along.
        std::atomic<bool> reading{true};
        std::atomic<int> reads{0};
        auto reader = std::async(std::launch::async, [&] {
            while (reading) {
                client.data(quote);
                ++reads;
            }
        });

        const CancelToken cancel;
        HTTPRequest slow;
        slow.url = std::string("http://") + kSlowHost + ":9/quote";
        slow.idleTimeout = c.idleTimeout;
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
        EXPECT_TRUE(spinUntil([] { return testing::SlowLookup::started() >= 1; }));
        const int readsBefore = reads;
        EXPECT_TRUE(spinUntil([&] { return reads >= readsBefore + 3; })) << "reads stopped during the lookup";
        if (c.cancel) cancel.cancel();
        const std::string outcome = call.get();
        EXPECT_EQ(testing::SlowLookup::finished(), 0) << "the outcome waited for the lookup";
        reading = false;
        reader.get();
        testing::SlowLookup::release();

        EXPECT_EQ(outcome, c.cancel ? "Cancelled" : "timed out");
    }
}

}  // namespace
}  // namespace ondrika
