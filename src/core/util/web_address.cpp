#include "core/util/web_address.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>

#include <memory>
#include <string>

namespace ondrika {
namespace {

struct URLDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// A part of a parsed address, or the empty text when it has none.
std::string part(CURLU* url, CURLUPart which) {
    char* text = nullptr;
    if (curl_url_get(url, which, &text, 0) != CURLUE_OK) return {};
    std::string result = text ? text : "";
    curl_free(text);
    return result;
}

// libcurl asks to be set up before any call; the set-up is counted, so the HTTP client doing the
// same is harmless, and the library here is built thread-safe for it.
void initialiseLibrary() {
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    (void)initialised;
}

bool holdsOnlyURLCharacters(std::string_view text) {
    for (const unsigned char c : text) {
        if (c <= 0x20 || c >= 0x7f) return false;
        if (std::string_view("\"<>\\^`{|}").find(static_cast<char>(c)) != std::string_view::npos) return false;
    }
    return true;
}

// "scheme://" and then the host at once: curl reads "http:/a", "http:a" and "http:///a" as
// addresses of the host "a", where a URL has none.
bool hostFollowsTheScheme(std::string_view text) {
    const auto colon = text.find(':');
    return colon != std::string_view::npos && text.substr(colon, 3) == "://" && text.size() > colon + 3 &&
           text[colon + 3] != '/';
}

// The host of a web address, or nullopt.
std::optional<std::string> hostOf(std::string_view text) {
    if (!holdsOnlyURLCharacters(text) || !hostFollowsTheScheme(text)) return std::nullopt;
    initialiseLibrary();
    std::unique_ptr<CURLU, URLDeleter> url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, std::string(text).c_str(), 0) != CURLUE_OK) return std::nullopt;
    const std::string scheme = part(url.get(), CURLUPART_SCHEME);
    std::string host = part(url.get(), CURLUPART_HOST);
    if ((scheme != "http" && scheme != "https") || host.empty()) return std::nullopt;
    return host;
}

}  // namespace

bool isWebAddress(std::string_view text) { return hostOf(text).has_value(); }

std::optional<std::string> webAddressHost(std::string_view text) {
    std::optional<std::string> host = hostOf(text);
    if (!host) return std::nullopt;
    if (host->size() >= 2 && host->front() == '[' && host->back() == ']') *host = host->substr(1, host->size() - 2);
    for (char& c : *host) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return host;
}

bool isLoopbackHost(std::string_view host) {
    std::string name(host);
    for (char& c : name) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    if (name.size() >= 2 && name.front() == '[' && name.back() == ']') name = name.substr(1, name.size() - 2);
    if (!name.empty() && name.back() == '.') name.pop_back();
    if (name == "localhost" || (name.size() > 10 && name.ends_with(".localhost"))) return true;
    in_addr v4{};
    if (inet_pton(AF_INET, name.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, name.c_str(), &v6) == 1) {
        if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
        return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
    }
    return false;
}

}  // namespace ondrika
