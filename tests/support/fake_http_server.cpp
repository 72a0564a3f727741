#include "support/fake_http_server.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <csignal>
#include <deque>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include <netinet/in.h>
#include <sys/socket.h>

#include "core/util/encoding.h"
#include "core/util/text.h"
#include "support/request_hold.h"

namespace ondrika::testing {
namespace {

// Headers the server library adds to every request itself; the client never sent them.
bool isServerAddedHeader(const std::string& name) {
    return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT";
}

std::string lowercased(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::string decoded(const std::string& text) { return percentDecode(text).value_or(text); }

// The query of a request target in the order sent, each name and value percent-decoded
// ("+" stays as it is); an item without "=" has an empty value.
std::vector<std::pair<std::string, std::string>> queryItems(const std::string& target) {
    std::vector<std::pair<std::string, std::string>> items;
    const auto mark = target.find('?');
    if (mark == std::string::npos) return items;
    std::string query = target.substr(mark + 1);
    if (const auto hash = query.find('#'); hash != std::string::npos) query.resize(hash);
    std::size_t start = 0;
    while (start <= query.size()) {
        const auto end = std::min(query.find('&', start), query.size());
        const std::string piece = query.substr(start, end - start);
        if (!piece.empty()) {
            const auto equals = piece.find('=');
            if (equals == std::string::npos) items.emplace_back(decoded(piece), "");
            else items.emplace_back(decoded(piece.substr(0, equals)), decoded(piece.substr(equals + 1)));
        }
        start = end + 1;
    }
    return items;
}

// cpp-httplib builds its table of request methods on the first request it parses (a
// function-local static) and reads it on every connection thread after. The library is not built
// for ThreadSanitizer, so the guard that publishes the table is invisible to it, and two first
// requests parsed side by side read as a race. So every program parses one request before its
// first fake server starts: the reply's socket write orders the finished table before every
// later socket read, which ThreadSanitizer sees.
void parseOneRequestFirst() {
    static const bool parsed = [] {
        httplib::Server server;
        server.Get("/", [](const httplib::Request&, httplib::Response& response) { response.set_content("", "text/plain"); });
        const int port = server.bind_to_any_port("127.0.0.1");
        if (port <= 0) return false;
        std::thread listening([&server] { server.listen_after_bind(); });
        httplib::Client client("127.0.0.1", port);
        const bool answered = static_cast<bool>(client.Get("/"));
        server.stop();
        listening.join();
        return answered;
    }();
    (void)parsed;
}

// A thread for each connection, so that any number of requests can be in flight at once (a
// fixed pool would cap the peak a test can observe) and an idle server costs no threads.
// Finished threads are joined as new ones start, the rest on shutdown. Each task is one
// accepted connection, counted in `connections`.
class ThreadPerConnection final : public httplib::TaskQueue {
public:
    explicit ThreadPerConnection(std::atomic<std::size_t>& connections) : connections_(connections) {}

    void enqueue(std::function<void()> task) override {
        std::lock_guard lock(mutex_);
        ++connections_;
        reapFinished();
        auto done = std::make_shared<std::atomic<bool>>(false);
        workers_.push_back({std::thread([task = std::move(task), done] {
                                task();
                                *done = true;
                            }),
                            done});
    }
    void shutdown() override {
        std::lock_guard lock(mutex_);
        for (auto& worker : workers_) worker.thread.join();
        workers_.clear();
    }

private:
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    void reapFinished() {
        for (auto it = workers_.begin(); it != workers_.end();) {
            if (*it->done) {
                it->thread.join();
                it = workers_.erase(it);
            } else {
                ++it;
            }
        }
    }
    std::atomic<std::size_t>& connections_;
    std::mutex mutex_;
    std::vector<Worker> workers_;
};

// Ends the connections this process accepted on `port` (the server's side of them: a local
// address on that port and a peer), so that a thread waiting on a kept-alive connection for the
// next request sees it close and returns, instead of waiting out the keep-alive timeout.
void shutDownAcceptedConnections(int port) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        int fd = -1;
        try {
            fd = std::stoi(entry.path().filename().string());
        } catch (const std::exception&) {
            continue;
        }
        sockaddr_in local{};
        sockaddr_in peer{};
        socklen_t length = sizeof local;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0 || local.sin_family != AF_INET ||
            ntohs(local.sin_port) != port) {
            continue;
        }
        length = sizeof peer;
        if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0) continue;  // the listener
        ::shutdown(fd, SHUT_RDWR);
    }
}

constexpr std::size_t kLargeBody = 1 << 20;

// An Accept-Encoding value without its brotli coding ("deflate, gzip, br, zstd" gives "deflate,
// gzip, zstd").
std::string withoutBrotli(const std::string& accepted) {
    std::string kept;
    for (const std::string& piece : Text::split(accepted, ',')) {
        const std::string_view coding = Text::trimSpacesAndTabs(piece);
        const std::string_view name = Text::trimSpacesAndTabs(coding.substr(0, coding.find(';')));
        if (coding.empty() || lowercased(std::string(name)) == "br") continue;
        kept += (kept.empty() ? "" : ", ") + std::string(coding);
    }
    return kept;
}

RecordedRequest record(const httplib::Request& request) {
    RecordedRequest recorded;
    recorded.method = request.method;
    recorded.path = request.path;
    recorded.target = request.target;
    recorded.query = queryItems(request.target);
    for (const auto& [name, value] : request.headers) {
        if (isServerAddedHeader(name)) continue;
        auto [entry, inserted] = recorded.headers.emplace(lowercased(name), value);
        if (!inserted) entry->second += ", " + value;
    }
    recorded.body = request.body;
    return recorded;
}

}  // namespace

std::optional<std::string> RecordedRequest::queryValue(const std::string& name) const {
    for (const auto& [itemName, value] : query) {
        if (itemName == name) return value;
    }
    return std::nullopt;
}

std::vector<std::string> RecordedRequest::queryValues(const std::string& name) const {
    std::vector<std::string> values;
    for (const auto& [itemName, value] : query) {
        if (itemName == name) values.push_back(value);
    }
    return values;
}

struct FakeHTTPServer::Impl {
    httplib::Server server;
    std::thread listener;
    std::atomic<bool> listenEnded{false};
    int port = 0;

    mutable std::mutex mutex;
    std::condition_variable stopping;  // wakes delayed replies when the server goes away
    bool stopped = false;
    std::map<std::string, std::deque<FakeReply>> queues;
    std::map<std::string, Handler> handlers;
    Handler fallback;
    std::vector<std::shared_ptr<RequestHold>> holds;
    std::vector<RecordedRequest> requests;
    int inFlight = 0;
    int peak = 0;
    std::atomic<std::size_t> connections{0};

    // The reply for one request: the path's queue, then its handler, then the fallback, else 404.
    FakeReply reply(const RecordedRequest& request) {
        Handler handler;
        {
            std::lock_guard lock(mutex);
            if (auto queue = queues.find(request.path); queue != queues.end() && !queue->second.empty()) {
                FakeReply next = std::move(queue->second.front());
                queue->second.pop_front();
                return next;
            }
            if (auto found = handlers.find(request.path); found != handlers.end()) handler = found->second;
            else handler = fallback;
        }
        if (handler) return handler(request);
        return FakeReply::text("Not found", 404);
    }

    void serve(const httplib::Request& request, httplib::Response& response) {
        // Replies are scripted whole, those to range requests included: the library would cut a
        // body again by the request's Range header (and add a Content-Range of its own). The
        // request object is the library's own, not a constant, so it may be changed here.
        const_cast<httplib::Request&>(request).ranges.clear();
        const RecordedRequest recorded = record(request);
        // Text replies go out gzip-compressed to a client that takes it, also when it takes
        // brotli too, which the library would pick and run at its slowest quality for every
        // reply: under the sanitizers that took about a sixth of the networked tests' time, its
        // large buffers' page faults as much again.
        auto& headers = const_cast<httplib::Request&>(request).headers;
        for (auto& [name, value] : headers) {
            if (lowercased(name) == "accept-encoding") value = withoutBrotli(value);
        }
        {
            std::lock_guard lock(mutex);
            requests.push_back(recorded);
            peak = std::max(peak, ++inFlight);
        }
        struct Leave {
            Impl& impl;
            ~Leave() {
                std::lock_guard lock(impl.mutex);
                --impl.inFlight;
            }
        } leave{*this};
        std::shared_ptr<RequestHold> hold;
        {
            std::lock_guard lock(mutex);
            for (const auto& candidate : holds) {
                // A released hold lets everything through, so a later one may take the request.
                if (candidate->matches(recorded) && !candidate->released()) {
                    hold = candidate;
                    break;
                }
            }
        }
        if (hold) hold->keep(recorded);
        FakeReply answer = reply(recorded);
        if (answer.delay.count() > 0) {
            std::unique_lock lock(mutex);
            stopping.wait_for(lock, answer.delay, [&] { return stopped; });
        }
        response.status = answer.status;
        for (const auto& [name, value] : answer.headers) response.set_header(name, value);
        if (answer.dropBody) {
            response.set_content_provider(
                std::max<std::size_t>(answer.body.size(), 1), answer.contentType,
                [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
            return;
        }
        if (answer.pacing.count() > 0) {
            auto body = std::make_shared<std::string>(std::move(answer.body));
            response.set_chunked_content_provider(
                answer.contentType, [this, body, pacing = answer.pacing](std::size_t offset, httplib::DataSink& sink) {
                    if (offset >= body->size()) {
                        sink.done();
                        return true;
                    }
                    {
                        std::unique_lock lock(mutex);
                        if (stopping.wait_for(lock, pacing, [&] { return stopped; })) return false;
                    }
                    return sink.write(body->data() + offset, 1);
                });
            return;
        }
        if (answer.body.size() >= kLargeBody) {
            // Handed out from one shared copy rather than copied once more into the response.
            auto body = std::make_shared<std::string>(std::move(answer.body));
            response.set_content_provider(
                body->size(), answer.contentType,
                [body](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                    return sink.write(body->data() + offset, std::min(length, body->size() - offset));
                });
            return;
        }
        response.set_content(answer.body, answer.contentType);
    }
};

FakeHTTPServer::FakeHTTPServer(KeepAlive keepAlive) : impl_(std::make_unique<Impl>()) {
    // A client that gives up on a delayed reply closes its end before the reply is written.
    std::signal(SIGPIPE, SIG_IGN);
    parseOneRequestFirst();
    auto& server = impl_->server;
    server.new_task_queue = [impl = impl_.get()] { return new ThreadPerConnection(impl->connections); };
    // The library closes a connection after a few requests by default; a real server keeps it
    // for many more.
    server.set_keep_alive_max_count(keepAlive == KeepAlive::on ? 100000 : 1);
    // Replies go out at once, as real servers send them: the library writes the headers and
    // the body apart, and with Nagle's rule the body would wait for the client's delayed
    // acknowledgement (some 40 ms) on a kept-alive connection.
    server.set_tcp_nodelay(true);
    const auto serve = [impl = impl_.get()](const httplib::Request& request, httplib::Response& response) {
        impl->serve(request, response);
    };
    server.Get(".*", serve);  // also answers HEAD
    server.Post(".*", serve);
    server.Put(".*", serve);
    server.Delete(".*", serve);
    server.Patch(".*", serve);
    // The library listens with a backlog of 5, which drops connections when a test opens
    // many at once (each dropped one costs the client a second before it tries again):
    // listen again with a larger backlog on the socket it made. No SO_REUSEPORT, so that
    // two servers never share a port.
    int listening = -1;
    server.set_socket_options([&listening](int socket) { listening = socket; });
    impl_->port = server.bind_to_any_port("127.0.0.1");
    if (impl_->port <= 0 || listening < 0 || ::listen(listening, SOMAXCONN) != 0) {
        throw std::runtime_error("The fake HTTP server could not listen on a loopback port");
    }
    impl_->listener = std::thread([impl = impl_.get()] {
        impl->server.listen_after_bind();
        impl->listenEnded = true;
    });
    while (!server.is_running()) {
        if (impl_->listenEnded) {
            impl_->listener.join();
            throw std::runtime_error("The fake HTTP server could not listen");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

FakeHTTPServer::~FakeHTTPServer() {
    {
        std::lock_guard lock(impl_->mutex);
        impl_->stopped = true;
        for (const auto& hold : impl_->holds) hold->release();
    }
    impl_->stopping.notify_all();
    impl_->server.stop();
    // The listener joins the connection threads once it has stopped; idle kept-alive ones
    // would wait for the keep-alive timeout.
    shutDownAcceptedConnections(impl_->port);
    if (impl_->listener.joinable()) impl_->listener.join();
}

std::string FakeHTTPServer::baseURL() const { return "http://127.0.0.1:" + std::to_string(impl_->port); }

int FakeHTTPServer::port() const { return impl_->port; }

void FakeHTTPServer::enqueue(const std::string& path, FakeReply reply) {
    std::lock_guard lock(impl_->mutex);
    impl_->queues[path].push_back(std::move(reply));
}

void FakeHTTPServer::setReply(const std::string& path, FakeReply reply) {
    setHandler(path, [reply](const RecordedRequest&) { return reply; });
}

void FakeHTTPServer::setHandler(const std::string& path, Handler handler) {
    std::lock_guard lock(impl_->mutex);
    impl_->handlers[path] = std::move(handler);
}

void FakeHTTPServer::addHold(std::shared_ptr<RequestHold> hold) {
    std::lock_guard lock(impl_->mutex);
    impl_->holds.push_back(std::move(hold));
}

std::shared_ptr<RequestHold> FakeHTTPServer::hold(const std::string& path) {
    auto held = std::make_shared<RequestHold>([path](const RecordedRequest& request) { return request.path == path; });
    addHold(held);
    return held;
}

void FakeHTTPServer::setFallback(Handler handler) {
    std::lock_guard lock(impl_->mutex);
    impl_->fallback = std::move(handler);
}

std::vector<RecordedRequest> FakeHTTPServer::requests() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->requests;
}

std::vector<RecordedRequest> FakeHTTPServer::requests(const std::string& path) const {
    std::lock_guard lock(impl_->mutex);
    std::vector<RecordedRequest> matching;
    for (const auto& request : impl_->requests) {
        if (request.path == path) matching.push_back(request);
    }
    return matching;
}

std::size_t FakeHTTPServer::requestCount() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->requests.size();
}

int FakeHTTPServer::peakConcurrency() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->peak;
}

std::size_t FakeHTTPServer::connectionCount() const { return impl_->connections; }

void FakeHTTPServer::resetRecords() {
    std::lock_guard lock(impl_->mutex);
    impl_->requests.clear();
    impl_->peak = impl_->inFlight;
    impl_->connections = 0;
}

}  // namespace ondrika::testing
