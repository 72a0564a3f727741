#include "core/util/web_address.h"

#include <curl/curl.h>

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

}  // namespace

bool isWebAddress(std::string_view text) {
    if (!holdsOnlyURLCharacters(text) || !hostFollowsTheScheme(text)) return false;
    initialiseLibrary();
    std::unique_ptr<CURLU, URLDeleter> url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, std::string(text).c_str(), 0) != CURLUE_OK) return false;
    const std::string scheme = part(url.get(), CURLUPART_SCHEME);
    return (scheme == "http" || scheme == "https") && !part(url.get(), CURLUPART_HOST).empty();
}

}  // namespace ondrika
