#include "core/trading/rlp.h"

#include <gtest/gtest.h>

#include "core/trading/eip1559_transaction.h"
#include "core/trading/keccak.h"
#include "core/trading/personal_sign.h"
#include "core/trading/quantity.h"
#include "core/trading/trading_error.h"
#include "core/util/text.h"
#include "support/fixtures.h"
#include "helpers.h"

namespace ondrika {
namespace {

using testing::hexBytes;
using testing::hexText;

// Decimal digits of any size as big-endian bytes without leading zeros (the suite's "#" numbers
// reach 2^256, one past what a word holds).
Bytes bigInteger(const std::string& digits) {
    Bytes bytes;
    for (const char c : digits) {
        unsigned carry = static_cast<unsigned>(c - '0');
        for (auto it = bytes.rbegin(); it != bytes.rend(); ++it) {
            const unsigned value = *it * 10u + carry;
            *it = static_cast<std::uint8_t>(value & 0xff);
            carry = value >> 8;
        }
        while (carry) {
            bytes.insert(bytes.begin(), static_cast<std::uint8_t>(carry & 0xff));
            carry >>= 8;
        }
    }
    return Quantity::minimal(bytes);
}

// The suite's inputs: text (its bytes), "#digits" (a big integer), numbers, nested lists.
RLPItem item(const Json& input) {
    if (input.is_array()) {
        std::vector<RLPItem> items;
        for (const auto& element : input) items.push_back(item(element));
        return RLPItem::list(std::move(items));
    }
    if (input.is_number_unsigned() || input.is_number_integer()) {
        return RLPItem::string(Quantity::minimal(input.get<std::uint64_t>()));
    }
    const std::string text = input.get<std::string>();
    if (!text.empty() && text[0] == '#') return RLPItem::string(bigInteger(text.substr(1)));
    if (text.rfind("0x", 0) == 0) return RLPItem::string(hexBytes(text));
    return RLPItem::string(Bytes(text.begin(), text.end()));
}

TEST(RLP, EncodesTheWholeEthereumTestSuite) {
    const Json suite = testing::fixtureJson("ethereum/rlptest.json");
    ASSERT_EQ(suite.size(), 28u);
    for (const auto& [name, test] : suite.items()) {
        SCOPED_TRACE(name);
        EXPECT_EQ(hexText(RLP::encode(item(test["in"]))), test["out"].get<std::string>());
    }
}

TEST(RLP, PrefixesStringsAndListsAtTheirLengthBoundaries) {
    struct Case {
        const char* name;
        RLPItem item;
        Bytes head;
    };
    const Case cases[] = {
        {"empty string", RLPItem::string({}), {0x80}},
        {"byte below 0x80 stands alone", RLPItem::string({0x7f}), {0x7f}},
        {"byte 0x80 gets a header", RLPItem::string({0x80}), {0x81}},
        {"55 bytes", RLPItem::string(Bytes(55, 1)), {0xb7}},
        {"56 bytes", RLPItem::string(Bytes(56, 1)), {0xb8, 0x38}},
        {"256 bytes", RLPItem::string(Bytes(256, 1)), {0xb9, 0x01, 0x00}},
        {"empty list", RLPItem::list({}), {0xc0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes encoded = RLP::encode(c.item);
        const std::size_t bodySize = c.item.bytes.size() == 1 && c.item.bytes[0] < 0x80 ? 0 : c.item.bytes.size();
        ASSERT_EQ(encoded.size(), c.head.size() + bodySize);
        EXPECT_EQ(Bytes(encoded.begin(), encoded.begin() + static_cast<std::ptrdiff_t>(c.head.size())), c.head);
    }
    EXPECT_EQ(RLP::header(1024, 0xc0), (Bytes{0xf9, 0x04, 0x00}));
}

EIP1559Transaction fixtureTransaction(const Json& entry) {
    EIP1559Transaction transaction;
    transaction.chainId = *Quantity::parse(entry["chainId"].get<std::string>());
    transaction.nonce = *Quantity::parse(entry["nonce"].get<std::string>());
    transaction.maxPriorityFeePerGas = *Quantity::parse(entry["maxPriorityFeePerGas"].get<std::string>());
    transaction.maxFeePerGas = *Quantity::parse(entry["maxFeePerGas"].get<std::string>());
    transaction.gas = *Quantity::parse(entry["gasLimit"].get<std::string>());
    transaction.to = entry["to"].get<std::string>();
    transaction.data = hexBytes(entry["data"].get<std::string>());
    return transaction;
}

TEST(EIP1559Transaction, SignsThePublishedTransactionsByteForByteAndTheirSendersRecover) {
    const Json fixture = testing::fixtureJson("ethereum/eip1559_signed.json");
    const EthWallet wallet(fixture["secretKey"].get<std::string>());
    for (const auto& entry : fixture["transactions"]) {
        SCOPED_TRACE(entry["name"].get<std::string>());
        const EIP1559Transaction transaction = fixtureTransaction(entry);
        const Bytes v = hexBytes(entry["v"].get<std::string>());
        const Bytes r = hexBytes(entry["r"].get<std::string>());
        const Bytes s = hexBytes(entry["s"].get<std::string>());

        std::vector<RLPItem> items = transaction.fields();
        items.push_back(RLPItem::string(Quantity::minimal(v)));
        items.push_back(RLPItem::string(Quantity::minimal(r)));
        items.push_back(RLPItem::string(Quantity::minimal(s)));
        Bytes expected{0x02};
        const Bytes list = RLP::encode(RLPItem::list(items));
        expected.insert(expected.end(), list.begin(), list.end());
        EXPECT_EQ(hexText(transaction.signedBy(wallet)), hexText(expected));

        Bytes signature = r;
        signature.insert(signature.end(), s.begin(), s.end());
        signature.push_back(static_cast<std::uint8_t>(27 + *Quantity::parse(entry["v"].get<std::string>())));
        const auto sender = EthWallet::recoverAddress(transaction.signingHash(), signature);
        ASSERT_TRUE(sender);
        EXPECT_EQ(Text::lowercase(*sender), entry["sender"].get<std::string>());
    }
}

EIP1559Transaction polygonTransaction(std::uint64_t nonce) {
    EIP1559Transaction transaction;
    transaction.chainId = 137;
    transaction.nonce = nonce;
    transaction.maxPriorityFeePerGas = 30'000'000'000;
    transaction.maxFeePerGas = 230'000'000'000;
    transaction.gas = 200'000;
    transaction.to = "0x4D97DCd97eC945f40cF65F87097ACe5EA0476045";
    transaction.data = {0xde, 0xad};
    return transaction;
}

TEST(EIP1559Transaction, WritesItsNumbersMinimallyAndEndsWithNoValueAndNoAccessList) {
    const Bytes unsignedBytes = polygonTransaction(0).unsignedBytes();
    ASSERT_GE(unsignedBytes.size(), 8u);
    EXPECT_EQ(unsignedBytes[0], 0x02);
    // 0x02, the list header, then chain id 137 as 0x81 0x89 and nonce 0 as 0x80.
    EXPECT_EQ(Bytes(unsignedBytes.begin() + 2, unsignedBytes.begin() + 5), (Bytes{0x81, 0x89, 0x80}));
    EXPECT_EQ(Bytes(unsignedBytes.end() - 5, unsignedBytes.end()), (Bytes{0x80, 0x82, 0xde, 0xad, 0xc0}));
    EXPECT_EQ(polygonTransaction(0).signingHash(), Keccak::hash(unsignedBytes));
}

TEST(EIP1559Transaction, TurnsVIntoAParityAndDropsLeadingZerosOfRAndS) {
    const EthWallet wallet(std::string(64, '4'));
    bool sawParityZero = false;
    bool sawParityOne = false;
    bool sawShortR = false;
    for (std::uint64_t nonce = 0; nonce < 3000 && !(sawParityZero && sawParityOne && sawShortR); ++nonce) {
        const EIP1559Transaction transaction = polygonTransaction(nonce);
        const Bytes signature = wallet.sign(transaction.signingHash());
        const Bytes raw = transaction.signedBy(wallet);
        // The tail is the parity item, then r (header 0xa0, or 0x9f with a leading zero), then s.
        const bool shortR = signature[0] == 0;
        const bool shortS = signature[32] == 0;
        const std::size_t sItem = shortS ? 32 : 33;
        const std::size_t rItem = shortR ? 32 : 33;
        ASSERT_GT(raw.size(), sItem + rItem + 1);
        const std::size_t rAt = raw.size() - sItem - rItem;
        EXPECT_EQ(raw[rAt], shortR ? 0x9f : 0xa0);
        const std::uint8_t parity = raw[rAt - 1];
        if (signature[64] == 27) {
            EXPECT_EQ(parity, 0x80);
            sawParityZero = true;
        } else {
            EXPECT_EQ(parity, 0x01);
            sawParityOne = true;
        }
        sawShortR = sawShortR || shortR;
        EXPECT_EQ(EthWallet::recoverAddress(transaction.signingHash(), signature), wallet.address());
    }
    EXPECT_TRUE(sawParityZero && sawParityOne && sawShortR);
}

TEST(EIP1559Transaction, RefusesABadRecipientBeforeSigning) {
    EIP1559Transaction transaction = polygonTransaction(1);
    transaction.to = "4D97DCd97eC945f40cF65F87097ACe5EA0476045";
    const EthWallet wallet(std::string(64, '4'));
    EXPECT_THROW(transaction.signedBy(wallet), TradingError);
    try {
        transaction.unsignedBytes();
    } catch (const TradingError& error) {
        EXPECT_EQ(error, TradingError::badAddress(transaction.to));
    }
}

TEST(PersonalSign, HashesThePublishedMessages) {
    const Json fixture = testing::fixtureJson("ethereum/personal_sign_hashes.json");
    for (const auto& entry : fixture["messages"]) {
        const std::string text = entry["text"].get<std::string>();
        SCOPED_TRACE(text);
        EXPECT_EQ(hexText(PersonalSign::hash(Bytes(text.begin(), text.end()))), entry["hash"].get<std::string>());
    }
}

TEST(PersonalSign, PrefixesTheLengthInDecimalAndSignsWithVTwentySevenOrEight) {
    const std::string empty = "\x19" "Ethereum Signed Message:\n0";
    EXPECT_EQ(PersonalSign::hash({}), Keccak::hash(empty));
    const Bytes message(32, 0xab);
    std::string prefixed = "\x19" "Ethereum Signed Message:\n32";
    prefixed.append(message.begin(), message.end());
    EXPECT_EQ(PersonalSign::hash(message), Keccak::hash(prefixed));

    const EthWallet wallet(std::string(64, '4'));
    const Bytes signature = PersonalSign::sign(message, wallet);
    EXPECT_TRUE(signature[64] == 27 || signature[64] == 28);
    EXPECT_EQ(EthWallet::recoverAddress(PersonalSign::hash(message), signature), wallet.address());
}

}  // namespace
}  // namespace ondrika
