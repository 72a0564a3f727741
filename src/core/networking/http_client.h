#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/util/cancel.h"
#include "core/util/clock.h"
#include "core/util/error.h"
#include "core/util/json.h"

namespace ondrika {

// A bad status (with the reply's whole body) or an address that cannot be used.
class HTTPError : public Error {
public:
    enum class Kind { badStatus, invalidURL };

    static HTTPError badStatus(int status, std::string body);
    static HTTPError invalidURL(std::string text);

    Kind kind() const { return kind_; }
    int status() const { return status_; }             // badStatus only
    const std::string& body() const { return body_; }  // badStatus: the whole body; invalidURL: the text

private:
    HTTPError(Kind kind, int status, std::string body, const std::string& description);
    Kind kind_;
    int status_;
    std::string body_;
};

// A request could not be sent or its reply not received.
class TransportError : public Error {
public:
    enum class Kind {
        timedOut,
        connectionLost,
        cannotConnectToHost,
        cannotFindHost,
        secureConnectionFailed,
        notConnectedToInternet,
        badServerResponse,    // not an HTTP reply, or one the caller's limits refuse (too large)
        cannotParseResponse,  // an HTTP reply whose body cannot be decoded (a broken compression)
        refusedAddress,       // the address leads to this computer or a local network
        other,
    };
    TransportError(Kind kind, const std::string& message) : Error(message), kind(kind) {}
    // The failures worth another attempt: the connection ones, not a bad or refused reply.
    bool isTransient() const;
    Kind kind;
};

// Query items in the caller's order; an item without a value is left out. Names may repeat
// (a list of token ids is sent as one item per id).
using QueryItems = std::vector<std::pair<std::string, std::optional<std::string>>>;
using Headers = std::map<std::string, std::string>;

// One request of send(): any method, an optional body, and an idle timeout of its own.
struct HTTPRequest {
    std::string method = "GET";
    std::string url;  // sent as it is (no query items are added)
    Headers headers;
    std::optional<std::string> body;
    std::optional<Seconds> idleTimeout;  // the client's own when absent
};

struct HTTPResponse {
    int status = 0;
    std::string body;  // the bytes as they arrived (not repaired as UTF-8)
};

// The one GET path of the core's reads. Immutable and shareable: copies use the same
// process-wide connection cache, and any number of calls may run at once.
//  - Only http and https addresses are accepted; anything else throws HTTPError::invalidURL.
//  - Headers Accept: application/json and User-Agent: Ondrika/1.0 (macOS); `headers` may replace them.
//  - The given items are sorted by name (stably) and follow the address's own query items.
//  - The timeout is an idle timeout: no bytes for `idleTimeout` seconds fails with timedOut.
//  - 429, 5xx and transient transport failures are retried: at most three requests, after pauses
//    of 0.6 s and 1.8 s through the sleeper, one attempt counter shared by both kinds.
//  - Cancellation during a transfer or a pause throws Cancelled at once, with no retry.
class HTTPClient {
public:
    struct Options {
        Seconds idleTimeout{20};
        const Sleeper* sleeper = nullptr;  // nullptr: RealSleeper::shared()
        std::string userAgent = "Ondrika/1.0 (macOS)";
        // A limit on each whole transfer, redirects included; none when absent.
        std::optional<Seconds> totalTimeout;
        // A body longer than this stops the transfer at once (a declared length past it stops it
        // before the body) and fails with TransportError::badServerResponse.
        std::optional<std::size_t> maxBodyBytes;
        // Every request on a connection of its own, outside the process-wide cache, so nothing
        // of one request is kept for the next. (No request ever keeps or sends cookies.)
        bool ephemeral = false;
        // Connect only to public internet addresses. The address each connection really goes
        // to is checked after name resolution, on every redirect, and a loopback, private,
        // link-local or otherwise local one fails with TransportError::refusedAddress. No proxy
        // is used, since a proxy would connect on the client's behalf unchecked.
        bool publicAddressesOnly = false;
        // With publicAddressesOnly: base addresses ("http://127.0.0.1:8123") whose literal host
        // and port stay reachable; the one seam tests have for serving pages from loopback.
        std::vector<std::string> allowedLocalOrigins;
    };

    HTTPClient();
    explicit HTTPClient(Options options);

    // The reply body of a 2xx status.
    std::string data(const std::string& url, const QueryItems& query = {}, const Headers& headers = {},
                     const CancelToken& cancel = {}) const;

    // One request, never retried, whatever its status: the status and body of any HTTP reply.
    // Throws HTTPError::invalidURL, TransportError and Cancelled as data() does.
    HTTPResponse send(const HTTPRequest& request, const CancelToken& cancel = {}) const;

    // data() read as JSON; a body that is not JSON throws DecodeError.
    Json json(const std::string& url, const QueryItems& query = {}, const CancelToken& cancel = {}) const;

    // json() handed to a record reader, e.g. client.decode(url, query, marketsFromJson).
    template <class Decode>
    auto decode(const std::string& url, const QueryItems& query, Decode decode, const CancelToken& cancel = {}) const {
        return decode(json(url, query, cancel));
    }

    // The full address that data() would request (exposed for tests and logging of links).
    static std::string buildURL(const std::string& url, const QueryItems& query);

    const Options& options() const { return options_; }

private:
    Options options_;
};

// Whether a web address answers at all: one HEAD request, no retry, its own fresh connection.
namespace Reachability {
// True for a final status below 400 or 405; false for other statuses, any failure, a time-out.
bool responds(const std::string& url, Seconds timeout, const CancelToken& cancel = {});
}

}  // namespace ondrika
