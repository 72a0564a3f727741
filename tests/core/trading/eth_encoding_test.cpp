#include "core/trading/eth_encoding.h"

#include <gtest/gtest.h>

namespace ondrika {
namespace {

TEST(Hex, DecodesEthereumTextIncludingOddLengths) {
    struct Case {
        const char* name;
        const char* text;
        std::optional<Bytes> bytes;
    };
    const Case cases[] = {
        {"empty", "", Bytes{}},
        {"prefix alone", "0x", Bytes{}},
        {"capital prefix", "0X0A", Bytes{0x0a}},
        {"odd length gets a leading zero", "0xabc", Bytes{0x0a, 0xbc}},
        {"mixed case", "0xDeAdBeEf", Bytes{0xde, 0xad, 0xbe, 0xef}},
        {"not hex", "0xgg", std::nullopt},
        {"space inside", "0x12 34", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Hex::decode(c.text), c.bytes);
    }
}

TEST(Hex, EncodesLowerCaseWithOrWithoutPrefix) {
    EXPECT_EQ(Hex::encode({0x00, 0xff}), "0x00ff");
    EXPECT_EQ(Hex::encode({0xAB}, false), "ab");
    EXPECT_EQ(Hex::encode({}), "0x");
    EXPECT_EQ(Hex::encode({}, false), "");
}

TEST(UInt256Bytes, PutsSmallNumbersInTheLastBytes) {
    Bytes one(32, 0);
    one[31] = 1;
    EXPECT_EQ(UInt256Bytes::from(1), one);
    Bytes max(32, 0);
    std::fill(max.begin() + 24, max.end(), 0xff);
    EXPECT_EQ(UInt256Bytes::from(UINT64_MAX), max);
}

TEST(UInt256Bytes, ReadsDecimalTextThatFitsTwoHundredFiftySixBits) {
    const std::string largest = "115792089237316195423570985008687907853269984665640564039457584007913129639935";
    const std::string oneMore = "115792089237316195423570985008687907853269984665640564039457584007913129639936";
    EXPECT_EQ(UInt256Bytes::fromDecimal(largest), Bytes(32, 0xff));
    EXPECT_EQ(UInt256Bytes::fromDecimal(oneMore), std::nullopt);
    EXPECT_EQ(UInt256Bytes::fromDecimal(""), Bytes(32, 0));
    EXPECT_EQ(UInt256Bytes::fromDecimal("0000"), Bytes(32, 0));
    EXPECT_EQ(UInt256Bytes::fromDecimal("18446744073709551615"), UInt256Bytes::from(UINT64_MAX));
    Bytes twoTo64(32, 0);
    twoTo64[23] = 1;
    EXPECT_EQ(UInt256Bytes::fromDecimal("18446744073709551616"), twoTo64);
    for (const char* bad : {"1e3", "-1", "1.0", " 1", "1 ", "+1", "0x10"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(UInt256Bytes::fromDecimal(bad), std::nullopt);
    }
}

}  // namespace
}  // namespace ondrika
