#include "core/networking/http_client.h"

#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "core/networking/network_address.h"
#include "core/util/encoding.h"
#include "core/util/text.h"

namespace ondrika {
namespace {

// ---- libcurl process state ----------------------------------------------------------------------

// Global initialisation and the one connection, DNS and TLS-session cache that every client call
// shares. Made once and kept for the life of the process (handles may outlive static destructors).
class SharedCache {
public:
    static CURLSH* handle() {
        static SharedCache* const cache = new SharedCache();
        return cache->share_;
    }

private:
    SharedCache() {
        ensureGlobalInit();
        share_ = curl_share_init();
        if (!share_) throw std::runtime_error("Cannot create the shared connection cache");
        curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, &SharedCache::lock);
        curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, &SharedCache::unlock);
        curl_share_setopt(share_, CURLSHOPT_USERDATA, this);
        curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
        curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
        curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    }

public:
    static void ensureGlobalInit() {
        static const bool initialised = [] {
            if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
                throw std::runtime_error("Cannot initialise the HTTP library");
            }
            return true;
        }();
        (void)initialised;
    }

private:
    static void lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
        static_cast<SharedCache*>(self)->mutexes_[static_cast<std::size_t>(data) % kLocks].lock();
    }
    static void unlock(CURL*, curl_lock_data data, void* self) {
        static_cast<SharedCache*>(self)->mutexes_[static_cast<std::size_t>(data) % kLocks].unlock();
    }

    static constexpr std::size_t kLocks = CURL_LOCK_DATA_LAST;
    std::array<std::mutex, kLocks> mutexes_;
    CURLSH* share_ = nullptr;
};

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;

struct HeaderListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, HeaderListDeleter>;

struct URLDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// What arrived of one reply; `bytes` counts headers and body, for the idle timer.
struct Reception {
    std::string body;
    std::size_t bytes = 0;
    std::optional<std::size_t> maxBody;
    bool overCap = false;  // the body passed maxBody and the transfer was stopped
    std::array<char, CURL_ERROR_SIZE> error{};
};

std::size_t receiveBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* reception = static_cast<Reception*>(user);
    const std::size_t length = size * count;
    if (reception->maxBody && length > *reception->maxBody - std::min(*reception->maxBody, reception->body.size())) {
        reception->overCap = true;
        return 0;  // anything but `length` makes curl stop the transfer
    }
    reception->body.append(data, length);
    reception->bytes += length;
    return length;
}

std::size_t receiveHeader(char*, std::size_t size, std::size_t count, void* user) {
    static_cast<Reception*>(user)->bytes += size * count;
    return size * count;
}

long milliseconds(Seconds duration) {
    return std::max(1L, static_cast<long>(std::ceil(duration.count() * 1000)));
}

// The public-addresses rule, checked on the address of every connection curl opens.
struct AddressGuard {
    std::vector<NetworkAddress::Peer> allowed;  // local peers that stay reachable
    bool refused = false;
};

bool allowedPeer(const AddressGuard& guard, const curl_sockaddr& address) {
    const std::size_t needed = address.family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
    if (address.addrlen < needed) return false;
    if (NetworkAddress::isPublic(address.addr)) return true;
    const auto peer = NetworkAddress::peer(address.addr);
    if (!peer) return false;
    return std::any_of(guard.allowed.begin(), guard.allowed.end(), [&](const NetworkAddress::Peer& allowed) {
        return allowed.address == peer->address && allowed.port == peer->port;
    });
}

curl_socket_t openCheckedSocket(void* user, curlsocktype purpose, curl_sockaddr* address) {
    auto* guard = static_cast<AddressGuard*>(user);
    if (purpose != CURLSOCKTYPE_IPCXN || !allowedPeer(*guard, *address)) {
        guard->refused = true;
        return CURL_SOCKET_BAD;
    }
    return socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

// The literal host and port of an allowed base address; nullopt when it names no literal address.
std::optional<NetworkAddress::Peer> literalPeer(const std::string& base);

// A fresh handle for `url` with the rules every request shares: http(s) only (redirects too),
// at most 10 redirects, no signals, the body and headers into `reception`.
EasyHandle makeHandle(const std::string& url, const HeaderList& headers, Reception& reception) {
    SharedCache::ensureGlobalInit();
    EasyHandle easy(curl_easy_init());
    if (!easy) throw TransportError(TransportError::Kind::other, "Cannot start an HTTP request");
    CURL* h = easy.get();
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &receiveBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &reception);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &receiveHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &reception);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, reception.error.data());
    return easy;
}

TransportError transportError(CURLcode code, CURL* easy, const Reception& reception) {
    using Kind = TransportError::Kind;
    long osError = 0;
    curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &osError);
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
        return {Kind::timedOut, "The request timed out"};
    case CURLE_COULDNT_CONNECT:
        if (osError == ENETUNREACH || osError == ENETDOWN) {
            return {Kind::notConnectedToInternet, "The computer is not connected to the internet"};
        }
        return {Kind::cannotConnectToHost, "Could not connect to the server"};
    case CURLE_COULDNT_RESOLVE_HOST:
        return {Kind::cannotFindHost, "The server's host name could not be found"};
    case CURLE_SSL_CONNECT_ERROR:
        return {Kind::secureConnectionFailed, "A secure connection to the server could not be made"};
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
        return {Kind::connectionLost, "The network connection was lost"};
    case CURLE_WEIRD_SERVER_REPLY:
        return {Kind::badServerResponse, "The server's reply was not a valid HTTP reply"};
    case CURLE_BAD_CONTENT_ENCODING:
        return {Kind::cannotParseResponse, "The server's reply could not be decoded"};
    default:
        break;
    }
    const std::string detail = reception.error[0] ? reception.error.data() : curl_easy_strerror(code);
    return {Kind::other, "The request failed: " + detail};
}

// Runs one transfer to its end on its own multi handle, so that a cancellation can wake the
// wait at once. With `idleTimeout`, a transfer that receives nothing for that long ends with
// CURLE_OPERATION_TIMEDOUT (curl's own low-speed check only counts whole seconds).
CURLcode perform(CURL* easy, const Reception& reception, const CancelToken& cancel,
                 std::optional<Seconds> idleTimeout) {
    cancel.throwIfCancelled();
    std::shared_ptr<CURLM> multi(curl_multi_init(), curl_multi_cleanup);
    if (!multi) throw TransportError(TransportError::Kind::other, "Cannot start an HTTP request");
    if (curl_multi_add_handle(multi.get(), easy) != CURLM_OK) {
        throw TransportError(TransportError::Kind::other, "Cannot start an HTTP request");
    }
    struct Detach {
        CURLM* multi;
        CURL* easy;
        ~Detach() { curl_multi_remove_handle(multi, easy); }
    } detach{multi.get(), easy};
    // The callback keeps the multi handle alive should it run while this call is returning.
    const auto registration = cancel.onCancel([multi] { curl_multi_wakeup(multi.get()); });

    using Clock = std::chrono::steady_clock;
    auto lastActivity = Clock::now();
    std::size_t bytesSeen = 0;
    curl_off_t requestSentAt = 0;
    for (;;) {
        if (cancel.isCancelled()) throw Cancelled();
        int running = 0;
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
            throw TransportError(TransportError::Kind::other, "The HTTP transfer failed");
        }
        if (running == 0) break;
        int waitMs = 1000;
        if (idleTimeout) {
            const auto now = Clock::now();
            curl_off_t pretransfer = 0;
            curl_easy_getinfo(easy, CURLINFO_PRETRANSFER_TIME_T, &pretransfer);
            // A new connection ready to send, or bytes received, count as activity.
            if (reception.bytes != bytesSeen || pretransfer != requestSentAt) {
                bytesSeen = reception.bytes;
                requestSentAt = pretransfer;
                lastActivity = now;
            }
            const Seconds idle = now - lastActivity;
            if (idle >= *idleTimeout) return CURLE_OPERATION_TIMEDOUT;
            waitMs = static_cast<int>(std::min<long>(waitMs, milliseconds(*idleTimeout - idle)));
        }
        if (curl_multi_poll(multi.get(), nullptr, 0, waitMs, nullptr) != CURLM_OK) {
            throw TransportError(TransportError::Kind::other, "The HTTP transfer failed");
        }
    }
    if (cancel.isCancelled()) throw Cancelled();
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi.get(), &left)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == easy) return message->data.result;
    }
    return CURLE_GOT_NOTHING;
}

bool sameHeaderName(const std::string& a, const std::string& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
        return std::tolower(x) == std::tolower(y);
    });
}

// Names and values go on the wire as they are: a line break would end the header and start
// another, so it is refused.
void checkHeader(const std::string& name, const std::string& value) {
    const auto breaks = [](const std::string& text) { return text.find_first_of("\r\n", 0) != std::string::npos; };
    if (name.empty() || name.find(':') != std::string::npos || breaks(name) || breaks(value) ||
        name.find('\0') != std::string::npos || value.find('\0') != std::string::npos) {
        throw std::invalid_argument("Invalid HTTP header: " + name);
    }
}

// One line per header; an empty value is written "Name;" (curl's form for sending it empty),
// and a null value "Name:" removes a header curl would add itself.
HeaderList headerList(const std::vector<std::pair<std::string, std::optional<std::string>>>& headers) {
    curl_slist* list = nullptr;
    for (const auto& [name, value] : headers) {
        const std::string line = !value ? name + ":" : value->empty() ? name + ";" : name + ": " + *value;
        curl_slist* extended = curl_slist_append(list, line.c_str());
        if (!extended) {
            curl_slist_free_all(list);
            throw std::bad_alloc();
        }
        list = extended;
    }
    return HeaderList(list);
}

HeaderList requestHeaders(const std::string& userAgent, const Headers& extra) {
    std::vector<std::pair<std::string, std::optional<std::string>>> headers = {
        {"Accept", "application/json"},
        {"User-Agent", userAgent},
    };
    for (const auto& [name, value] : extra) {
        checkHeader(name, value);
        std::erase_if(headers, [&](const auto& header) { return sameHeaderName(header.first, name); });
        headers.emplace_back(name, value);
    }
    return headerList(headers);
}

struct Reply {
    long status = 0;
    std::string body;
};

// What one transfer sends beyond its address and headers.
struct Sending {
    const std::string* method = nullptr;  // GET when absent
    const std::string* body = nullptr;
};

TransportError failure(CURLcode code, CURL* easy, const Reception& reception, const AddressGuard& guard) {
    using Kind = TransportError::Kind;
    if (reception.overCap || code == CURLE_FILESIZE_EXCEEDED) {
        return {Kind::badServerResponse, "The server's reply is larger than allowed"};
    }
    if (guard.refused && code == CURLE_COULDNT_CONNECT) {
        return {Kind::refusedAddress, "The address leads to this computer or a local network, which is not read"};
    }
    return transportError(code, easy, reception);
}

void setMethod(CURL* easy, const Sending& sending) {
    const std::string method = sending.method ? *sending.method : "GET";
    if (sending.body) {
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(sending.body->size()));
        curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, sending.body->c_str());
    }
    if (method == "HEAD") curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    else if (method != "GET" || sending.body) curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
}

Reply transfer(const std::string& url, const HeaderList& headers, Seconds idleTimeout,
               const HTTPClient::Options& options, const Sending& sending, const CancelToken& cancel) {
    Reception reception;
    reception.maxBody = options.maxBodyBytes;
    AddressGuard guard;
    EasyHandle easy = makeHandle(url, headers, reception);
    CURL* h = easy.get();
    // A shared connection opened earlier would skip the address check, so checked transfers
    // always open their own.
    if (!options.ephemeral && !options.publicAddressesOnly) curl_easy_setopt(h, CURLOPT_SHARE, SharedCache::handle());
    curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, milliseconds(idleTimeout));
    if (options.totalTimeout) curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, milliseconds(*options.totalTimeout));
    if (options.maxBodyBytes) {
        curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(*options.maxBodyBytes));
    }
    if (options.publicAddressesOnly) {
        for (const auto& origin : options.allowedLocalOrigins) {
            if (auto peer = literalPeer(origin)) guard.allowed.push_back(std::move(*peer));
        }
        curl_easy_setopt(h, CURLOPT_PROXY, "");
        curl_easy_setopt(h, CURLOPT_OPENSOCKETFUNCTION, &openCheckedSocket);
        curl_easy_setopt(h, CURLOPT_OPENSOCKETDATA, &guard);
    }
    setMethod(h, sending);
    const CURLcode code = perform(h, reception, cancel, idleTimeout);
    if (code != CURLE_OK) throw failure(code, h, reception, guard);
    Reply reply;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &reply.status);
    reply.body = std::move(reception.body);
    return reply;
}

// The pause before the second request, then before the third.
Seconds retryPause(int attempt) { return Seconds(attempt == 0 ? 0.6 : 1.8); }
constexpr int kLastAttempt = 2;

std::string curlString(char* text) {
    std::string result = text ? text : "";
    curl_free(text);
    return result;
}

std::optional<NetworkAddress::Peer> literalPeer(const std::string& base) {
    SharedCache::ensureGlobalInit();
    std::unique_ptr<CURLU, URLDeleter> parsed(curl_url());
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, base.c_str(), 0) != CURLUE_OK) return std::nullopt;
    char* hostText = nullptr;
    char* portText = nullptr;
    curl_url_get(parsed.get(), CURLUPART_HOST, &hostText, 0);
    curl_url_get(parsed.get(), CURLUPART_PORT, &portText, CURLU_DEFAULT_PORT);
    std::string host = curlString(hostText);
    const std::string port = curlString(portText);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    if (!NetworkAddress::isPublic(host).has_value() || port.empty()) return std::nullopt;
    return NetworkAddress::Peer{host, std::stoi(port)};
}

}  // namespace

// ---- Errors -------------------------------------------------------------------------------------

bool TransportError::isTransient() const {
    switch (kind) {
    case Kind::timedOut:
    case Kind::connectionLost:
    case Kind::cannotConnectToHost:
    case Kind::cannotFindHost:
    case Kind::secureConnectionFailed:
    case Kind::notConnectedToInternet:
        return true;
    case Kind::badServerResponse:
    case Kind::cannotParseResponse:
    case Kind::refusedAddress:
    case Kind::other:
        return false;
    }
    return false;
}

HTTPError::HTTPError(Kind kind, int status, std::string body, const std::string& description)
    : Error(description), kind_(kind), status_(status), body_(std::move(body)) {}

HTTPError HTTPError::badStatus(int status, std::string body) {
    const std::string description = "HTTP " + std::to_string(status) + ": " + Text::graphemePrefix(body, 200);
    return HTTPError(Kind::badStatus, status, std::move(body), description);
}

HTTPError HTTPError::invalidURL(std::string text) {
    const std::string description = "Invalid URL: " + text;
    return HTTPError(Kind::invalidURL, 0, std::move(text), description);
}

// ---- HTTPClient ---------------------------------------------------------------------------------

HTTPClient::HTTPClient() = default;

HTTPClient::HTTPClient(Options options) : options_(std::move(options)) {}

std::string HTTPClient::buildURL(const std::string& url, const QueryItems& query) {
    SharedCache::ensureGlobalInit();
    std::unique_ptr<CURLU, URLDeleter> parsed(curl_url());
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
        throw HTTPError::invalidURL(url);
    }
    char* schemeText = nullptr;
    curl_url_get(parsed.get(), CURLUPART_SCHEME, &schemeText, 0);
    const std::string scheme = curlString(schemeText);
    if (scheme != "http" && scheme != "https") throw HTTPError::invalidURL(url);

    std::vector<std::pair<std::string, std::string>> items;
    for (const auto& [name, value] : query) {
        if (value) items.emplace_back(name, *value);
    }
    if (items.empty()) return url;
    std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string added;
    for (const auto& [name, value] : items) {
        if (!added.empty()) added += '&';
        added += percentEncodeQueryValue(name) + "=" + percentEncodeQueryValue(value);
    }
    // Spliced into the caller's text rather than rebuilt by curl, which would rewrite the
    // escapes in lower case; the text parsed above, so its first '#' starts the fragment and
    // a '?' before that starts the query.
    const auto hash = std::min(url.find('#'), url.size());
    const std::string head = url.substr(0, hash);
    const std::string fragment = url.substr(hash);
    const auto mark = head.find('?');
    if (mark == std::string::npos) return head + "?" + added + fragment;
    const bool separate = mark + 1 < head.size() && head.back() != '&';
    return head + (separate ? "&" : "") + added + fragment;
}

std::string HTTPClient::data(const std::string& url, const QueryItems& query, const Headers& headers,
                             const CancelToken& cancel) const {
    const std::string address = buildURL(url, query);
    const HeaderList headerLines = requestHeaders(options_.userAgent, headers);
    const Sleeper& sleeper = options_.sleeper ? *options_.sleeper : RealSleeper::shared();
    for (int attempt = 0;; ++attempt) {
        Reply reply;
        try {
            reply = transfer(address, headerLines, options_.idleTimeout, options_, {}, cancel);
        } catch (const TransportError& error) {
            if (!error.isTransient() || attempt == kLastAttempt) throw;
            sleeper.sleep(retryPause(attempt), cancel);
            continue;
        }
        if (reply.status >= 200 && reply.status <= 299) return std::move(reply.body);
        const bool retryable = reply.status == 429 || (reply.status >= 500 && reply.status <= 599);
        if (retryable && attempt < kLastAttempt) {
            sleeper.sleep(retryPause(attempt), cancel);
            continue;
        }
        throw HTTPError::badStatus(static_cast<int>(reply.status), Text::validUTF8(reply.body));
    }
}

HTTPResponse HTTPClient::send(const HTTPRequest& request, const CancelToken& cancel) const {
    const std::string address = buildURL(request.url, {});
    const HeaderList headerLines = requestHeaders(options_.userAgent, request.headers);
    const Sending sending{&request.method, request.body ? &*request.body : nullptr};
    Reply reply = transfer(address, headerLines, request.idleTimeout.value_or(options_.idleTimeout), options_,
                           sending, cancel);
    return HTTPResponse{static_cast<int>(reply.status), std::move(reply.body)};
}

Json HTTPClient::json(const std::string& url, const QueryItems& query, const CancelToken& cancel) const {
    return ondrika::json::parse(data(url, query, {}, cancel));
}

// ---- Reachability -------------------------------------------------------------------------------

bool Reachability::responds(const std::string& url, Seconds timeout, const CancelToken& cancel) {
    try {
        const std::string address = HTTPClient::buildURL(url, {});
        // A HEAD request asks for no particular kind of reply: curl's own Accept is removed.
        const HeaderList headers =
            headerList({{"User-Agent", HTTPClient::Options{}.userAgent}, {"Accept", std::nullopt}});
        Reception reception;
        // Its own handle outside the shared cache: a fresh connection, no stored state.
        EasyHandle easy = makeHandle(address, headers, reception);
        curl_easy_setopt(easy.get(), CURLOPT_NOBODY, 1L);
        curl_easy_setopt(easy.get(), CURLOPT_TIMEOUT_MS, milliseconds(timeout));
        curl_easy_setopt(easy.get(), CURLOPT_CONNECTTIMEOUT_MS, milliseconds(timeout));
        if (perform(easy.get(), reception, cancel, std::nullopt) != CURLE_OK) return false;
        long status = 0;
        curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &status);
        return (status > 0 && status < 400) || status == 405;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace ondrika
