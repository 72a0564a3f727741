#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/networking/http_client.h"
#include "core/util/cancel.h"
#include "core/util/clock.h"
#include "core/util/json.h"

// The one way the AI back-ends talk to their servers: a JSON body posted once, whatever comes
// back returned, nothing retried.
namespace ondrika::AIHttp {

// The body as compact JSON. Text that is not UTF-8 is sent with U+FFFD in place of the bad bytes
// rather than failing the request.
std::string serialize(const Json& body);

// POSTs `body` with "Content-Type: application/json" and `headers`, under an idle timeout.
// Returns the reply of any status; throws the transport's errors and Cancelled.
HTTPResponse postJSON(const HTTPClient& http, const std::string& url, const Json& body, Seconds idleTimeout,
                      const Headers& headers, const CancelToken& cancel);

// The first `bytes` bytes of a reply as text, invalid UTF-8 replaced by U+FFFD.
std::string bodyStart(std::string_view body, std::size_t bytes);

}  // namespace ondrika::AIHttp
