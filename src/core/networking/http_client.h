#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/util/borrowed.h"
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
        badServerResponse,    // the reply was not HTTP at all
        cannotParseResponse,  // an HTTP reply that could not be read (broken status line or headers)
        replyTooLarge,        // the body passed the call's limit; the transfer was stopped
        refusedAddress,       // the address leads to this computer or a local network (see Options)
        other,
    };
    TransportError(Kind kind, const std::string& message) : Error(message), kind(kind) {}
    // The failures worth another attempt: the six connection failures above. A reply that came
    // back unreadable or too large is not tried again, nor is a refused address or `other`.
    bool isTransient() const {
        return kind != Kind::other && kind != Kind::badServerResponse && kind != Kind::cannotParseResponse &&
               kind != Kind::replyTooLarge && kind != Kind::refusedAddress;
    }
    Kind kind;
};

// Query items in the caller's order; an item without a value is left out. Names may repeat
// (a list of token ids is sent as one item per id).
using QueryItems = std::vector<std::pair<std::string, std::optional<std::string>>>;
using Headers = std::map<std::string, std::string>;

// One request sent exactly as given, for the clients whose services set their own rules (the
// exchange, the chain, the AI back-ends). Only the caller's headers go out: the client adds no
// Accept, User-Agent, Content-Type or Expect of its own (Host and Content-Length stay).
struct HTTPRequest {
    std::string method = "GET";  // upper-case letters only
    std::string url;
    Headers headers;
    std::optional<std::string> body;
    Seconds idleTimeout{20};
    // A connection of its own, closed afterwards, with no TLS session of another request. Every
    // method but GET and HEAD goes on a new connection anyway, so it is never sent twice.
    bool freshConnection = false;
    // Follow redirects to another host, port or scheme (never from https to http), for a read
    // whose address comes from outside and carries nothing secret. Without it a redirect is
    // followed only to the same scheme, host and port; a request with a body, or with a method
    // other than GET and HEAD, follows none. A redirect not followed throws TransportError.
    bool crossOriginRedirects = false;
};

struct HTTPResponse {
    int status = 0;
    std::string body;  // as received
};

// Where a streamed reply goes as it arrives (a download written straight to its file). Both calls
// run on the thread that called HTTPClient::stream, one at a time and in order, while the transfer
// goes on without them; a receiver that falls a megabyte behind makes the transfer wait for it
// (its idle timeout does not run meanwhile). An exception thrown by either stops the transfer and
// is thrown again to the caller of HTTPClient::stream.
class HTTPStreamReceiver {
public:
    virtual ~HTTPStreamReceiver() = default;
    // Once, before the first body byte (at the end for a reply without a body): the final reply's
    // status and headers, after any redirects. Header names are in lower case.
    virtual void response(int status, const Headers& headers) = 0;
    // The next bytes of the body.
    virtual void data(std::string_view bytes) = 0;
};

// The one GET path of the core's reads. Immutable and shareable: every call, from any thread, runs
// on the one transfer thread of the process, which keeps connections alive for reuse (HTTP/2
// streams share one), so any number of calls may run at once.
//  - Only http and https addresses are accepted; anything else throws HTTPError::invalidURL.
//  - Headers Accept: application/json and User-Agent: Ondrika/1.0 (macOS); `headers` may replace them.
//  - The given items are sorted by name (stably) and follow the address's own query items.
//  - The timeout is an idle timeout: no bytes for `idleTimeout` seconds fails with timedOut.
//  - 429, 5xx and transient transport failures are retried: at most three requests, after pauses
//    of 0.6 s and 1.8 s through the sleeper, one attempt counter shared by both kinds.
//  - A reply body larger than `maxBodyBytes` stops the transfer and throws TransportError
//    replyTooLarge, without a retry.
//  - Cancellation during a transfer or a pause throws Cancelled at once, with no retry.
//  - A redirect is followed only to the same scheme, host and port; one to anywhere else throws
//    TransportError other naming its status and host, without a retry.
class HTTPClient {
public:
    static constexpr std::size_t kDefaultMaxBodyBytes = 64 * 1024 * 1024;

    struct Options {
        Seconds idleTimeout{20};
        Borrowed<Sleeper> sleeper = RealSleeper::shared();  // must outlive the client and its copies
        std::string userAgent = "Ondrika/1.0 (macOS)";
        std::size_t maxBodyBytes = kDefaultMaxBodyBytes;
        // A limit on each whole transfer, redirects included; none when absent.
        std::optional<Seconds> totalTimeout;
        // For addresses that come from outside (article links): connect only to public internet
        // addresses. The address each connection really goes to is checked after name resolution,
        // on every redirect, and a loopback, private, link-local or other local one fails with
        // TransportError::refusedAddress. Such transfers use connections of their own and no proxy
        // (a proxy would connect on the client's behalf, unchecked).
        bool publicAddressesOnly = false;
        // With publicAddressesOnly: base addresses ("http://127.0.0.1:8123") whose literal host and
        // port stay reachable. Empty in the product; the one seam that lets tests serve pages.
        std::vector<std::string> allowedLocalOrigins;
    };

    HTTPClient();
    explicit HTTPClient(Options options);

    // This client with another body limit, for one call that expects a larger (or smaller) reply:
    // client.withMaxBodyBytes(256 * 1024 * 1024).data(url).
    HTTPClient withMaxBodyBytes(std::size_t limit) const;

    // The reply body of a 2xx status.
    std::string data(const std::string& url, const QueryItems& query = {}, const Headers& headers = {},
                     const CancelToken& cancel = {}) const;

    // data() read as JSON; a body that is not JSON throws DecodeError.
    JsonDocument json(const std::string& url, const QueryItems& query = {}, const CancelToken& cancel = {}) const;

    // json() handed to a record reader, e.g. client.decode(url, query, marketsFromJson).
    template <class Decode>
    auto decode(const std::string& url, const QueryItems& query, Decode decode, const CancelToken& cancel = {}) const {
        return decode(json(url, query, cancel));
    }

    // Sends `request` once and returns its reply whatever the status. Nothing is retried. The
    // http(s)-only rule, the header checks, the idle timeout and cancellation are as for data();
    // a reply that is not HTTP, or cannot be read, throws TransportError badServerResponse or
    // cannotParseResponse.
    HTTPResponse send(const HTTPRequest& request, const CancelToken& cancel = {}) const;

    // send() with the reply handed to `receiver` as it arrives instead of being held: the body
    // limit does not apply, and the idle timeout is the only time limit (a long download is never
    // cut for its length). Redirects are followed as for send(). Returns the final status; throws
    // what send() throws, and whatever the receiver throws.
    int stream(const HTTPRequest& request, HTTPStreamReceiver& receiver, const CancelToken& cancel = {}) const;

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
