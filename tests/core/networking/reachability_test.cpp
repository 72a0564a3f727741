#include <gtest/gtest.h>

#include "core/networking/http_client.h"
#include "support/fake_http_server.h"
#include "support/request_hold.h"

namespace ondrika {
namespace {

using testing::FakeHTTPServer;
using testing::FakeReply;
using namespace std::chrono_literals;

TEST(Reachability, AnswersTrueForReplies) {
    FakeHTTPServer server;
    const auto slow = server.hold("/slow");  // never answers
    FakeReply moved = FakeReply::text("", 302);
    moved.headers["Location"] = "/ok";
    FakeReply movedAway = FakeReply::text("", 301);
    movedAway.headers["Location"] = "/missing";
    server.setReply("/ok", FakeReply::text("fine"));
    server.setReply("/empty", FakeReply::text("", 204));
    server.setReply("/no-head", FakeReply::text("", 405));
    server.setReply("/missing", FakeReply::text("gone", 404));
    server.setReply("/broken", FakeReply::text("oops", 500));
    server.setReply("/slow", FakeReply::text("late"));
    server.setReply("/moved", moved);
    server.setReply("/moved-away", movedAway);

    struct Case {
        const char* name;
        std::string url;
        bool responds;
        // Roomy: the fake server answers at once, but under the sanitizers on a busy machine it
        // has been seen to take over 4 s.
        Seconds timeout = Seconds(20);
    };
    const Case cases[] = {
        {"200", server.baseURL() + "/ok", true},
        {"204", server.baseURL() + "/empty", true},
        {"405 (HEAD not allowed) still answers", server.baseURL() + "/no-head", true},
        {"404", server.baseURL() + "/missing", false},
        {"500", server.baseURL() + "/broken", false},
        // Long enough that the probe surely goes out before it, on a busy machine too.
        {"a time-out", server.baseURL() + "/slow", false, Seconds(2)},
        {"a redirect to a page that answers", server.baseURL() + "/moved", true},
        {"a redirect to a missing page", server.baseURL() + "/moved-away", false},
        {"a host that does not resolve", "http://nonexistent.invalid/", false, Seconds(4)},
        {"an address that does not parse", "not a url", false},
        {"a scheme other than http", "ftp://127.0.0.1:" + std::to_string(server.port()) + "/ok", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Reachability::responds(c.url, c.timeout), c.responds);
    }

    // The probe left before it timed out; a busy server may read it only after that.
    EXPECT_TRUE(slow->waitForKept(1));
    const auto probes = server.requests("/ok");
    ASSERT_FALSE(probes.empty());
    for (const auto& probe : probes) {
        EXPECT_EQ(probe.method, "HEAD");
        EXPECT_EQ(probe.headers.count("accept"), 0u);
        EXPECT_EQ(probe.headers.at("user-agent"), "Ondrika/1.0 (macOS)");
    }
    EXPECT_EQ(server.requests("/slow").size(), 1u) << "a probe is never retried";
    EXPECT_EQ(server.connectionCount(), server.requestCount()) << "every probe on a fresh connection";
}

TEST(Reachability, ACancelledProbeAnswersFalse) {
    FakeHTTPServer server;
    server.setReply("/ok", FakeReply::text("fine"));
    const CancelToken cancel;
    cancel.cancel();
    EXPECT_FALSE(Reachability::responds(server.baseURL() + "/ok", Seconds(4), cancel));
}

}  // namespace
}  // namespace ondrika
