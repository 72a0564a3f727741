#include "core/trading/abi.h"

#include <gtest/gtest.h>

#include "core/trading/quantity.h"
#include "core/trading/trading_error.h"
#include "support/decode_failure.h"
#include "support/fixtures.h"
#include "helpers.h"

namespace ondrika {
namespace {

using testing::hexBytes;

Bytes word(std::uint64_t value) { return UInt256Bytes::from(value); }

Bytes joined(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

template <class Call>
std::optional<TradingError> tradingError(Call call) {
    return testing::errorOf<TradingError>(call);
}

TEST(ABI, SelectorsAreTheFirstFourBytesOfTheSignatureHash) {
    EXPECT_EQ(ABI::selector("balanceOf(address)"), (Bytes{0x70, 0xa0, 0x82, 0x31}));
    // A published transaction's data: the test filler's "f(uint)" (the text as written) with 1.
    const Json fixture = testing::fixtureJson("ethereum/eip1559_signed.json");
    const Bytes data = hexBytes(fixture["transactions"][1]["data"].get<std::string>());
    EXPECT_EQ(ABI::call("f(uint)", {ABIValue::number(1)}), data);
}

TEST(ABI, EncodesHeadsAndTailsInValueOrder) {
    // uint 1, then bytes 0x1234: the word, the offset 64, the length 2, the padded bytes.
    Bytes padded{0x12, 0x34};
    padded.resize(32, 0);
    EXPECT_EQ(ABI::encode({ABIValue::number(1), ABIValue::dynamicBytes({0x12, 0x34})}),
              joined({word(1), word(64), word(2), padded}));

    // A static value beside an array of two: head = value and offset 64; tail = count and words.
    EXPECT_EQ(ABI::encode({ABIValue::boolean(true), ABIValue::array({ABIValue::number(7), ABIValue::number(9)})}),
              joined({word(1), word(64), word(2), word(7), word(9)}));

    // Two dynamic values: the second offset follows the first tail.
    EXPECT_EQ(ABI::encode({ABIValue::dynamicBytes({}), ABIValue::dynamicBytes(Bytes(33, 0xaa))}),
              joined({word(64), word(96), word(0), word(33), Bytes(33, 0xaa), Bytes(31, 0)}));

    // A static tuple sits in the head; addresses are left-padded; fixed bytes right-padded.
    Bytes fixed{0xde, 0xad};
    fixed.resize(32, 0);
    EXPECT_EQ(ABI::encode({ABIValue::tuple({ABIValue::address("0x" + std::string(38, '0') + "ff"),
                                            ABIValue::fixedBytes({0xde, 0xad})})}),
              joined({word(255), fixed}));
    EXPECT_TRUE(ABI::encode({}).empty());
}

TEST(ABI, RefusesValuesOfTheWrongShape) {
    EXPECT_EQ(tradingError([] { ABI::encode({ABIValue::uint(Bytes(31, 0))}); }), TradingError::badNumber("uint256"));
    EXPECT_EQ(tradingError([] { ABI::encode({ABIValue::fixedBytes(Bytes(33, 0))}); }),
              TradingError::badNumber("bytesN"));
    EXPECT_EQ(tradingError([] { ABI::encode({ABIValue::fixedBytes({})}); }), TradingError::badNumber("bytesN"));
    EXPECT_EQ(tradingError([] { ABI::encode({ABIValue::number(1), ABIValue::address("0x12")}); }),
              TradingError::badAddress("0x12"));
}

TEST(ABI, ReadsAddressesStrictly) {
    const std::string lower = "0x5aaeb6053f3e94c9b9a09f33669435e7ef1beaed";
    const std::string checksummed = "0x5aAeb6053F3E94C9b9A09f33669435E7Ef1BeAed";
    const std::string upper = "0X5AAEB6053F3E94C9B9A09F33669435E7EF1BEAED";
    EXPECT_EQ(ABI::address(checksummed), hexBytes(lower));
    EXPECT_EQ(ABI::address(upper), hexBytes(lower));
    for (const std::string& bad : {lower.substr(2), lower.substr(0, 41), lower + " ", " " + lower, lower + "0",
                                   std::string("0x") + std::string(39, '0') + "g"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(ABI::isAddress(bad));
        EXPECT_EQ(tradingError([&] { ABI::address(bad); }), TradingError::badAddress(bad));
    }
    EXPECT_TRUE(ABI::sameAddress(lower, checksummed));
    EXPECT_FALSE(ABI::sameAddress(lower, lower.substr(2)));
    EXPECT_FALSE(ABI::sameAddress(lower, "0x" + std::string(40, '0')));
}

TEST(ABI, DecodesTheReplyShapesAndRefusesTheRest) {
    EXPECT_EQ(ABI::decodeBool(Bytes(31, 0)), std::nullopt);
    EXPECT_EQ(ABI::decodeBool(word(2)), std::nullopt);
    EXPECT_EQ(ABI::decodeBool(word(0)), false);
    EXPECT_EQ(ABI::decodeBool(joined({word(1), word(5)})), true);

    EXPECT_EQ(ABI::decodeUInt64(word(UINT64_MAX)), UINT64_MAX);
    Bytes big = word(1);
    big[23] = 1;
    EXPECT_EQ(ABI::decodeUInt64(big), std::nullopt);
    EXPECT_EQ(ABI::uint64(Bytes(33, 0)), std::nullopt);

    EXPECT_EQ(ABI::word(joined({word(1), word(2)}), 1), word(2));
    EXPECT_EQ(ABI::word(joined({word(1), word(2)}), 2), std::nullopt);
    EXPECT_EQ(ABI::word(word(1), -1), std::nullopt);

    using List = std::vector<std::uint64_t>;
    EXPECT_EQ(ABI::decodeUIntArray(joined({word(32), word(0)})), List{});
    EXPECT_EQ(ABI::decodeUIntArray(joined({word(32), word(2), word(5), word(6)})), (List{5, 6}));
    EXPECT_EQ(ABI::decodeUIntArray(joined({word(33), word(0)})), std::nullopt);
    EXPECT_EQ(ABI::decodeUIntArray(joined({word(32), word(2), word(5)})), std::nullopt) << "ends early";
    EXPECT_EQ(ABI::decodeUIntArray(joined({word(32), word(1), big})), std::nullopt) << "beyond 64 bits";
    EXPECT_EQ(ABI::decodeUIntArray(joined({word(64), word(0)})), std::nullopt) << "count missing";
    EXPECT_EQ(ABI::decodeUIntArray(Bytes(31, 0)), std::nullopt);
    EXPECT_EQ(ABI::decodeUIntArray(joined({Bytes(24, 0xff), Bytes(8, 0)})), std::nullopt) << "huge offset";

    Bytes thousand = joined({word(32), word(1000)});
    thousand.resize(thousand.size() + 1000 * 32, 0);
    EXPECT_EQ(ABI::decodeUIntArray(thousand)->size(), 1000u);
    Bytes tooMany = joined({word(32), word(1001)});
    tooMany.resize(tooMany.size() + 1001 * 32, 0);
    EXPECT_EQ(ABI::decodeUIntArray(tooMany), std::nullopt);
}

TEST(ABI, ReplyReadersSurviveAnyBytes) {
    // Every prefix and a few bit flips of a valid reply: nothing may crash or read out of bounds.
    const Bytes reply = joined({word(32), word(3), word(1), word(2), word(3)});
    for (std::size_t size = 0; size <= reply.size(); ++size) {
        const Bytes cut(reply.begin(), reply.begin() + static_cast<std::ptrdiff_t>(size));
        (void)ABI::decodeUIntArray(cut);
        (void)ABI::decodeBool(cut);
        (void)ABI::decodeUInt64(cut);
    }
    for (std::size_t i = 0; i < reply.size(); ++i) {
        Bytes flipped = reply;
        flipped[i] ^= 0x80;
        (void)ABI::decodeUIntArray(flipped);
    }
}

TEST(Quantity, ParsesAndWritesJSONRPCQuantities) {
    EXPECT_EQ(Quantity::parse("0x"), 0u);
    EXPECT_EQ(Quantity::parse("0x0"), 0u);
    EXPECT_EQ(Quantity::parse("0xFf"), 255u);
    EXPECT_EQ(Quantity::parse("0xffffffffffffffff"), UINT64_MAX);
    EXPECT_EQ(Quantity::parse("0x0000000000000000ff"), 255u) << "leading zeros beyond 16 digits";
    EXPECT_EQ(Quantity::parse("0x10000000000000000"), std::nullopt);
    EXPECT_EQ(Quantity::parse("0X1"), std::nullopt);
    EXPECT_EQ(Quantity::parse("10"), std::nullopt);
    EXPECT_EQ(Quantity::parse("0x1g"), std::nullopt);

    EXPECT_EQ(Quantity::asDouble("0xde0b6b3a7640000"), 1e18);
    EXPECT_EQ(Quantity::asDouble("0x"), 0.0);
    EXPECT_NEAR(*Quantity::asDouble("0x" + std::string(20, 'f')), 1.2089258196146292e24, 1e9);
    EXPECT_EQ(Quantity::asDouble("0X1"), std::nullopt);
    EXPECT_EQ(Quantity::asDouble("0xz"), std::nullopt);

    EXPECT_EQ(Quantity::hex(0), "0x0");
    EXPECT_EQ(Quantity::hex(255), "0xff");
    EXPECT_EQ(Quantity::minimal(0), Bytes{});
    EXPECT_EQ(Quantity::minimal(256), (Bytes{0x01, 0x00}));
    EXPECT_EQ(Quantity::minimal(Bytes{0, 0, 7, 0}), (Bytes{7, 0}));
    EXPECT_EQ(Quantity::minimal(Bytes{0, 0}), Bytes{});
    EXPECT_EQ(Quantity::dollars(12'500'000), 12.5);
}

}  // namespace
}  // namespace ondrika
