#include "core/util/web_address.h"

#include <gtest/gtest.h>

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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(isWebAddress(c.text), c.web);
    }
}

}  // namespace
}  // namespace ondrika
