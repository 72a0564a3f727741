#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ondrika::testing {

class RequestHold;

// What the fake server saw of one request.
struct RecordedRequest {
    std::string method;
    std::string path;                                         // without the query, percent-decoded
    std::string target;                                       // path and query exactly as sent
    std::vector<std::pair<std::string, std::string>> query;   // decoded, in the order sent
    std::map<std::string, std::string> headers;               // names lower-cased
    std::string body;

    // The value of the first query item with this name, or nullopt.
    std::optional<std::string> queryValue(const std::string& name) const;
    // Every value of the items with this name, in order.
    std::vector<std::string> queryValues(const std::string& name) const;
};

// One scripted answer.
struct FakeReply {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    std::map<std::string, std::string> headers;
    std::chrono::milliseconds delay{0};  // wait before answering (also to trip an idle timeout)
    // More than 0: the body goes out a byte at a time, this far apart. The server compresses text
    // for a client that accepts it, all at once, so pace a type it leaves alone (octet-stream).
    std::chrono::milliseconds pacing{0};
    // The request is read whole and the status line and headers go out, then the connection is
    // closed before the body: the client never learns what the server did with it.
    bool dropBody = false;

    static FakeReply json(std::string body, int status = 200) {
        FakeReply reply;
        reply.status = status;
        reply.body = std::move(body);
        return reply;
    }
    static FakeReply text(std::string body, int status = 200) {
        FakeReply reply = json(std::move(body), status);
        reply.contentType = "text/plain";
        return reply;
    }
    static FakeReply html(std::string body, int status = 200) {
        FakeReply reply = json(std::move(body), status);
        reply.contentType = "text/html; charset=utf-8";
        return reply;
    }
    static FakeReply redirect(const std::string& location, int status = 302) {
        FakeReply reply = text("", status);
        reply.headers["Location"] = location;
        return reply;
    }
};

// A loopback HTTP server (127.0.0.1, a free port) for client tests. Replies are scripted per
// path: a queue of replies is used up in order, then the path's handler or default reply
// answers. Unscripted paths get 404. Every request is recorded, and the peak number of requests
// being handled at the same time and the connections accepted are counted. Connections are kept
// alive between requests, as real servers do, unless it is made with KeepAlive::off.
class FakeHTTPServer {
public:
    using Handler = std::function<FakeReply(const RecordedRequest&)>;
    enum class KeepAlive { on, off };  // off: every connection carries one request, then closes

    explicit FakeHTTPServer(KeepAlive keepAlive = KeepAlive::on);
    ~FakeHTTPServer();
    FakeHTTPServer(const FakeHTTPServer&) = delete;
    FakeHTTPServer& operator=(const FakeHTTPServer&) = delete;

    // "http://127.0.0.1:<port>"
    std::string baseURL() const;
    int port() const;

    // Answers `path` with these replies in turn; after the last, the path's handler (if any).
    void enqueue(const std::string& path, FakeReply reply);
    // Answers every request for `path` (after any queued replies) with `reply`.
    void setReply(const std::string& path, FakeReply reply);
    // Answers every request for `path` (after any queued replies) by calling `handler`; it may
    // run on several server threads at once.
    void setHandler(const std::string& path, Handler handler);
    // Answers paths that have nothing else scripted.
    void setFallback(Handler handler);
    // Requests the hold matches wait (recorded, unanswered) until it is released; the first hold
    // added that matches and is not yet released keeps a request, so a test can hold the same
    // path again after letting it go. Holds are released when the server goes away.
    void addHold(std::shared_ptr<RequestHold> hold);
    // A hold of every request for `path`: an answer that never comes, however long a client waits
    // or however late it looks, until the test releases it or the server goes away.
    std::shared_ptr<RequestHold> hold(const std::string& path);

    std::vector<RecordedRequest> requests() const;
    std::vector<RecordedRequest> requests(const std::string& path) const;
    std::size_t requestCount() const;
    int peakConcurrency() const;
    // Connections accepted so far; with keep-alive on, fewer than the requests when they are reused.
    std::size_t connectionCount() const;
    void resetRecords();  // also starts the peak and the connection count afresh

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace ondrika::testing
