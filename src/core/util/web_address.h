#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ondrika {

// Sets up the HTTP and TLS libraries for this process, before their first use; false when they
// cannot be. Every caller may ask, any number of times.
bool initialiseNetworkLibraries();

// True for a character a URL may hold as it stands: printable ASCII other than the space and
// " < > \ ^ ` { | }. Anything else must be percent-encoded first.
bool isURLCharacter(char c);

// True for an absolute http or https address with a host, as a web address must be written: it
// parses as a URL, and every character is a URL character. The scheme may be in either case.
// This is the one check of the addresses the core fetches, stores and shows.
bool isWebAddress(std::string_view text);

// A web address read into the parts a caller looks at.
struct WebAddress {
    std::string scheme;  // "http" or "https"
    std::string host;    // lower-cased
    // The path split at every "/" after the leading one, each segment percent-decoded on its own
    // (so an escaped "/" stays inside its segment); empty segments kept. A segment holding a
    // malformed escape is kept as written. Dot segments are resolved before the split.
    std::vector<std::string> pathSegments;
    // The query split at "&", name and value each percent-decoded ("+" stays as it is); an item
    // without "=" has no value. Empty items are left out.
    std::vector<std::pair<std::string, std::optional<std::string>>> queryItems;
    friend bool operator==(const WebAddress&, const WebAddress&) = default;

    // The value of the first query item named `name` (exactly), when it has one.
    std::optional<std::string> queryValue(std::string_view name) const;
};

// The parts of `text` when isWebAddress(text) holds; nullopt otherwise.
std::optional<WebAddress> parseWebAddress(std::string_view text);

// The host of a web address as written in it, lower-cased (an IPv6 address without its
// brackets); nullopt when `text` is not a web address.
std::optional<std::string> webAddressHost(std::string_view text);

// True for a name or address of this computer's loopback interface: "localhost" (and names under
// it), 127.0.0.0/8, ::1 and IPv4-mapped 127.x addresses.
bool isLoopbackHost(std::string_view host);

}  // namespace ondrika
