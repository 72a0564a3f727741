#pragma once

// Inside the HTTP client: the one thread that runs every transfer of the process.
//
// libcurl cannot share connections between threads that transfer at the same time, so one
// thread owns one multi handle, its connection cache (kept-alive HTTP/1.1 connections and
// multiplexed HTTP/2 streams), its DNS cache and the TLS sessions. Callers on any thread hand
// it a request and wait for the reply; a cancellation wakes the thread, which drops the
// transfer at once. Everything that sends a request goes through `TransferThread::perform`.
//
// When the process ends (main returns, or exit is called), the thread ends every transfer, whose
// callers get Cancelled, and stops before the HTTP and TLS libraries free their state; a request
// made after that throws Cancelled at once.

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/networking/http_client.h"
#include "core/util/cancel.h"
#include "core/util/clock.h"

namespace ondrika {

// One request as it goes on the wire. The HTTP client builds and checks it: the address is a web
// address and the header lines hold no line breaks.
struct TransferRequest {
    std::string url;
    std::string method = "GET";  // "HEAD" asks for the headers only
    // Sent as the request body, with any method ("POST" without a body sends an empty one).
    std::optional<std::string> body;
    // Header lines in order. An empty value is sent empty; no value at all removes a header that
    // curl would add itself.
    std::vector<std::pair<std::string, std::optional<std::string>>> headers;
    // No bytes received (and no connection made) for this long ends the transfer with timedOut.
    std::optional<Seconds> idleTimeout;
    // The whole transfer, connecting included.
    std::optional<Seconds> totalTimeout;
    // A larger reply body ends the transfer with replyTooLarge. Ignored for HEAD.
    std::size_t maxBodyBytes = HTTPClient::kDefaultMaxBodyBytes;
    // A connection of its own, closed afterwards, with no TLS session of another transfer: for a
    // probe that must see the server as a newcomer would.
    bool ephemeral = false;
    // Accept the encodings curl can decode (gzip, deflate, br, zstd) and decode them.
    bool acceptCompressed = true;
    // Connect only to public internet addresses: each connection's address is checked once the
    // name is resolved, on every redirect, and a local one ends the transfer with refusedAddress.
    // Such a transfer runs on a connection of its own (a kept-alive one was never checked) and
    // without a proxy.
    bool publicAddressesOnly = false;
    // With publicAddressesOnly: base addresses whose literal host and port stay reachable.
    std::vector<std::string> allowedLocalOrigins;
    // Follow redirects to another host, port or scheme too: for reads that carry nothing secret.
    // Without it a redirect is followed only to the same scheme, host and port. Either way a
    // redirect from https to http is not followed, and neither is any redirect of a request with
    // a body or with a method other than GET and HEAD (a 307 would send the body again).
    bool crossOriginRedirects = false;
    // When set, the reply goes to it as it arrives, on the caller's thread, and the reply's body
    // stays empty; the body limit does not apply.
    HTTPStreamReceiver* receiver = nullptr;
};

struct TransferReply {
    long status = 0;  // 0 when the reply is not HTTP
    std::string body;
};

namespace TransferThread {
// Runs `request` on the transfer thread and waits for its end. Redirects (301, 302, 303, 307 and
// 308, at most 10) are followed as `redirectFollowed` allows; one that is not followed throws
// TransportError other naming the status and the target's host. Throws Cancelled when `cancel`
// is or becomes cancelled (at once, without waiting for the server), TransportError when nothing
// usable came back.
TransferReply perform(const TransferRequest& request, const CancelToken& cancel);

// Whether a GET or HEAD of `from` follows a redirect to `to` (both absolute addresses): only to
// http or https, never from https to http, and without `crossOrigin` only to the same scheme,
// host and port.
bool redirectFollowed(const std::string& from, const std::string& to, bool crossOrigin);

// How a curl result code (and the system error behind a failed connection) is reported.
TransportError::Kind failureKind(int curlCode, long systemError);
}  // namespace TransferThread

}  // namespace ondrika
