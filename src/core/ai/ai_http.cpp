#include "core/ai/ai_http.h"

#include "core/util/text.h"

namespace ondrika::AIHttp {

std::string serialize(const Json& body) { return body.dump(-1, ' ', false, Json::error_handler_t::replace); }

HTTPResponse postJSON(const HTTPClient& http, const std::string& url, const Json& body, Seconds idleTimeout,
                      const Headers& headers, const CancelToken& cancel) {
    HTTPRequest request;
    request.method = "POST";
    request.url = url;
    request.headers = headers;
    request.headers["Content-Type"] = "application/json";
    request.body = serialize(body);
    request.idleTimeout = idleTimeout;
    return http.send(request, cancel);
}

std::string bodyStart(std::string_view body, std::size_t bytes) { return Text::validUTF8(body.substr(0, bytes)); }

}  // namespace ondrika::AIHttp
