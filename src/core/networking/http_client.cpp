#include "core/networking/http_client.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "core/networking/transfer_thread.h"
#include "core/util/encoding.h"
#include "core/util/text.h"
#include "core/util/web_address.h"

namespace ondrika {
namespace {

using HeaderLines = std::vector<std::pair<std::string, std::optional<std::string>>>;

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

HeaderLines requestHeaders(const std::string& userAgent, const Headers& extra) {
    HeaderLines headers = {
        {"Accept", "application/json"},
        {"User-Agent", userAgent},
    };
    for (const auto& [name, value] : extra) {
        checkHeader(name, value);
        std::erase_if(headers, [&name = name](const auto& header) { return sameHeaderName(header.first, name); });
        headers.emplace_back(name, value);
    }
    return headers;
}

// The client's limits that every transfer of it carries.
void applyLimits(const HTTPClient::Options& options, TransferRequest& request) {
    request.totalTimeout = options.totalTimeout;
    request.publicAddressesOnly = options.publicAddressesOnly;
    request.allowedLocalOrigins = options.allowedLocalOrigins;
}

// The pause before the second request, then before the third.
Seconds retryPause(int attempt) { return Seconds(attempt == 0 ? 0.6 : 1.8); }
constexpr int kLastAttempt = 2;

}  // namespace

// ---- HTTPError ----------------------------------------------------------------------------------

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

HTTPClient HTTPClient::withMaxBodyBytes(std::size_t limit) const {
    Options options = options_;
    options.maxBodyBytes = limit;
    return HTTPClient(std::move(options));
}

std::string HTTPClient::buildURL(const std::string& url, const QueryItems& query) {
    if (!isWebAddress(url)) throw HTTPError::invalidURL(url);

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
    // Spliced into the caller's text rather than rebuilt by a URL library, which would rewrite
    // the escapes in lower case; the text is a web address, so its first '#' starts the fragment
    // and a '?' before that starts the query.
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
    TransferRequest request;
    request.url = buildURL(url, query);
    request.headers = requestHeaders(options_.userAgent, headers);
    request.idleTimeout = options_.idleTimeout;
    request.maxBodyBytes = options_.maxBodyBytes;
    applyLimits(options_, request);
    const Sleeper& sleeper = *options_.sleeper;
    for (int attempt = 0;; ++attempt) {
        TransferReply reply;
        try {
            reply = TransferThread::perform(request, cancel);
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

namespace {

// The transfer of one request sent exactly as given.
TransferRequest exactTransfer(const HTTPClient::Options& options, const HTTPRequest& request) {
    const bool token = !request.method.empty() && request.method.size() <= 16 &&
                       std::all_of(request.method.begin(), request.method.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
    if (!token) throw std::invalid_argument("Invalid HTTP method");
    TransferRequest transfer;
    transfer.url = HTTPClient::buildURL(request.url, {});
    transfer.method = request.method;
    transfer.body = request.body;
    // Only the caller's headers: curl's own Accept, Content-Type and Expect are removed unless given.
    for (const auto& [name, value] : request.headers) {
        checkHeader(name, value);
        transfer.headers.emplace_back(name, value);
    }
    for (const char* added : {"Accept", "Content-Type", "Expect"}) {
        const bool given = std::any_of(request.headers.begin(), request.headers.end(),
                                       [&](const auto& header) { return sameHeaderName(header.first, added); });
        if (!given) transfer.headers.emplace_back(added, std::nullopt);
    }
    transfer.idleTimeout = request.idleTimeout;
    transfer.maxBodyBytes = options.maxBodyBytes;
    transfer.ephemeral = request.freshConnection;
    transfer.crossOriginRedirects = request.crossOriginRedirects;
    transfer.acceptCompressed = false;
    applyLimits(options, transfer);
    return transfer;
}

}  // namespace

HTTPResponse HTTPClient::send(const HTTPRequest& request, const CancelToken& cancel) const {
    TransferReply reply = TransferThread::perform(exactTransfer(options_, request), cancel);
    return {static_cast<int>(reply.status), std::move(reply.body)};
}

int HTTPClient::stream(const HTTPRequest& request, HTTPStreamReceiver& receiver, const CancelToken& cancel) const {
    TransferRequest transfer = exactTransfer(options_, request);
    transfer.receiver = &receiver;
    // However long the whole transfer takes, only a stall ends it.
    transfer.totalTimeout.reset();
    return static_cast<int>(TransferThread::perform(transfer, cancel).status);
}

JsonDocument HTTPClient::json(const std::string& url, const QueryItems& query, const CancelToken& cancel) const {
    return ondrika::json::parse(data(url, query, {}, cancel));
}

// ---- Reachability -------------------------------------------------------------------------------

bool Reachability::responds(const std::string& url, Seconds timeout, const CancelToken& cancel) {
    try {
        TransferRequest request;
        request.url = HTTPClient::buildURL(url, {});
        request.method = "HEAD";
        // A probe asks for no particular kind of reply: curl's own Accept is removed.
        request.headers = {{"User-Agent", HTTPClient::Options{}.userAgent}, {"Accept", std::nullopt}};
        request.totalTimeout = timeout;
        request.ephemeral = true;
        request.acceptCompressed = false;
        // A probe carries nothing secret, and the final reply's status is the answer.
        request.crossOriginRedirects = true;
        const long status = TransferThread::perform(request, cancel).status;
        return (status > 0 && status < 400) || status == 405;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace ondrika
