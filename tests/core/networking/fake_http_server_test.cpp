#include "support/fake_http_server.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <future>
#include <memory>

#include "core/networking/http_client.h"

namespace ondrika {
namespace {

using testing::FakeHTTPServer;
using testing::FakeReply;
using testing::RecordedRequest;

// Sends one request with any method and body, the way another client would; returns the status,
// and the reply's status line and headers as they came into `replyHeads` when it is given.
long send(const std::string& method, const std::string& url, const std::string& body,
          const std::vector<std::string>& headers = {}, std::string* replyHeads = nullptr) {
    CURL* easy = curl_easy_init();
    curl_slist* list = nullptr;
    for (const auto& header : headers) list = curl_slist_append(list, header.c_str());
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
    if (method == "HEAD") curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    if (!body.empty()) curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list);
    const auto discard = [](char*, size_t size, size_t count, void*) { return size * count; };
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, +discard);
    const auto keep = [](char* data, size_t size, size_t count, void* into) {
        static_cast<std::string*>(into)->append(data, size * count);
        return size * count;
    };
    if (replyHeads) {
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, +keep);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, replyHeads);
    }
    long status = 0;
    if (curl_easy_perform(easy) == CURLE_OK) curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(list);
    curl_easy_cleanup(easy);
    return status;
}

TEST(FakeHTTPServer, RecordsWhatEachRequestCarried) {
    FakeHTTPServer server;
    server.setFallback([](const RecordedRequest&) { return FakeReply::json("{}"); });
    const std::string base = server.baseURL();
    ASSERT_EQ(base, "http://127.0.0.1:" + std::to_string(server.port()));

    struct Case {
        const char* method;
        const char* target;
        const char* body;
    };
    const Case cases[] = {
        {"GET", "/list?b=2&a=1&b=3&flag&q=a%26b%3Dc%2Fd%20e", ""},
        {"HEAD", "/probe", ""},
        {"POST", "/order", "{\"side\":\"buy\"}"},
        {"PUT", "/item/7", "name=x"},
        {"DELETE", "/item/7", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        EXPECT_EQ(send(c.method, base + c.target, c.body, {"X-Custom-Name: Value"}), 200);
    }

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), std::size(cases));
    for (std::size_t i = 0; i < requests.size(); ++i) {
        SCOPED_TRACE(cases[i].method);
        EXPECT_EQ(requests[i].method, cases[i].method);
        EXPECT_EQ(requests[i].body, cases[i].body);
        EXPECT_EQ(requests[i].headers.at("x-custom-name"), "Value");
    }
    const std::vector<std::pair<std::string, std::string>> query = {
        {"b", "2"}, {"a", "1"}, {"b", "3"}, {"flag", ""}, {"q", "a&b=c/d e"}};
    EXPECT_EQ(requests[0].path, "/list");
    EXPECT_EQ(requests[0].query, query);
    EXPECT_EQ(requests[0].queryValue("b"), "2");
    EXPECT_EQ(requests[0].queryValues("b"), (std::vector<std::string>{"2", "3"}));
    EXPECT_EQ(requests[0].queryValue("missing"), std::nullopt);
    EXPECT_EQ(server.requests("/item/7").size(), 2u);
    EXPECT_EQ(requests[2].headers.count("remote_addr"), 0u) << "only what the client sent";
}

TEST(FakeHTTPServer, AnswersFromTheQueueThenTheHandlerThenTheFallback) {
    FakeHTTPServer server;
    server.enqueue("/a", FakeReply::text("first"));
    server.enqueue("/a", FakeReply::text("second", 201));
    server.setReply("/a", FakeReply::text("always"));
    server.setHandler("/b", [](const RecordedRequest& request) {
        return FakeReply::text("b:" + request.queryValue("x").value_or("-"));
    });
    const HTTPClient client;
    const std::string base = server.baseURL();

    EXPECT_EQ(client.data(base + "/a"), "first");
    EXPECT_EQ(client.data(base + "/a"), "second");
    EXPECT_EQ(client.data(base + "/a"), "always");
    EXPECT_EQ(client.data(base + "/a"), "always");
    EXPECT_EQ(client.data(base + "/b", {{"x", "7"}}), "b:7");
    EXPECT_THROW(client.data(base + "/unscripted"), HTTPError);

    server.setFallback([](const RecordedRequest& request) { return FakeReply::text("fallback " + request.path); });
    EXPECT_EQ(client.data(base + "/unscripted"), "fallback /unscripted");
    EXPECT_EQ(client.data(base + "/b"), "b:-") << "a path's handler comes before the fallback";
}

TEST(FakeHTTPServer, RequestsOneAfterAnotherPeakAtOneAndResetClearsTheRecords) {
    FakeHTTPServer server;
    server.setReply("/x", FakeReply::json("1"));
    const HTTPClient client;
    for (int i = 0; i < 3; ++i) client.data(server.baseURL() + "/x");
    EXPECT_EQ(server.requestCount(), 3u);
    EXPECT_EQ(server.peakConcurrency(), 1);
    EXPECT_EQ(server.connectionCount(), 1u) << "the connection is kept alive";

    server.resetRecords();
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_EQ(server.peakConcurrency(), 0);
    EXPECT_EQ(server.connectionCount(), 0u);
}

TEST(FakeHTTPServer, CompressesTextWithGzipAlsoForAClientThatTakesBrotli) {
    FakeHTTPServer server;
    server.setReply("/x", FakeReply::json(std::string(2000, '1')));
    struct Case {
        const char* accepted;  // the Accept-Encoding sent, or none
        const char* coding;    // the Content-Encoding that came back, or none
    };
    const Case cases[] = {
        {"deflate, gzip, br, zstd", "gzip"},  // what the HTTP client sends
        {"br;q=1.0, gzip;q=0.5", "gzip"},
        {"BR , gzip", "gzip"},
        {"br", nullptr},
        {nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.accepted ? c.accepted : "none");
        server.resetRecords();
        std::string heads;
        const std::vector<std::string> sent =
            c.accepted ? std::vector<std::string>{std::string("Accept-Encoding: ") + c.accepted} : std::vector<std::string>{};
        EXPECT_EQ(send("GET", server.baseURL() + "/x", "", sent, &heads), 200);

        const auto found = heads.find("Content-Encoding: ");
        const std::string coding = found == std::string::npos ? "" : heads.substr(found + 18, heads.find('\r', found) - found - 18);
        EXPECT_EQ(coding, c.coding ? c.coding : "");
        const auto requests = server.requests();
        ASSERT_EQ(requests.size(), 1u);
        if (c.accepted) {
            EXPECT_EQ(requests[0].headers.at("accept-encoding"), c.accepted) << "recorded as sent";
        }
    }
}

TEST(FakeHTTPServer, StopsWithoutWaitingForIdleConnectionsToTimeOut) {
    // The client keeps its connection open after the reply; the server library would wait for
    // it to go idle for five seconds before it stops.
    auto server = std::make_unique<FakeHTTPServer>();
    server->setReply("/x", FakeReply::json("1"));
    HTTPClient().data(server->baseURL() + "/x");
    ASSERT_EQ(server->connectionCount(), 1u);
    auto stopped = std::async(std::launch::async, [&] { server.reset(); });
    EXPECT_EQ(stopped.wait_for(std::chrono::seconds(3)), std::future_status::ready);
}

}  // namespace
}  // namespace ondrika
