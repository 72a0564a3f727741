#include "core/networking/network_address.h"

#include <gtest/gtest.h>

namespace ondrika {
namespace {

TEST(NetworkAddress, OnlyPublicInternetAddressesArePublic) {
    struct Case {
        const char* address;
        bool isPublic;
    };
    const Case cases[] = {
        // this computer
        {"127.0.0.1", false}, {"127.255.255.254", false}, {"0.0.0.0", false}, {"::1", false}, {"::", false},
        // local networks
        {"10.0.0.1", false}, {"172.16.0.1", false}, {"172.31.255.255", false}, {"192.168.1.20", false},
        {"169.254.169.254", false}, {"100.64.0.1", false}, {"100.127.255.255", false},
        {"fc00::1", false}, {"fd12:3456::1", false}, {"fe80::1", false}, {"febf::1", false},
        // IPv4 written in IPv6
        {"::ffff:127.0.0.1", false}, {"::ffff:192.168.0.1", false}, {"64:ff9b::10.0.0.1", false},
        {"::ffff:8.8.8.8", true},
        // multicast, broadcast, documentation
        {"224.0.0.1", false}, {"255.255.255.255", false}, {"192.0.2.10", false}, {"ff02::1", false},
        {"2001:db8::1", false},
        // the internet, right next to the ranges above
        {"8.8.8.8", true}, {"172.15.255.255", true}, {"172.32.0.1", true}, {"100.63.255.255", true},
        {"100.128.0.1", true}, {"169.253.0.1", true}, {"192.169.0.1", true}, {"11.0.0.1", true},
        {"2606:4700::1111", true}, {"2a00:1450:4001::200e", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(NetworkAddress::isPublic(c.address), std::optional<bool>(c.isPublic));
    }
}

TEST(NetworkAddress, TextThatIsNoLiteralAddressIsNeither) {
    for (const char* text : {"localhost", "example.com", "127.0.0.1:80", "", "[::1]", "1.2.3"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(NetworkAddress::isPublic(text), std::nullopt);
    }
}

}  // namespace
}  // namespace ondrika
