#pragma once

#include <optional>
#include <string>
#include <string_view>

struct sockaddr;

// Which network addresses lie on the public internet. Reads of addresses that come from outside
// (article links, say) must not reach the user's own computer or the networks around it.
namespace ondrika::NetworkAddress {

// False for addresses that lead to this computer or to a local network: unspecified (0.0.0.0/8,
// ::), loopback (127/8, ::1), private (10/8, 172.16/12, 192.168/16, fc00::/7), shared (100.64/10),
// link-local (169.254/16, fe80::/10), multicast and reserved ranges, and IPv4 written inside IPv6
// (::ffff:a.b.c.d, 64:ff9b::a.b.c.d) when the IPv4 address is one of them.
bool isPublic(const sockaddr& address);
// The same for a literal address ("10.0.0.1", "::1"); nullopt when the text is not one.
std::optional<bool> isPublic(std::string_view literal);

// The literal text of an IPv4 or IPv6 socket address and its port; nullopt for other families.
struct Peer {
    std::string address;  // "127.0.0.1", "::1"
    int port = 0;
};
std::optional<Peer> peer(const sockaddr& address);

}  // namespace ondrika::NetworkAddress
