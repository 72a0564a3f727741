#include "core/trading/eth_wallet.h"

#include <gtest/gtest.h>

#include "core/trading/keccak.h"
#include "core/trading/trading_error.h"
#include "support/fixtures.h"
#include "helpers.h"

namespace ondrika {
namespace {

using testing::hexBytes;
using testing::hexText;

// A public test key: the Keccak-256 of "cow" (the EIP-712 example's signer).
const std::string cowKey = hexText(Keccak::hash(std::string_view("cow")));
const char* const cowAddress = "0xCD2a3d9F938E13CD947Ec05AbC7FE734Df8DD826";

TEST(EthWallet, ChecksumsEveryPublishedAddress) {
    const Json vectors = testing::fixtureJson("ethereum/eip55_addresses.json");
    for (const char* group : {"allCaps", "allLower", "normal"}) {
        for (const auto& entry : vectors[group]) {
            const std::string address = entry.get<std::string>();
            SCOPED_TRACE(address);
            EXPECT_EQ(EthWallet::checksum(hexBytes(address)), address);
        }
    }
    EXPECT_EQ(EthWallet::checksum(Bytes(20, 0)), "0x" + std::string(40, '0'));
    EXPECT_EQ(EthWallet::checksum({}), "0x");
}

TEST(EthWallet, DerivesTheAddressOfAKnownKey) {
    const EthWallet wallet(cowKey);
    EXPECT_EQ(wallet.address(), cowAddress);
    EXPECT_EQ(wallet.address().size(), 42u);
    EXPECT_EQ(hexBytes(wallet.address()).size(), 20u);
}

TEST(EthWallet, ReadsTheKeyTextInItsAcceptedForms) {
    const std::string digits = cowKey.substr(2);
    EXPECT_EQ(EthWallet(digits).address(), cowAddress);
    EXPECT_EQ(EthWallet("0X" + digits).address(), cowAddress);

    // A key whose first digit is 0 reads the same written with 63 digits.
    const std::string leadingZero = "0" + std::string(63, '7');
    EXPECT_EQ(EthWallet(leadingZero).address(), EthWallet(std::string(63, '7')).address());
}

TEST(EthWallet, RefusesTextThatIsNotAThirtyTwoByteKeyWithTheFixedSentence) {
    const std::string digits = cowKey.substr(2);
    for (const std::string& bad : {digits + "1", digits + "12", digits.substr(2), std::string(""), std::string("0x"),
                                   " " + digits, "0x" + digits.substr(0, 63) + "g", std::string("cow")}) {
        SCOPED_TRACE(bad.size());
        try {
            EthWallet wallet(bad);
            ADD_FAILURE() << "accepted a bad key";
        } catch (const TradingError& error) {
            EXPECT_EQ(error, TradingError::badKey());
            EXPECT_STREQ(error.what(), "That private key isn't a valid 64-character hex key.");
        }
    }
}

TEST(EthWallet, LeavesKeysOutsideTheCurveToTheSigningLibrary) {
    const std::string curveOrder = "fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364141";
    for (const std::string& key : {std::string(64, '0'), curveOrder, std::string(64, 'f')}) {
        try {
            EthWallet wallet(key);
            ADD_FAILURE() << "accepted a key outside the curve";
        } catch (const SigningError& error) {
            EXPECT_EQ(std::string(error.what()).find(key), std::string::npos) << "the key reached the message";
        }
    }
}

TEST(EthWallet, SignsDeterministicallyAndTheSignatureRecoversToTheWallet) {
    const EthWallet wallet(cowKey);
    for (const char* text : {"first", "second", "third", "fourth"}) {
        const Bytes digest = Keccak::hash(std::string_view(text));
        const Bytes signature = wallet.sign(digest);
        ASSERT_EQ(signature.size(), 65u);
        EXPECT_TRUE(signature[64] == 27 || signature[64] == 28);
        EXPECT_EQ(wallet.sign(digest), signature);
        EXPECT_EQ(EthWallet::recoverAddress(digest, signature), wallet.address());
        // Low S: the second half of the curve order is never used.
        EXPECT_LT(signature[32], 0x80);
    }
}

TEST(EthWallet, SignsOnlyThirtyTwoByteDigests) {
    const EthWallet wallet(cowKey);
    EXPECT_THROW(wallet.sign(Bytes(31, 1)), SigningError);
    EXPECT_THROW(wallet.sign(Bytes(33, 1)), SigningError);
    EXPECT_THROW(wallet.sign({}), SigningError);
}

TEST(EthWallet, RecoversNothingFromDamagedSignatures) {
    const EthWallet wallet(cowKey);
    const Bytes digest = Keccak::hash(std::string_view("x"));
    Bytes signature = wallet.sign(digest);
    EXPECT_EQ(EthWallet::recoverAddress(digest, Bytes(64, 1)), std::nullopt);
    Bytes badV = signature;
    badV[64] = 31;
    EXPECT_EQ(EthWallet::recoverAddress(digest, badV), std::nullopt);
    Bytes zeroR = signature;
    std::fill(zeroR.begin(), zeroR.begin() + 32, 0);
    EXPECT_EQ(EthWallet::recoverAddress(digest, zeroR), std::nullopt);
    Bytes other = signature;
    other[64] = signature[64] == 27 ? 28 : 27;
    EXPECT_NE(EthWallet::recoverAddress(digest, other), wallet.address());
}

TEST(EthWallet, FreshKeysDifferAndSurviveTheirOwnExport) {
    const EthWallet first = EthWallet::random();
    const EthWallet second = EthWallet::random();
    EXPECT_NE(first.address(), second.address());
    const std::string exported = first.exportPrivateKeyHex();
    EXPECT_EQ(exported.size(), 66u);
    EXPECT_EQ(EthWallet(exported).address(), first.address());
}

TEST(EthWallet, CopiesShareOneKey) {
    const EthWallet wallet(cowKey);
    const EthWallet copy = wallet;  // NOLINT(performance-unnecessary-copy-initialization)
    const Bytes digest = Keccak::hash(std::string_view("shared"));
    EXPECT_EQ(copy.sign(digest), wallet.sign(digest));
    EXPECT_EQ(copy.address(), wallet.address());
}

}  // namespace
}  // namespace ondrika
