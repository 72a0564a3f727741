#include "core/networking/transfer_thread.h"

#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>

#include "core/networking/network_address.h"
#include "core/util/web_address.h"

namespace ondrika {
namespace {

using SteadyClock = std::chrono::steady_clock;

long milliseconds(Seconds duration) {
    return std::max(1L, static_cast<long>(std::ceil(duration.count() * 1000)));
}

// The longest the transfer thread sleeps when nothing wakes it: a request, a cancel or the end of
// the program wake it at once, so this is only a bound that curl's millisecond count can hold.
constexpr auto kLongestSleep = std::chrono::hours(24);

// How far a streamed reply may run ahead of its receiver: past this many bytes not yet taken by
// the caller's thread, the transfer waits (and the server with it).
constexpr std::size_t kStreamAheadBytes = 1 << 20;

// A part of a streamed reply on its way to the caller's thread: the final reply's status and
// headers, or the next bytes of its body.
struct StreamPiece {
    bool isResponse = false;
    int status = 0;
    Headers headers;
    std::string bytes;
};

// One request on its way. The caller's thread fills in the request and waits for `done`; the
// transfer thread owns everything else until it sets `done` (under the job's mutex).
struct Job {
    explicit Job(const TransferRequest& request) : request(request) {}

    const TransferRequest& request;  // the caller waits, so it outlives the job's transfer

    // Written on the transfer thread, read by the caller once done.
    std::string body;
    long status = 0;
    CURLcode result = CURLE_OK;
    long systemError = 0;
    bool tooLarge = false;
    bool refused = false;  // a connection to a local address was refused
    bool cancelled = false;
    // The response being read is a redirect: its body is not the reply.
    bool redirecting = false;
    int redirects = 0;       // followed so far
    std::string refusal;     // why the transfer ended on a redirect it did not follow
    std::array<char, CURL_ERROR_SIZE> error{};
    // The headers of the response being read; for a streamed reply, whether the final one has
    // been queued for the receiver.
    Headers replyHeaders;
    bool responded = false;

    // The transfer thread's own while the transfer runs.
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    SteadyClock::time_point lastActivity;
    std::vector<NetworkAddress::Peer> allowedPeers;  // local peers that stay reachable

    // Guarded by `mutex`: the end, and a streamed reply's pieces not yet taken by the caller.
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
    std::deque<StreamPiece> pieces;
    std::size_t queuedBytes = 0;
    bool paused = false;  // the transfer waits for the caller to take what is queued
};

// Queues the final reply's status and headers for a streamed request's receiver, once. Called on
// the transfer thread with the job's mutex held.
void queueResponse(Job& job) {
    if (job.responded) return;
    job.responded = true;
    long status = 0;
    curl_easy_getinfo(job.easy, CURLINFO_RESPONSE_CODE, &status);
    job.pieces.push_back({true, static_cast<int>(status), job.replyHeaders, {}});
}

// Hands the bytes of a streamed reply on to the caller's thread, or pauses the transfer while the
// caller is a whole queue behind: the receiver never runs here, where it would hold up every
// other transfer of the process.
std::size_t queueBody(Job& job, const char* data, std::size_t length) {
    {
        std::lock_guard lock(job.mutex);
        if (job.queuedBytes >= kStreamAheadBytes) {
            job.paused = true;
            return CURL_WRITEFUNC_PAUSE;  // curl keeps these bytes and hands them over again
        }
        queueResponse(job);
        job.pieces.push_back({false, 0, {}, std::string(data, length)});
        job.queuedBytes += length;
    }
    job.changed.notify_all();
    return length;
}

std::size_t receiveBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* job = static_cast<Job*>(user);
    const std::size_t length = size * count;
    job->lastActivity = SteadyClock::now();
    if (job->redirecting) return length;
    if (job->request.receiver) return queueBody(*job, data, length);
    if (length > job->request.maxBodyBytes - job->body.size()) {  // the body never passes the limit
        job->tooLarge = true;
        return length == 0 ? 1 : 0;  // anything but `length` stops the transfer
    }
    job->body.append(data, length);
    return length;
}

std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool isRedirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::size_t receiveHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto* job = static_cast<Job*>(user);
    job->lastActivity = SteadyClock::now();
    // Every response's headers pass here (redirects and interim replies too): a status line starts
    // the collection afresh, so the final reply's are what remain.
    const std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) {
        job->replyHeaders.clear();
        job->redirecting = false;
    } else if (line == "\r\n" || line == "\n") {
        long status = 0;
        curl_easy_getinfo(job->easy, CURLINFO_RESPONSE_CODE, &status);
        job->redirecting = isRedirect(status) && job->replyHeaders.contains("location");
    } else if (const auto colon = line.find(':'); colon != std::string_view::npos && colon > 0) {
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
        while (!value.empty() &&
               (value.back() == '\r' || value.back() == '\n' || value.back() == ' ' || value.back() == '\t')) {
            value.remove_suffix(1);
        }
        auto [entry, added] = job->replyHeaders.emplace(lowerCase(std::string(line.substr(0, colon))), std::string(value));
        if (!added) entry->second += ", " + std::string(value);
    }
    return size * count;
}

// A connection is ready and the request is about to go: the wait for the reply starts now.
int connectionReady(void* user, char*, char*, int, int) {
    static_cast<Job*>(user)->lastActivity = SteadyClock::now();
    return CURL_PREREQFUNC_OK;
}

// The public-addresses rule, on the address of every connection curl opens for the job.
curl_socket_t openCheckedSocket(void* user, curlsocktype purpose, curl_sockaddr* address) {
    auto* job = static_cast<Job*>(user);
    const std::size_t needed = address->family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
    bool allowed = purpose == CURLSOCKTYPE_IPCXN && address->addrlen >= needed;
    if (allowed && !NetworkAddress::isPublic(address->addr)) {
        const auto peer = NetworkAddress::peer(address->addr);
        allowed = peer && std::any_of(job->allowedPeers.begin(), job->allowedPeers.end(), [&](const auto& each) {
                      return each.address == peer->address && each.port == peer->port;
                  });
    }
    if (!allowed) {
        job->refused = true;
        return CURL_SOCKET_BAD;
    }
    return socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

std::string curlString(char* text) {
    std::string result = text ? text : "";
    curl_free(text);
    return result;
}

using ParsedURL = std::unique_ptr<CURLU, decltype(&curl_url_cleanup)>;

ParsedURL parsedURL(const std::string& text) {
    ParsedURL url(curl_url(), &curl_url_cleanup);
    if (url && curl_url_set(url.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) url.reset();
    return url;
}

std::string urlPart(const ParsedURL& url, CURLUPart part, unsigned int flags = 0) {
    char* text = nullptr;
    if (curl_url_get(url.get(), part, &text, flags) != CURLUE_OK) return {};
    return curlString(text);
}

// How a refused redirect's target is named: its host, and its port when the address gives one.
std::string hostAndPort(const char* url) {
    const ParsedURL parsed = url ? parsedURL(url) : ParsedURL(nullptr, &curl_url_cleanup);
    if (!parsed) return "an address that cannot be read";
    const std::string port = urlPart(parsed, CURLUPART_PORT);
    return urlPart(parsed, CURLUPART_HOST) + (port.empty() ? "" : ":" + port);
}

// The literal host and port of a base address ("http://127.0.0.1:8123"); none for a host name.
std::optional<NetworkAddress::Peer> literalPeer(const std::string& base) {
    const ParsedURL url = parsedURL(base);
    if (!url) return std::nullopt;
    std::string host = urlPart(url, CURLUPART_HOST);
    const std::string port = urlPart(url, CURLUPART_PORT, CURLU_DEFAULT_PORT);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    if (!NetworkAddress::isPublic(host).has_value() || port.empty() || port.size() > 5) return std::nullopt;
    return NetworkAddress::Peer{host, std::stoi(port)};
}

// One line per header; an empty value is written "Name;" (curl's form for sending it empty),
// and no value "Name:" (curl's form for removing one of its own).
curl_slist* headerList(const TransferRequest& request) {
    curl_slist* list = nullptr;
    for (const auto& [name, value] : request.headers) {
        const std::string line = !value ? name + ":" : value->empty() ? name + ";" : name + ": " + *value;
        curl_slist* extended = curl_slist_append(list, line.c_str());
        if (!extended) {
            curl_slist_free_all(list);
            throw std::bad_alloc();
        }
        list = extended;
    }
    return list;
}

// Sets up `job`'s easy handle; false when curl cannot make one.
bool configure(Job& job, CURLSH* share) {
    const TransferRequest& request = job.request;
    job.easy = curl_easy_init();
    if (!job.easy) return false;
    job.headers = headerList(request);
    CURL* h = job.easy;
    curl_easy_setopt(h, CURLOPT_PRIVATE, &job);
    curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are followed here, hop by hop, where each target can be checked: curl's own
    // following would send the request's headers (keys, signatures) and body to any host.
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    // A transfer given up during its name lookup leaves the lookup to finish on its own rather
    // than waiting for it here: on this thread, that wait would hold up every other transfer.
    curl_easy_setopt(h, CURLOPT_QUICK_EXIT, 1L);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, job.headers);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &receiveBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &job);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &receiveHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &job);
    curl_easy_setopt(h, CURLOPT_PREREQFUNCTION, &connectionReady);
    curl_easy_setopt(h, CURLOPT_PREREQDATA, &job);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, job.error.data());
    if (request.acceptCompressed) curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");

    if (request.method == "HEAD") {
        curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    } else {
        // Refused from the announced length already; the body callback catches the rest. A streamed
        // reply is not held, so it has no limit.
        if (!request.receiver) {
            curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxBodyBytes));
        }
        // Every method but GET states its length, also when it sends nothing; otherwise a server
        // may wait for a body that never comes.
        if (request.body || request.method != "GET") {
            const std::size_t length = request.body ? request.body->size() : 0;
            curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(length));
            curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body ? request.body->c_str() : "");
        }
        if (request.method != "GET" && request.method != "POST") {
            curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
        }
    }

    if (request.idleTimeout) curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, milliseconds(*request.idleTimeout));
    if (request.totalTimeout) {
        curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, milliseconds(*request.totalTimeout));
        if (!request.idleTimeout) curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, milliseconds(*request.totalTimeout));
    }

    if (request.publicAddressesOnly) {
        for (const auto& origin : request.allowedLocalOrigins) {
            if (auto peer = literalPeer(origin)) job.allowedPeers.push_back(std::move(*peer));
        }
        curl_easy_setopt(h, CURLOPT_PROXY, "");
        curl_easy_setopt(h, CURLOPT_OPENSOCKETFUNCTION, &openCheckedSocket);
        curl_easy_setopt(h, CURLOPT_OPENSOCKETDATA, &job);
    }
    // A request that changes something is never sent twice: on a kept-alive connection that the
    // server has just dropped, curl would quietly send it again on a new one.
    if (request.method != "GET" && request.method != "HEAD") curl_easy_setopt(h, CURLOPT_FRESH_CONNECT, 1L);
    if (request.ephemeral || request.publicAddressesOnly) {
        curl_easy_setopt(h, CURLOPT_FRESH_CONNECT, 1L);
        curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);
        curl_easy_setopt(h, CURLOPT_SSL_SESSIONID_CACHE, 0L);
    } else {
        curl_easy_setopt(h, CURLOPT_SHARE, share);
        // Over https, wait for a connection being made to the same server to say whether it
        // multiplexes (HTTP/2) rather than opening another one. Plain http never does here.
        if (request.url.size() > 5 && (request.url[4] == 's' || request.url[4] == 'S')) {
            curl_easy_setopt(h, CURLOPT_PIPEWAIT, 1L);
        }
    }
    job.lastActivity = SteadyClock::now();
    return true;
}

class Engine {
public:
    // The loop, made by the first request. Never freed: callers on other threads may still reach
    // it while the process ends. Once the process is ending, none is made.
    static Engine& shared() {
        std::lock_guard lock(sharedMutex_);
        if (ending_) throw Cancelled();
        if (!shared_) shared_ = new Engine();
        return *shared_;
    }

    // Run at exit, before the libraries are unloaded (see stopsAtExit below): no transfer is
    // inside them by then.
    static void stopShared() {
        Engine* engine = nullptr;
        {
            std::lock_guard lock(sharedMutex_);
            ending_ = true;
            engine = shared_;
        }
        if (engine) engine->stop();
    }

    TransferReply perform(const TransferRequest& request, const CancelToken& cancel) {
        cancel.throwIfCancelled();
        const auto job = std::make_shared<Job>(request);
        {
            std::lock_guard lock(mutex_);
            if (stopping_) throw Cancelled();  // the process is ending
            submitted_.push_back(job);
        }
        curl_multi_wakeup(multi_);
        std::exception_ptr receiverError;
        {
            const auto registration = cancel.onCancel([this, job] { hand(cancelling_, job); });
            std::unique_lock lock(job->mutex);
            for (;;) {
                job->changed.wait(lock, [&] { return job->done || !job->pieces.empty(); });
                if (job->pieces.empty()) break;  // done, and everything handed on
                std::deque<StreamPiece> pieces;
                pieces.swap(job->pieces);
                job->queuedBytes = 0;
                const bool resume = job->paused;
                lock.unlock();
                if (resume) hand(resuming_, job);
                if (!receiverError && deliver(pieces, *request.receiver, cancel, receiverError)) {
                    hand(cancelling_, job);  // the receiver threw: stop the transfer
                }
                lock.lock();
            }
        }  // the registration goes with the lock released: its callback takes the lock
        if (cancel.isCancelled()) throw Cancelled();
        if (receiverError) std::rethrow_exception(receiverError);
        if (job->cancelled) throw Cancelled();
        if (!job->refusal.empty()) throw TransportError(TransportError::Kind::other, job->refusal);
        if (job->tooLarge || job->result == CURLE_FILESIZE_EXCEEDED) {
            throw TransportError(TransportError::Kind::replyTooLarge, tooLargeMessage(request.maxBodyBytes));
        }
        if (job->refused && job->result == CURLE_COULDNT_CONNECT) {
            throw TransportError(TransportError::Kind::refusedAddress,
                                 "The address leads to this computer or a local network, which is not read");
        }
        if (job->result != CURLE_OK) throw failure(*job);
        return {job->status, std::move(job->body)};
    }

private:
    // Ends every transfer (its caller gets Cancelled) and then the thread. Requests made later
    // throw Cancelled at once.
    void stop() {
        {
            std::lock_guard lock(mutex_);
            if (stopping_) return;
            stopping_ = true;
        }
        curl_multi_wakeup(multi_);
        if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
    }

    // Puts `job` on one of the lists the transfer thread takes up, and wakes it.
    void hand(std::vector<std::shared_ptr<Job>>& list, const std::shared_ptr<Job>& job) {
        {
            std::lock_guard lock(mutex_);
            list.push_back(job);
        }
        curl_multi_wakeup(multi_);
    }

    // Runs a streamed reply's receiver on the caller's thread, piece by piece, until a cancel;
    // true when the receiver threw (what it threw goes to `error`).
    static bool deliver(const std::deque<StreamPiece>& pieces, HTTPStreamReceiver& receiver,
                        const CancelToken& cancel, std::exception_ptr& error) {
        for (const auto& piece : pieces) {
            if (cancel.isCancelled()) return false;
            try {
                if (piece.isResponse) {
                    receiver.response(piece.status, piece.headers);
                } else {
                    receiver.data(piece.bytes);
                }
            } catch (...) {
                error = std::current_exception();
                return true;
            }
        }
        return false;
    }

    Engine() {
        if (!initialiseNetworkLibraries()) {
            throw std::runtime_error("Cannot initialise the HTTP library");
        }
        multi_ = curl_multi_init();
        share_ = curl_share_init();
        if (!multi_ || !share_) throw std::runtime_error("Cannot create the HTTP transfer loop");
        // Only this thread uses the share, so it needs no locks.
        curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
        // Idle connections kept for reuse; curl's own default shrinks with the number of
        // transfers running, which would close most of them between two bursts.
        curl_multi_setopt(multi_, CURLMOPT_MAXCONNECTS, 64L);
        thread_ = std::thread([this] { run(); });
    }

    static std::string tooLargeMessage(std::size_t limit) {
        constexpr std::size_t megabyte = 1024 * 1024;
        const std::string size = limit >= megabyte && limit % megabyte == 0 ? std::to_string(limit / megabyte) + " MB"
                                                                             : std::to_string(limit) + " bytes";
        return "The server's reply is larger than the limit of " + size;
    }

    static TransportError failure(const Job& job) {
        using Kind = TransportError::Kind;
        // Bytes that are not HTTP arrive as an "HTTP/0.9" reply, which curl refuses.
        if (job.result == CURLE_UNSUPPORTED_PROTOCOL && job.status == 0) {
            return {Kind::badServerResponse, "The server did not answer in HTTP"};
        }
        switch (TransferThread::failureKind(job.result, job.systemError)) {
        case Kind::timedOut:
            return {Kind::timedOut, "The request timed out"};
        case Kind::connectionLost:
            return {Kind::connectionLost, "The network connection was lost"};
        case Kind::cannotConnectToHost:
            return {Kind::cannotConnectToHost, "Could not connect to the server"};
        case Kind::cannotFindHost:
            return {Kind::cannotFindHost, "The server's host name could not be found"};
        case Kind::secureConnectionFailed:
            return {Kind::secureConnectionFailed, "A secure connection to the server could not be made"};
        case Kind::notConnectedToInternet:
            return {Kind::notConnectedToInternet, "The computer is not connected to the internet"};
        case Kind::cannotParseResponse:
            return {Kind::cannotParseResponse, "The server's reply could not be read"};
        case Kind::badServerResponse:
        case Kind::replyTooLarge:
        case Kind::refusedAddress:
        case Kind::other:
            break;
        }
        const std::string detail = job.error[0] ? job.error.data() : curl_easy_strerror(job.result);
        return {Kind::other, "The request failed: " + detail};
    }

    // The transfer thread: adds what was submitted, drops what was cancelled, drives the
    // transfers, ends the finished and the idle ones, and sleeps until a socket, a timer of
    // curl's, an idle deadline or a caller wakes it.
    void run() {
        std::vector<std::shared_ptr<Job>> submitted;
        std::vector<std::shared_ptr<Job>> cancelling;
        std::vector<std::shared_ptr<Job>> resuming;
        for (;;) {
            bool stopping = false;
            {
                std::lock_guard lock(mutex_);
                submitted.swap(submitted_);
                cancelling.swap(cancelling_);
                resuming.swap(resuming_);
                stopping = stopping_;
            }
            if (stopping) {
                // Nothing is left running (and no request is started) past the end of the process.
                for (auto& job : submitted) running_.push_back(job);
                while (!running_.empty()) {
                    running_.front()->cancelled = true;
                    complete(running_.front(), CURLE_ABORTED_BY_CALLBACK);
                }
                return;
            }
            for (auto& job : submitted) start(job);
            submitted.clear();
            for (auto& job : cancelling) {
                if (job->easy) {
                    job->cancelled = true;
                    complete(job, CURLE_ABORTED_BY_CALLBACK);
                }
            }
            cancelling.clear();
            for (auto& job : resuming) resume(*job);
            resuming.clear();

            int stillRunning = 0;
            const CURLMcode performed = curl_multi_perform(multi_, &stillRunning);
            int left = 0;
            while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
                if (message->msg != CURLMSG_DONE) continue;
                Job* job = nullptr;
                curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &job);
                const CURLcode result = message->data.result;
                const auto running = std::find_if(running_.begin(), running_.end(),
                                                  [&](const auto& each) { return each.get() == job; });
                if (running == running_.end()) continue;
                if (result == CURLE_OK && job->redirecting) {
                    redirect(*running);
                } else {
                    complete(*running, result);
                }
            }
            if (performed != CURLM_OK) {
                // The loop itself broke (out of memory): nothing running can finish.
                while (!running_.empty()) complete(running_.front(), CURLE_OUT_OF_MEMORY);
            }

            // With nothing due, the thread sleeps until a caller or one of curl's own timers wakes
            // it (curl_multi_poll waits no longer than curl's next timeout): an idle program is
            // not woken every so often for nothing.
            const auto now = SteadyClock::now();
            auto wake = now + kLongestSleep;
            for (std::size_t i = 0; i < running_.size();) {
                const auto& job = running_[i];
                // A paused stream waits for its receiver, not for the server.
                if (!job->request.idleTimeout || job->paused) {
                    ++i;
                    continue;
                }
                const auto deadline =
                    job->lastActivity + std::chrono::duration_cast<SteadyClock::duration>(*job->request.idleTimeout);
                if (now >= deadline) {
                    complete(job, CURLE_OPERATION_TIMEDOUT);  // removes it from running_
                    continue;
                }
                wake = std::min(wake, deadline);
                ++i;
            }
            curl_multi_poll(multi_, nullptr, 0, static_cast<int>(milliseconds(wake - now)), nullptr);
        }
    }

    void start(const std::shared_ptr<Job>& job) {
        running_.push_back(job);
        try {
            if (!configure(*job, share_) || curl_multi_add_handle(multi_, job->easy) != CURLM_OK) {
                complete(job, CURLE_FAILED_INIT);
            }
        } catch (const std::bad_alloc&) {
            complete(job, CURLE_OUT_OF_MEMORY);
        }
    }

    // The response was a redirect: the transfer goes on to its target on the same handle, or ends
    // with the reason it does not.
    void redirect(std::shared_ptr<Job> job) {
        constexpr int kMaxRedirects = 10;
        const TransferRequest& request = job->request;
        long status = 0;
        char* current = nullptr;
        char* target = nullptr;
        curl_easy_getinfo(job->easy, CURLINFO_RESPONSE_CODE, &status);
        curl_easy_getinfo(job->easy, CURLINFO_EFFECTIVE_URL, &current);
        curl_easy_getinfo(job->easy, CURLINFO_REDIRECT_URL, &target);
        const bool reads = (request.method == "GET" || request.method == "HEAD") && !request.body;
        if (reads && target && current &&
            TransferThread::redirectFollowed(current, target, request.crossOriginRedirects)) {
            if (job->redirects == kMaxRedirects) {
                job->refusal = "The server redirected the request more than " + std::to_string(kMaxRedirects) + " times";
                complete(job, CURLE_OK);
                return;
            }
            ++job->redirects;
            const std::string next = target;  // the handle owns `target`, and the next hop replaces it
            curl_multi_remove_handle(multi_, job->easy);
            curl_easy_setopt(job->easy, CURLOPT_URL, next.c_str());
            job->redirecting = false;
            job->replyHeaders.clear();
            job->lastActivity = SteadyClock::now();
            if (curl_multi_add_handle(multi_, job->easy) != CURLM_OK) complete(job, CURLE_FAILED_INIT);
            return;
        }
        job->refusal = "The reply was a redirect (HTTP " + std::to_string(status) + ") to " + hostAndPort(target) +
                       ", which this request does not follow";
        complete(job, CURLE_OK);
    }

    // The caller has taken a paused stream's queue: the transfer goes on.
    void resume(Job& job) {
        if (!job.easy) return;
        {
            std::lock_guard lock(job.mutex);
            if (!job.paused) return;
            job.paused = false;
        }
        job.lastActivity = SteadyClock::now();
        curl_easy_pause(job.easy, CURLPAUSE_CONT);  // may hand over the kept bytes at once
    }

    // Takes `job` off the loop, keeps what the caller needs of its handle, and wakes the caller.
    void complete(std::shared_ptr<Job> job, CURLcode result) {
        if (job->easy) {
            // A streamed reply without a body is announced at its end.
            if (job->request.receiver && result == CURLE_OK && job->refusal.empty()) {
                std::lock_guard lock(job->mutex);
                queueResponse(*job);
            }
            curl_multi_remove_handle(multi_, job->easy);
            // Also on failure: bytes that are not HTTP fail with no status at all.
            curl_easy_getinfo(job->easy, CURLINFO_RESPONSE_CODE, &job->status);
            curl_easy_getinfo(job->easy, CURLINFO_OS_ERRNO, &job->systemError);
            curl_easy_cleanup(job->easy);
            job->easy = nullptr;
        }
        curl_slist_free_all(job->headers);
        job->headers = nullptr;
        job->result = result;
        std::erase(running_, job);
        {
            std::lock_guard lock(job->mutex);
            job->done = true;
        }
        job->changed.notify_all();
    }

    CURLM* multi_ = nullptr;
    CURLSH* share_ = nullptr;
    std::thread thread_;

    std::mutex mutex_;
    bool stopping_ = false;                         // the process is ending
    std::vector<std::shared_ptr<Job>> submitted_;   // waiting to be added
    std::vector<std::shared_ptr<Job>> cancelling_;  // whose callers cancelled
    std::vector<std::shared_ptr<Job>> resuming_;    // paused streams whose queues were taken

    std::vector<std::shared_ptr<Job>> running_;  // the transfer thread's own

    static constinit inline std::mutex sharedMutex_;
    static constinit inline Engine* shared_ = nullptr;
    static constinit inline bool ending_ = false;  // the exit handler has run
};

// Registered as the program starts, after the handler that unloads the libraries, so it runs
// before that one (the last registered runs first) however soon the program ends. Registered by
// the first request, it could arrive once the end had begun and run after the libraries' teardown,
// with the transfer thread still inside them. The HTTP library has no exit handler of its own and
// the TLS library's is turned off (initialiseNetworkLibraries).
[[maybe_unused]] const bool stopsAtExit = std::atexit(&Engine::stopShared) == 0;

}  // namespace

TransferReply TransferThread::perform(const TransferRequest& request, const CancelToken& cancel) {
    return Engine::shared().perform(request, cancel);
}

bool TransferThread::redirectFollowed(const std::string& from, const std::string& to, bool crossOrigin) {
    const ParsedURL source = parsedURL(from);
    const ParsedURL target = parsedURL(to);
    if (!source || !target) return false;
    const std::string fromScheme = lowerCase(urlPart(source, CURLUPART_SCHEME));
    const std::string toScheme = lowerCase(urlPart(target, CURLUPART_SCHEME));
    if (toScheme != "http" && toScheme != "https") return false;
    if (fromScheme == "https" && toScheme == "http") return false;
    if (crossOrigin) return true;
    return fromScheme == toScheme &&
           lowerCase(urlPart(source, CURLUPART_HOST)) == lowerCase(urlPart(target, CURLUPART_HOST)) &&
           urlPart(source, CURLUPART_PORT, CURLU_DEFAULT_PORT) == urlPart(target, CURLUPART_PORT, CURLU_DEFAULT_PORT);
}

TransportError::Kind TransferThread::failureKind(int curlCode, long systemError) {
    using Kind = TransportError::Kind;
    switch (static_cast<CURLcode>(curlCode)) {
    case CURLE_OPERATION_TIMEDOUT:
        return Kind::timedOut;
    case CURLE_COULDNT_CONNECT:
        if (systemError == ENETUNREACH || systemError == ENETDOWN) return Kind::notConnectedToInternet;
        return Kind::cannotConnectToHost;
    case CURLE_COULDNT_RESOLVE_HOST:
        return Kind::cannotFindHost;
    case CURLE_SSL_CONNECT_ERROR:
        return Kind::secureConnectionFailed;
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_HTTP2:         // a broken HTTP/2 connection
    case CURLE_HTTP2_STREAM:  // a stream the server reset
        return Kind::connectionLost;
    case CURLE_FILESIZE_EXCEEDED:
        return Kind::replyTooLarge;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING:
        return Kind::cannotParseResponse;
    default:
        return Kind::other;
    }
}

}  // namespace ondrika
