/*
 * Checks the transfer layer through its static functions. Two tests feed tables of cases to the
 * rules that decide without a network: which failure kind a curl code becomes, and whether a
 * redirect may be followed. The other two run real transfers through TransferThread::perform
 * against a fake HTTP server, then compare the replies with the requests and connections the
 * server recorded. Those records are the evidence, so a test that counts for each case has to
 * clear them between cases.
 */
#include "core/networking/transfer_thread.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <cerrno>

#include "support/fake_http_server.h"

namespace ondrika {
namespace {

using testing::FakeHTTPServer;
using testing::FakeReply;
using Kind = TransportError::Kind;

TEST(TransferFailures, ABrokenConnectionOrResetStreamIsRetriedAndTheRestAreNot) {
    struct Case {
        const char* name;
        CURLcode code;
        // The errno that goes with the curl code. It matters only among the CURLE_COULDNT_CONNECT
        // rows: ECONNREFUSED gives cannotConnectToHost, while ENETUNREACH and ENETDOWN give
        // notConnectedToInternet.
        long systemError;
        Kind kind;
    };
    const Case cases[] = {
        {"time-out", CURLE_OPERATION_TIMEDOUT, 0, Kind::timedOut},
        {"refused", CURLE_COULDNT_CONNECT, ECONNREFUSED, Kind::cannotConnectToHost},
        {"no route to the network", CURLE_COULDNT_CONNECT, ENETUNREACH, Kind::notConnectedToInternet},
        {"network down", CURLE_COULDNT_CONNECT, ENETDOWN, Kind::notConnectedToInternet},
        {"unknown host", CURLE_COULDNT_RESOLVE_HOST, 0, Kind::cannotFindHost},
        {"TLS handshake", CURLE_SSL_CONNECT_ERROR, 0, Kind::secureConnectionFailed},
        {"receive", CURLE_RECV_ERROR, 0, Kind::connectionLost},
        {"send", CURLE_SEND_ERROR, 0, Kind::connectionLost},
        {"empty reply", CURLE_GOT_NOTHING, 0, Kind::connectionLost},
        {"cut-off body", CURLE_PARTIAL_FILE, 0, Kind::connectionLost},
        {"broken HTTP/2 connection", CURLE_HTTP2, 0, Kind::connectionLost},
        {"HTTP/2 stream reset by the server", CURLE_HTTP2_STREAM, 0, Kind::connectionLost},
        {"announced body over the limit", CURLE_FILESIZE_EXCEEDED, 0, Kind::replyTooLarge},
        {"redirect loop", CURLE_TOO_MANY_REDIRECTS, 0, Kind::other},
        {"scheme refused", CURLE_UNSUPPORTED_PROTOCOL, 0, Kind::other},
        {"bad certificate", CURLE_PEER_FAILED_VERIFICATION, 0, Kind::other},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Kind kind = TransferThread::failureKind(c.code, c.systemError);
        EXPECT_EQ(kind, c.kind);
        // In this table every kind but other and replyTooLarge counts as transient, so a time-out
        // or an unknown host does too, not just a lost connection.
        const bool transient = c.kind != Kind::other && c.kind != Kind::replyTooLarge;
        EXPECT_EQ(TransportError(kind, "").isTransient(), transient);
    }
}

TEST(TransferThread, ARedirectIsFollowedOnlyWhereItsRequestMayGo) {
    struct Case {
        const char* name;
        const char* from;
        const char* to;
        bool sameOrigin;   // followed by default
        bool crossOrigin;  // followed when the request asks for other origins
    };
    // A missing port stands for the scheme's default, so https with no port and https with :443
    // are one origin, while ports 8123 and 8124 make two. Going from https down to http is refused
    // under either setting; going up from http to https counts as a change of origin.
    const Case cases[] = {
        {"another path", "http://127.0.0.1:8123/a", "http://127.0.0.1:8123/b?c=1", true, true},
        {"the host in capitals", "https://clob.example/a", "https://CLOB.example/b", true, true},
        {"the default port written out", "https://clob.example/a", "https://clob.example:443/b", true, true},
        {"another port", "http://127.0.0.1:8123/a", "http://127.0.0.1:8124/a", false, true},
        {"another host", "https://clob.example/a", "https://attacker.example/a", false, true},
        {"a sibling host", "https://relayer.example/a", "https://api.relayer.example/a", false, true},
        {"http to https", "http://clob.example/a", "https://clob.example/a", false, true},
        {"https to http on the same host", "https://clob.example/a", "http://clob.example/a", false, false},
        {"https to http elsewhere", "https://clob.example/a", "http://cdn.example/a", false, false},
        {"another scheme", "http://127.0.0.1:8123/a", "ftp://127.0.0.1:8123/a", false, false},
        {"an address that does not parse", "https://clob.example/a", "https://", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TransferThread::redirectFollowed(c.from, c.to, false), c.sameOrigin);
        EXPECT_EQ(TransferThread::redirectFollowed(c.from, c.to, true), c.crossOrigin);
    }
}

TEST(TransferThread, SendsEachMethodWithItsBody) {
    FakeHTTPServer server;
    // The reply's body names the method the server received, so each row checks the method on both
    // sides. HEAD is the exception: its reply carries no body, hence the empty string in that row.
    server.setFallback([](const testing::RecordedRequest& request) { return FakeReply::text(request.method); });
    struct Case {
        const char* method;
        std::optional<std::string> body;
        const char* bodySeen;
        const char* reply;
    };
    const Case cases[] = {
        {"GET", std::nullopt, "", "GET"},
        {"POST", "{\"side\":\"BUY\"}", "{\"side\":\"BUY\"}", "POST"},
        {"POST", std::nullopt, "", "POST"},
        {"PUT", "name=x", "name=x", "PUT"},
        {"DELETE", std::nullopt, "", "DELETE"},
        {"HEAD", std::nullopt, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        // The rows share one server; without the reset, the count of one request below would hold
        // for the first row only.
        server.resetRecords();
        TransferRequest request;
        request.url = server.baseURL() + "/m";
        request.method = c.method;
        request.body = c.body;
        request.headers = {{"Content-Type", "application/json"}};
        const TransferReply reply = TransferThread::perform(request, {});
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.body, c.reply);
        const auto requests = server.requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].method, c.method);
        EXPECT_EQ(requests[0].body, c.bodySeen);
    }
}

// The requests go out in the order shared, ephemeral, ephemeral, shared. Four connections would
// mean that none was reused, and fewer than three that an ephemeral request had taken over an open
// one or left its own behind.
TEST(TransferThread, AnEphemeralRequestNeitherReusesNorLeavesAConnection) {
    FakeHTTPServer server;
    server.setReply("/p", FakeReply::text("ok"));
    TransferRequest request;
    request.url = server.baseURL() + "/p";
    TransferThread::perform(request, {});
    request.ephemeral = true;
    TransferThread::perform(request, {});
    TransferThread::perform(request, {});
    request.ephemeral = false;
    TransferThread::perform(request, {});
    // The first connection serves the first and the last request; each ephemeral one is its own.
    EXPECT_EQ(server.requestCount(), 4u);
    EXPECT_EQ(server.connectionCount(), 3u);
}

}  // namespace
}  // namespace ondrika
