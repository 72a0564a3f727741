#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ondrika {

// True for an absolute http or https address with a host, as a web address must be written: it
// parses as a URL, and every character is one a URL may hold as it stands (printable ASCII, none
// of the space, the controls and " < > \ ^ ` { | }). Anything else must be percent-encoded first.
// The scheme may be in either case. This is the one check of the addresses the core fetches,
// stores and shows.
bool isWebAddress(std::string_view text);

// The host of a web address as written in it, lower-cased (an IPv6 address without its
// brackets); nullopt when `text` is not a web address.
std::optional<std::string> webAddressHost(std::string_view text);

// True for a name or address of this computer's loopback interface: "localhost" (and names under
// it), 127.0.0.0/8, ::1 and IPv4-mapped 127.x addresses.
bool isLoopbackHost(std::string_view host);

}  // namespace ondrika
