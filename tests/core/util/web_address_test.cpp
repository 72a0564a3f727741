#include "core/util/web_address.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace ondrika {
namespace {

TEST(WebAddress, OnlyAbsoluteHttpAddressesWrittenAsURLsPass) {
    struct Case {
        const char* text;
        bool web;
    };
    const Case cases[] = {
        {"https://gamma-api.polymarket.com", true},
        {"http://127.0.0.1:8123/trade-api/v2?x=%2f#top", true},
        {"HTTPS://Example.org/a.png", true},
        {"http://[::1]:80/", true},
        {"http://a", true},
        {"", false},
        {"not a url", false},
        {"http://", false},
        {"https:///path", false},
        {"http:/example.org/a", false},
        {"http:example.org", false},
        {"127.0.0.1:8000", false},
        {"//example.org/a", false},
        {"file:///etc/passwd", false},
        {"ftp://example.org/", false},
        {"javascript:alert(1)", false},
        {"mailto:someone@example.org", false},
        {"http://exa mple.com/", false},
        {"http://example.com/a b", false},
        {"http://example.com/\ttab", false},
        {"http://example.com/\nline", false},
        {"http://example.com/caf\xC3\xA9", false},
        {"http://example.com/<script>", false},
        {"http://example.com/a\"b", false},
        {"http://example.com/{id}", false},
        {"http://example.com/a|b", false},
        {"http://example.com/a\\b", false},
        {"http://example.com/a^b", false},
        {"http://example.com/a`b", false},
        {"http://example.com/a}b", false},
        {"http://example.com/a\x7f" "b", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(isWebAddress(c.text), c.web);
    }
}

// The check of an address takes its common form without the URL parser; over addresses near that
// form, written from random pieces, it must still say what the parser says.
TEST(WebAddress, TheQuickCheckAgreesWithTheParser) {
    std::mt19937 random(29);
    const auto pick = [&](std::string_view from) { return from[random() % from.size()]; };
    const std::string_view schemes[] = {"https://", "http://", "HTTPS://", "http:/", "https:///", "ftp://", ""};
    const std::string_view hostCharacters = "abcxyz0189.-_:@[]%A";
    std::string pathCharacters;
    for (int c = 0x21; c < 0x7f; ++c) pathCharacters += char(c);
    pathCharacters += " \t";
    int plain = 0;
    for (int i = 0; i < 20000; ++i) {
        std::string text(schemes[random() % std::size(schemes)]);
        const int hostLength = int(random() % 10);
        for (int k = 0; k < hostLength; ++k) text += pick(k == 0 ? "abz0.-A[" : hostCharacters);
        if (random() % 4 != 0) {
            text += pick("/?#:");
            const int pathLength = int(random() % 16);
            for (int k = 0; k < pathLength; ++k) text += pick(pathCharacters);
        }
        SCOPED_TRACE(text);
        const bool parsed = parseWebAddress(text).has_value();
        ASSERT_EQ(isWebAddress(text), parsed);
        plain += parsed;
    }
    EXPECT_GT(plain, 2000);  // the cases are not all refused
    const std::string longHost = "https://" + std::string(3000, 'a') + ".example/x";
    EXPECT_EQ(isWebAddress(longHost), parseWebAddress(longHost).has_value());
}

TEST(WebAddress, HostsAndLoopbackNames) {
    struct Case {
        const char* text;
        std::optional<std::string> host;
        bool loopback;
    };
    const Case cases[] = {
        {"http://127.0.0.1:1234/v1", "127.0.0.1", true},
        {"HTTP://LocalHost:11434", "localhost", true},
        {"http://api.localhost", "api.localhost", true},
        {"http://[::1]:8080/", "::1", true},
        {"http://[::ffff:127.0.0.2]/", "::ffff:127.0.0.2", true},
        {"http://127.255.0.9", "127.255.0.9", true},
        {"http://128.0.0.1", "128.0.0.1", false},
        {"http://192.168.1.20:1234", "192.168.1.20", false},
        {"https://user@example.com:8443/path?q=1", "example.com", false},
        {"http://localhost.example.com", "localhost.example.com", false},
        {"http://[::2]", "::2", false},
        {"ftp://127.0.0.1", std::nullopt, false},
        {"127.0.0.1:1234", std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto host = webAddressHost(c.text);
        EXPECT_EQ(host, c.host);
        EXPECT_EQ(host && isLoopbackHost(*host), c.loopback);
    }
    EXPECT_TRUE(isLoopbackHost("[::1]"));
    EXPECT_TRUE(isLoopbackHost("localhost."));
    EXPECT_FALSE(isLoopbackHost(""));
}

TEST(WebAddress, PartsComeDecodedSegmentBySegment) {
    using Items = std::vector<std::pair<std::string, std::optional<std::string>>>;
    struct Case {
        const char* text;
        const char* host;
        std::vector<std::string> segments;
        Items query;
    };
    const Case cases[] = {
        {"https://Polymarket.COM/event/fed-decision", "polymarket.com", {"event", "fed-decision"}, {}},
        {"https://a.org", "a.org", {}, {}},
        {"https://a.org/", "a.org", {}, {}},
        {"https://a.org//x/", "a.org", {"", "x", ""}, {}},
        // An escaped "/" stays inside its segment; other escapes are decoded.
        {"https://a.org/event/a%2F..%2Fb/caf%C3%A9", "a.org", {"event", "a/../b", "caf\xC3\xA9"}, {}},
        // Dot segments are resolved as a browser would, before the split.
        {"https://a.org/x/../event/./y", "a.org", {"event", "y"}, {}},
        {"https://a.org/%zz/b", "a.org", {"%zz", "b"}, {}},
        {"https://a.org/p?marketSlug=m%26n&x&=v&y=+1&&z=#frag",
         "a.org",
         {"p"},
         {{"marketSlug", "m&n"}, {"x", std::nullopt}, {"", "v"}, {"y", "+1"}, {"z", ""}}},
        {"http://user:pw@kalshi.com:8080/markets/x?a=%3F%23", "kalshi.com", {"markets", "x"}, {{"a", "?#"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto address = parseWebAddress(c.text);
        ASSERT_TRUE(address);
        EXPECT_EQ(address->host, c.host);
        EXPECT_EQ(address->pathSegments, c.segments);
        EXPECT_EQ(address->queryItems, c.query);
    }
    EXPECT_EQ(parseWebAddress("https://a.org/p?x=1&x=2")->queryValue("x"), "1");
    EXPECT_EQ(parseWebAddress("https://a.org/p?x&x=2")->queryValue("x"), std::nullopt);
    EXPECT_EQ(parseWebAddress("https://a.org/p?X=1")->queryValue("x"), std::nullopt);
    for (const char* refused : {"ftp://a.org/x", "a.org/x", "https://a.org/a b", "https:///x"}) {
        SCOPED_TRACE(refused);
        EXPECT_FALSE(parseWebAddress(refused));
    }
}

}  // namespace
}  // namespace ondrika
