#include "core/util/web_address.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <openssl/ssl.h>

#include <array>
#include <memory>
#include <string>

#include "core/util/encoding.h"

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

void initialiseLibrary() {
    static const bool initialised = initialiseNetworkLibraries();
    (void)initialised;
}

// isURLCharacter of every byte, looked up: every market of a listing has its image address checked.
constexpr std::array<bool, 256> urlCharacters = [] {
    std::array<bool, 256> table{};
    for (int byte = 0x21; byte < 0x7f; ++byte) table[std::size_t(byte)] = true;
    for (const char c : {'"', '<', '>', '\\', '^', '`', '{', '|', '}'}) table[static_cast<unsigned char>(c)] = false;
    return table;
}();

bool holdsOnlyURLCharacters(std::string_view text) {
    bool all = true;
    for (const char c : text) all &= urlCharacters[static_cast<unsigned char>(c)];
    return all;
}

// "scheme://" and then the host at once: curl reads "http:/a", "http:a" and "http:///a" as
// addresses of the host "a", where a URL has none.
bool hostFollowsTheScheme(std::string_view text) {
    const auto colon = text.find(':');
    return colon != std::string_view::npos && text.substr(colon, 3) == "://" && text.size() > colon + 3 &&
           text[colon + 3] != '/';
}

std::string decodedOrAsWritten(std::string_view text) {
    auto decoded = percentDecode(text);
    return decoded ? std::move(*decoded) : std::string(text);
}

std::string lowercasedASCII(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

std::vector<std::string> segmentsOf(std::string_view path) {
    std::vector<std::string> segments;
    if (!path.empty() && path.front() == '/') path.remove_prefix(1);
    if (path.empty()) return segments;
    for (;;) {
        const auto slash = path.find('/');
        segments.push_back(decodedOrAsWritten(path.substr(0, slash)));
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return segments;
}

std::vector<std::pair<std::string, std::optional<std::string>>> itemsOf(std::string_view query) {
    std::vector<std::pair<std::string, std::optional<std::string>>> items;
    while (!query.empty()) {
        const auto amp = query.find('&');
        const std::string_view item = query.substr(0, amp);
        if (!item.empty()) {
            const auto equals = item.find('=');
            if (equals == std::string_view::npos) items.emplace_back(decodedOrAsWritten(item), std::nullopt);
            else items.emplace_back(decodedOrAsWritten(item.substr(0, equals)),
                                    decodedOrAsWritten(item.substr(equals + 1)));
        }
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
    return items;
}

}  // namespace

bool initialiseNetworkLibraries() {
    // The transfer thread is never stopped before the process ends, so the TLS library must not
    // free its state at exit under a transfer still inside it; the first set-up decides, so this
    // comes before the HTTP library sets it up. The process's memory goes back to the system.
    if (OPENSSL_init_ssl(OPENSSL_INIT_NO_ATEXIT, nullptr) != 1) return false;
    // libcurl's set-up is counted, so every caller may ask; the library is built thread-safe for it.
    return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
}

bool isURLCharacter(char c) { return urlCharacters[static_cast<unsigned char>(c)]; }

namespace {

// The form nearly every address takes, "https://host/rest": a lower-case scheme, then a host of
// lower-case letters, digits, dots and hyphens that starts with a letter and ends the text or
// meets "/", "?" or "#". The URL parser accepts every such address of URL characters (tests hold
// the two to agree), so it is told here without the parser's allocations.
bool hasPlainForm(std::string_view text) {
    constexpr std::size_t longest = 2048;  // far below the parser's own limit
    std::size_t i = 0;
    if (text.starts_with("https://")) i = 8;
    else if (text.starts_with("http://")) i = 7;
    if (i == 0 || text.size() > longest || i == text.size() || text[i] < 'a' || text[i] > 'z') return false;
    while (i < text.size() &&
           ((text[i] >= 'a' && text[i] <= 'z') || (text[i] >= '0' && text[i] <= '9') || text[i] == '.' || text[i] == '-')) {
        ++i;
    }
    return i == text.size() || text[i] == '/' || text[i] == '?' || text[i] == '#';
}

}  // namespace

bool isWebAddress(std::string_view text) {
    if (hasPlainForm(text) && holdsOnlyURLCharacters(text)) return true;
    return parseWebAddress(text).has_value();
}

std::optional<WebAddress> parseWebAddress(std::string_view text) {
    if (!holdsOnlyURLCharacters(text) || !hostFollowsTheScheme(text)) return std::nullopt;
    initialiseLibrary();
    std::unique_ptr<CURLU, URLDeleter> url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, std::string(text).c_str(), 0) != CURLUE_OK) return std::nullopt;
    WebAddress address;
    address.scheme = part(url.get(), CURLUPART_SCHEME);
    address.host = lowercasedASCII(part(url.get(), CURLUPART_HOST));
    if ((address.scheme != "http" && address.scheme != "https") || address.host.empty()) return std::nullopt;
    address.pathSegments = segmentsOf(part(url.get(), CURLUPART_PATH));
    address.queryItems = itemsOf(part(url.get(), CURLUPART_QUERY));
    return address;
}

std::optional<std::string> WebAddress::queryValue(std::string_view name) const {
    for (const auto& [itemName, value] : queryItems) {
        if (itemName == name) return value;
    }
    return std::nullopt;
}

std::optional<std::string> webAddressHost(std::string_view text) {
    auto address = parseWebAddress(text);
    if (!address) return std::nullopt;
    const std::string& host = address->host;
    if (host.size() >= 2 && host.starts_with('[') && host.ends_with(']')) return host.substr(1, host.size() - 2);
    return host;
}

bool isLoopbackHost(std::string_view host) {
    std::string name = lowercasedASCII(std::string(host));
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
