#include "core/trading/polymarket_wallets.h"

#include <gtest/gtest.h>

#include "core/trading/eth_wallet.h"
#include "core/trading/keccak.h"
#include "core/trading/trading_error.h"
#include "core/util/text.h"
#include "support/fixtures.h"
#include "helpers.h"

namespace ondrika {
namespace {

using testing::hexBytes;
namespace Wallets = PolymarketWallets;

TEST(PolymarketWallets, CreateTwoMatchesEveryPublishedExample) {
    const Json fixture = testing::fixtureJson("ethereum/create2_examples.json");
    for (const auto& example : fixture["examples"]) {
        SCOPED_TRACE(example["result"].get<std::string>());
        EXPECT_EQ(Wallets::create2(example["address"].get<std::string>(), hexBytes(example["salt"]),
                                   Keccak::hash(hexBytes(example["initCode"]))),
                  example["result"].get<std::string>());
    }
}

TEST(PolymarketWallets, DerivesThePublishedWalletsOfEachKind) {
    const Json fixture = testing::fixtureJson("polymarket/derived_wallets.json");
    for (const auto& entry : fixture["wallets"]) {
        const std::string signer = entry["signer"];
        const std::string kind = entry["kind"];
        SCOPED_TRACE(kind + " of " + signer);
        const std::string derived = kind == "proxy"  ? Wallets::proxyWallet(signer)
                                    : kind == "safe" ? Wallets::safeWallet(signer)
                                                     : Wallets::depositWalletBeacon(signer);
        EXPECT_EQ(Text::lowercase(derived), Text::lowercase(entry["wallet"].get<std::string>()));
        EXPECT_EQ(derived, EthWallet::checksum(hexBytes(derived))) << "written in EIP-55";
    }
}

TEST(PolymarketWallets, ClassifiesEachKindOfPair) {
    const std::string signer = "0xf39Fd6e51aad88F6F4ce6aB8827279cffFb92266";
    const std::string safe = Wallets::safeWallet(signer);
    struct Case {
        const char* name;
        std::string wallet;
        std::optional<SignatureType> kind;
    };
    const Case cases[] = {
        {"the signer itself", signer, SignatureType::eoa},
        {"the signer in lower case with spaces around", "  " + Text::lowercase(signer) + "\t", SignatureType::eoa},
        {"the beacon deposit wallet", Wallets::depositWalletBeacon(signer), SignatureType::depositWallet},
        {"the upgradeable deposit wallet", Wallets::depositWalletUUPS(signer), SignatureType::depositWallet},
        {"the Safe in lower case", Text::lowercase(safe), SignatureType::gnosisSafe},
        {"the Safe without 0x", safe.substr(2), std::nullopt},
        {"the proxy wallet", Wallets::proxyWallet(signer), SignatureType::polyProxy},
        {"someone else's Safe", Wallets::safeWallet("0xBBc264c10F54A61607A31B53358a5A87d4B045be"), std::nullopt},
        {"not an address", "hello", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Wallets::classify(signer, c.wallet), c.kind);
    }
    EXPECT_NE(Wallets::depositWalletBeacon(signer), Wallets::depositWalletUUPS(signer));
    // An undecodable signer derives addresses that match nothing it could be paired with.
    EXPECT_EQ(Wallets::classify("nonsense", safe), std::nullopt);
}

TEST(PolymarketWallets, BuildsTheDepositArgumentsAndGrowsThePrefix) {
    const Bytes args = Wallets::depositArgs("0xf39Fd6e51aad88F6F4ce6aB8827279cffFb92266");
    ASSERT_EQ(args.size(), 64u);
    EXPECT_EQ(Bytes(args.begin(), args.begin() + 12), Bytes(12, 0));
    EXPECT_EQ(Bytes(args.begin() + 12, args.begin() + 32), hexBytes("0x00000000000Fb5C9ADea0298D729A0CB3823Cc07"));
    EXPECT_EQ(Bytes(args.begin() + 44, args.end()), hexBytes("0xf39Fd6e51aad88F6F4ce6aB8827279cffFb92266"));

    const Bytes prefix = hexBytes("0x6100523d8160233d3973");
    Bytes grown = prefix;
    grown[2] = 0x92;
    EXPECT_EQ(Wallets::prefix(prefix, 64), grown);
    EXPECT_EQ(Wallets::prefix(prefix, 0), prefix);
    EXPECT_EQ(Wallets::prefix({0x61, 0x00, 0xff}, 1), (Bytes{0x61, 0x01, 0x00})) << "carries upward";
    EXPECT_EQ(Wallets::prefix({0xff, 0xff, 0xff}, 1), (Bytes{0x00, 0x00, 0x00})) << "drops the last carry";
}

EIP712Value sampleOrder() {
    const auto zero = EIP712Value::bytes32(Bytes(32, 0));
    return EIP712Value::structure(
        "Order", {{"salt", "uint256", EIP712Value::uint("1")},
                  {"maker", "address", EIP712Value::address("0x" + std::string(40, 'a'))},
                  {"signer", "address", EIP712Value::address("0x" + std::string(40, 'a'))},
                  {"tokenId", "uint256", EIP712Value::uint("123")},
                  {"makerAmount", "uint256", EIP712Value::uint("1000000")},
                  {"takerAmount", "uint256", EIP712Value::uint("2000000")},
                  {"side", "uint8", EIP712Value::uint("0")},
                  {"signatureType", "uint8", EIP712Value::uint("3")},
                  {"timestamp", "uint256", EIP712Value::uint("1700000000000")},
                  {"metadata", "bytes32", zero},
                  {"builder", "bytes32", zero}});
}

TEST(PolymarketWallets, NestsTheOrderInTheDepositWalletsOwnDomain) {
    const EIP712Value order = sampleOrder();
    EXPECT_EQ(EIP712::ownType(order), Wallets::orderContentsType);
    const EIP712Value wrapped = Wallets::typedDataSign(order, "0x" + std::string(40, 'b'));
    EXPECT_EQ(EIP712::encodeType(wrapped),
              "TypedDataSign(Order contents,string name,string version,uint256 chainId,address verifyingContract,"
              "bytes32 salt)" +
                  std::string(Wallets::orderContentsType));
    ASSERT_EQ(wrapped.fields.size(), 6u);
    EXPECT_EQ(wrapped.fields[0].value, order);
    EXPECT_EQ(wrapped.fields[2].value, EIP712Value::string("1"));
    EXPECT_EQ(wrapped.fields[3].value, EIP712Value::uint("137"));
}

TEST(PolymarketWallets, WrapsASignatureIntoThreeHundredSeventeenBytes) {
    const EIP712Value order = sampleOrder();
    const EIP712Value domain = EIP712::domain("Polymarket CTF Exchange", "2", 137, "0x" + std::string(40, 'c'));
    const Bytes signature(65, 0x11);
    const Bytes wrapped = Wallets::wrap(signature, domain, order);
    ASSERT_EQ(wrapped.size(), 317u);
    EXPECT_EQ(Bytes(wrapped.begin(), wrapped.begin() + 65), signature);
    EXPECT_EQ(Bytes(wrapped.begin() + 65, wrapped.begin() + 97), EIP712::hashStruct(domain));
    EXPECT_EQ(Bytes(wrapped.begin() + 97, wrapped.begin() + 129), EIP712::hashStruct(order));
    EXPECT_EQ(std::string(wrapped.begin() + 129, wrapped.end() - 2), Wallets::orderContentsType);
    EXPECT_EQ(Bytes(wrapped.end() - 2, wrapped.end()), (Bytes{0x00, 0xba}));

    EIP712Value broken = order;
    broken.fields[1].value = EIP712Value::address("0x12");
    EXPECT_THROW(Wallets::wrap(signature, domain, broken), TradingError);
}

}  // namespace
}  // namespace ondrika
