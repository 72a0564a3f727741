#include "core/networking/network_address.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <array>
#include <cstdint>
#include <cstring>

namespace ondrika::NetworkAddress {
namespace {

bool publicV4(std::uint32_t address) {  // host byte order
    const auto in = [address](std::uint32_t network, int bits) {
        const std::uint32_t mask = bits == 0 ? 0 : ~std::uint32_t{0} << (32 - bits);
        return (address & mask) == network;
    };
    return !(in(0x00000000, 8)          // "this network", 0.0.0.0 reaches this computer
             || in(0x0A000000, 8)       // private
             || in(0x64400000, 10)      // shared address space (carrier NAT, overlay networks)
             || in(0x7F000000, 8)       // loopback
             || in(0xA9FE0000, 16)      // link-local
             || in(0xAC100000, 12)      // private
             || in(0xC0000000, 24)      // protocol assignments
             || in(0xC0000200, 24)      // documentation
             || in(0xC0A80000, 16)      // private
             || in(0xC6120000, 15)      // benchmarking
             || in(0xC6336400, 24)      // documentation
             || in(0xCB007100, 24)      // documentation
             || in(0xE0000000, 4)       // multicast
             || in(0xF0000000, 4));     // reserved and broadcast
}

bool publicV6(const std::array<std::uint8_t, 16>& bytes) {
    const auto prefix = [&](std::initializer_list<std::uint8_t> head) {
        return std::equal(head.begin(), head.end(), bytes.begin());
    };
    const auto embeddedV4 = [&] {
        return (std::uint32_t{bytes[12]} << 24) | (std::uint32_t{bytes[13]} << 16) | (std::uint32_t{bytes[14]} << 8) |
               std::uint32_t{bytes[15]};
    };
    static constexpr std::uint8_t zeros[10] = {};
    const bool firstTenZero = std::memcmp(bytes.data(), zeros, 10) == 0;
    if (firstTenZero && bytes[10] == 0xFF && bytes[11] == 0xFF) return publicV4(embeddedV4());  // ::ffff:a.b.c.d
    if (prefix({0x00, 0x64, 0xFF, 0x9B})) return publicV4(embeddedV4());                          // 64:ff9b::/96
    if (firstTenZero && bytes[10] == 0 && bytes[11] == 0) return false;  // ::, ::1 and the old IPv4-compatible form
    if ((bytes[0] & 0xFE) == 0xFC) return false;                         // unique local fc00::/7
    if (bytes[0] == 0xFE && (bytes[1] & 0xC0) == 0x80) return false;     // link-local fe80::/10
    if (bytes[0] == 0xFE && (bytes[1] & 0xC0) == 0xC0) return false;     // old site-local fec0::/10
    if (bytes[0] == 0xFF) return false;                                  // multicast
    if (prefix({0x20, 0x01, 0x0D, 0xB8})) return false;                  // documentation
    return true;
}

}  // namespace

bool isPublic(const sockaddr& address) {
    if (address.sa_family == AF_INET) {
        sockaddr_in v4;
        std::memcpy(&v4, &address, sizeof v4);
        return publicV4(ntohl(v4.sin_addr.s_addr));
    }
    if (address.sa_family == AF_INET6) {
        sockaddr_in6 v6;
        std::memcpy(&v6, &address, sizeof v6);
        std::array<std::uint8_t, 16> bytes;
        std::memcpy(bytes.data(), &v6.sin6_addr, bytes.size());
        return publicV6(bytes);
    }
    return false;  // Unix sockets and other families never count as the internet
}

std::optional<bool> isPublic(std::string_view literal) {
    const std::string text(literal);
    in_addr v4;
    if (inet_pton(AF_INET, text.c_str(), &v4) == 1) return publicV4(ntohl(v4.s_addr));
    in6_addr v6;
    if (inet_pton(AF_INET6, text.c_str(), &v6) == 1) {
        std::array<std::uint8_t, 16> bytes;
        std::memcpy(bytes.data(), &v6, bytes.size());
        return publicV6(bytes);
    }
    return std::nullopt;
}

std::optional<Peer> peer(const sockaddr& address) {
    char text[INET6_ADDRSTRLEN] = {};
    if (address.sa_family == AF_INET) {
        sockaddr_in v4;
        std::memcpy(&v4, &address, sizeof v4);
        if (!inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text)) return std::nullopt;
        return Peer{text, ntohs(v4.sin_port)};
    }
    if (address.sa_family == AF_INET6) {
        sockaddr_in6 v6;
        std::memcpy(&v6, &address, sizeof v6);
        if (!inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text)) return std::nullopt;
        return Peer{text, ntohs(v6.sin6_port)};
    }
    return std::nullopt;
}

}  // namespace ondrika::NetworkAddress
