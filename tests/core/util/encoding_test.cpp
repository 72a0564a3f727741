#include "core/util/encoding.h"

#include <gtest/gtest.h>

#include <set>

namespace ondrika {
namespace {

TEST(Hex, RoundTripsEveryByte) {
    Bytes all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<std::uint8_t>(b));
    const std::string hex = toHex(all);
    EXPECT_EQ(hex.size(), 512u);
    EXPECT_EQ(hex.substr(0, 8), "00010203");
    EXPECT_EQ(hex.substr(504), "fcfdfeff");
    EXPECT_EQ(fromHex(hex), all);
    EXPECT_EQ(toHex(std::string_view("\x00\xAB", 2)), "00ab");
}

TEST(Hex, ReadsEitherCaseWithOrWithoutPrefix) {
    struct Case {
        const char* name;
        const char* text;
        std::optional<Bytes> bytes;
    };
    const Case cases[] = {
        {"lower", "deadbeef", Bytes{0xde, 0xad, 0xbe, 0xef}},
        {"upper", "DEADBEEF", Bytes{0xde, 0xad, 0xbe, 0xef}},
        {"prefix", "0x00ff", Bytes{0x00, 0xff}},
        {"capital prefix", "0X0A", Bytes{0x0a}},
        {"empty", "", Bytes{}},
        {"prefix alone", "0x", Bytes{}},
        {"odd length", "abc", std::nullopt},
        {"odd after prefix", "0x1", std::nullopt},
        {"not a hex digit", "zz", std::nullopt},
        {"one bad digit", "0g", std::nullopt},
        {"space", "00 11", std::nullopt},
        {"prefix twice", "0x0x00", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fromHex(c.text), c.bytes);
    }
}

TEST(Hex, ReadsAnOddLengthWithALeadingZeroWhenAsked) {
    struct Case {
        const char* name;
        const char* text;
        std::optional<Bytes> bytes;
    };
    const Case cases[] = {
        {"three digits", "0xabc", Bytes{0x0a, 0xbc}},
        {"one digit", "1", Bytes{0x01}},
        {"capital prefix, one byte", "0X0A", Bytes{0x0a}},
        {"even length as before", "0x00ff", Bytes{0x00, 0xff}},
        {"empty", "", Bytes{}},
        {"prefix alone", "0x", Bytes{}},
        {"bad first digit of an odd text", "0xgbc", std::nullopt},
        {"bad later digit", "0xagg", std::nullopt},
        {"not hex at all", "0xgg", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fromHex(c.text, OddHexLength::leadingZero), c.bytes);
    }
}

TEST(SecureRandom, GivesTheAskedCountAndDiffersBetweenDraws) {
    EXPECT_TRUE(secureRandomBytes(0).empty());
    const Bytes first = secureRandomBytes(32);
    const Bytes second = secureRandomBytes(32);
    EXPECT_EQ(first.size(), 32u);
    EXPECT_NE(first, second);
}

TEST(UUID, MadeAsUpperCaseVersionFour) {
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) {
        const std::string uuid = makeUUID();
        ASSERT_TRUE(isUUID(uuid)) << uuid;
        for (const char c : uuid) EXPECT_FALSE(c >= 'a' && c <= 'f') << uuid;
        EXPECT_EQ(uuid[14], '4') << uuid;
        EXPECT_NE(std::string("89AB").find(uuid[19]), std::string::npos) << uuid;
        seen.insert(uuid);
    }
    EXPECT_EQ(seen.size(), 50u);
}

TEST(UUID, RecognisesTheDashedHexForm) {
    struct Case {
        const char* text;
        bool valid;
    };
    const Case cases[] = {
        {"E621E1F8-C36C-495A-93FC-0C247A3E6E5F", true},
        {"e621e1f8-c36c-495a-93fc-0c247a3e6e5f", true},
        {"E621E1F8C36C495A93FC0C247A3E6E5F", false},
        {"E621E1F8-C36C-495A-93FC-0C247A3E6E5", false},
        {"E621E1F8-C36C-495A-93FC-0C247A3E6E5FF", false},
        {"G621E1F8-C36C-495A-93FC-0C247A3E6E5F", false},
        {"E621E1F-8C36C-495A-93FC-0C247A3E6E5F", false},
        {"{E621E1F8-C36C-495A-93FC-0C247A3E6E5F}", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(isUUID(c.text), c.valid);
    }
}

TEST(PercentEncoding, KeepsOnlyUnreservedCharacters) {
    struct Case {
        const char* name;
        const char* text;
        const char* encoded;
    };
    const Case cases[] = {
        {"unreserved", "AZaz09-._~", "AZaz09-._~"},
        {"space", "a b", "a%20b"},
        {"query delimiters", "?#&=+", "%3F%23%26%3D%2B"},
        {"slash", "a/b", "a%2Fb"},
        {"percent itself", "100%", "100%25"},
        {"other punctuation", "$@:,;!*'()", "%24%40%3A%2C%3B%21%2A%27%28%29"},
        {"UTF-8 bytes", "é€", "%C3%A9%E2%82%AC"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(percentEncodeUnreserved(c.text), c.encoded);
        EXPECT_EQ(percentEncodePathSegment(c.text), c.encoded);
        EXPECT_EQ(percentEncodeQueryValue(c.text), c.encoded);
        EXPECT_EQ(percentDecode(c.encoded), c.text);
    }
}

TEST(PercentEncoding, DecodeReadsEscapesAndRefusesMalformedOnes) {
    struct Case {
        const char* name;
        const char* text;
        std::optional<std::string> decoded;
    };
    const Case cases[] = {
        {"lower-case escape", "%c3%a9", "é"},
        {"plus is not a space", "a+b", "a+b"},
        {"plain text", "abc", "abc"},
        {"escape at the end", "ab%21", "ab!"},
        {"NUL byte", "%00", std::string(1, '\0')},
        {"percent alone", "%", std::nullopt},
        {"percent at the end", "ab%", std::nullopt},
        {"one digit", "%4", std::nullopt},
        {"one digit at the end", "ab%4", std::nullopt},
        {"not hex", "%zz", std::nullopt},
        {"second not hex", "%4g", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(percentDecode(c.text), c.decoded);
    }
}

}  // namespace
}  // namespace ondrika
