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

std::optional<HTTPResponse> probe(const HTTPClient& http, const std::string& url, Seconds idleTimeout,
                                  const CancelToken& cancel) {
    HTTPRequest request;
    request.url = url;
    request.idleTimeout = idleTimeout;
    try {
        return http.send(request, cancel);
    } catch (const Cancelled&) {
        throw;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::string bodyStart(std::string_view body, std::size_t bytes) { return Text::validUTF8(body.substr(0, bytes)); }

std::string withoutSecret(std::string text, const std::string& secret) {
    if (secret.size() < 8) return text;
    for (auto at = text.find(secret); at != std::string::npos; at = text.find(secret, at)) {
        text.replace(at, secret.size(), "[key]");
    }
    return text;
}

}  // namespace ondrika::AIHttp
