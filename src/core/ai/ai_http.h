#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/models/endpoints.h"
#include "core/networking/http_client.h"
#include "core/storage/keychain.h"
#include "core/util/cancel.h"
#include "core/util/clock.h"
#include "core/util/json.h"

// The one way the AI back-ends talk to their servers: a JSON body posted once, whatever comes
// back returned, nothing retried.
namespace ondrika::AIHttp {

// Idle timeouts: an availability probe, and a model request, which a slow local model may need.
struct Timeouts {
    Seconds probe{2};
    Seconds request{300};
};

// The body as compact JSON. Text that is not UTF-8 is sent with U+FFFD in place of the bad bytes
// rather than failing the request.
std::string serialize(const Json& body);

// POSTs `body` with "Content-Type: application/json" and `headers`, under an idle timeout.
// Returns the reply of any status; throws the transport's errors and Cancelled.
HTTPResponse postJSON(const HTTPClient& http, const std::string& url, const Json& body, Seconds idleTimeout,
                      const Headers& headers, const CancelToken& cancel);

// One GET of an availability probe under its idle timeout: the reply of any status, or nothing
// when the request could not be made or answered. Only Cancelled is thrown.
std::optional<HTTPResponse> probe(const HTTPClient& http, const std::string& url, Seconds idleTimeout,
                                  const CancelToken& cancel);

// The first `bytes` bytes of a reply as text, invalid UTF-8 replaced by U+FFFD.
std::string bodyStart(std::string_view body, std::size_t bytes);

// `text` with every occurrence of `secret` (a user's API key) replaced by "[key]", so that a
// server echoing it back cannot carry it into an error. A secret shorter than 8 characters is
// left alone: it would blot out ordinary words, and services refuse such keys anyway.
std::string withoutSecret(std::string text, const std::string& secret);

// A back-end made with the user's key kept under `account`, or nothing when none (or an empty one)
// is kept.
template <class Backend>
std::optional<Backend> withStoredKey(const SecretStore& secrets, const std::string& account, std::string model,
                                     HTTPClient http, Endpoints endpoints) {
    std::optional<std::string> key = secrets.get(account);
    if (!key || key->empty()) return std::nullopt;
    return Backend(std::move(*key), std::move(model), std::move(http), std::move(endpoints));
}

}  // namespace ondrika::AIHttp
