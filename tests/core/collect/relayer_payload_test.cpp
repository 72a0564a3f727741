#include "core/collect/relayer_payload.h"

#include <gtest/gtest.h>

#include "core/collect/polygon_contracts.h"
#include "core/trading/abi.h"
#include "core/trading/keccak.h"
#include "core/trading/personal_sign.h"
#include "core/trading/polymarket_wallets.h"
#include "core/trading/trading_error.h"
#include "support/decode_failure.h"
#include "helpers.h"

namespace ondrika {
namespace {

using testing::errorOf;
using testing::hexBytes;
using testing::snapshot;
using testing::snapshotCalls;
using testing::snapshotDeadline;
using testing::snapshotGas;
using testing::snapshotNonce;
using testing::snapshotRelay;
using testing::testWallet;

namespace PC = PolygonContracts;

void append(Bytes& to, const Bytes& bytes) { to.insert(to.end(), bytes.begin(), bytes.end()); }
Bytes word(std::uint64_t value) { return UInt256Bytes::from(value); }
Bytes addressWord(const std::string& address) {
    Bytes w(12, 0);
    append(w, ABI::address(address));
    return w;
}

// The address a 65-byte signature with v 27 or 28 recovers to over a digest.
std::optional<std::string> signerOf(const Bytes& digest, const std::string& signatureHex) {
    return EthWallet::recoverAddress(digest, hexBytes(signatureHex));
}

// ---- PROXY ----

TEST(RelayerPayload, ProxyCalldataIsOneTuplePerCall) {
    const ContractCall call{PC::ctfAdapter, {0xde, 0xad, 0xbe, 0xef, 0x01}, ""};
    Bytes expected = ABI::selector("proxy((uint8,address,uint256,bytes)[])");
    for (const Bytes& part : {word(0x20), word(1), word(0x20), word(1), addressWord(PC::ctfAdapter), word(0), word(0x80),
                              word(5), hexBytes("0xdeadbeef01" + std::string(54, '0'))}) {
        append(expected, part);
    }
    EXPECT_EQ(RelayerPayload::proxyData({call}), expected);
}

TEST(RelayerPayload, ProxyPayloadMatchesItsSnapshotAndIsSignedOverTheRelayHash) {
    const EthWallet signer = testWallet();
    const std::string proxyWallet = PolymarketWallets::proxyWallet(signer.address());
    const Json payload =
        RelayerPayload::proxy(snapshotCalls(), proxyWallet, signer, snapshotNonce, snapshotRelay, snapshotGas);
    EXPECT_EQ(payload.dump(), snapshot("proxy_payload.json"));

    // The hash, put together by hand from its ten parts.
    const Bytes data = RelayerPayload::proxyData(snapshotCalls());
    const std::string prefix = "rlx:";
    Bytes preimage(prefix.begin(), prefix.end());
    for (const Bytes& part : {ABI::address(signer.address()), ABI::address(PC::proxyFactory), data, word(0), word(0),
                              word(210'000), word(31), ABI::address(PC::relayHub), ABI::address(snapshotRelay)}) {
        append(preimage, part);
    }
    const Bytes hash = Keccak::hash(preimage);
    EXPECT_EQ(RelayerPayload::proxyHash(signer.address(), data, snapshotGas, snapshotNonce, snapshotRelay), hash);
    EXPECT_EQ(signerOf(PersonalSign::hash(hash), payload["signature"]), signer.address());
    EXPECT_EQ(payload["data"], Hex::encode(data));
    EXPECT_EQ(payload["signatureParams"]["gasLimit"], "210000") << "the node's estimate, no margin";
    EXPECT_EQ(payload["proxyWallet"], proxyWallet);
    EXPECT_EQ(payload["to"], PC::proxyFactory);
}

// ---- SAFE ----

TEST(RelayerPayload, SafeTransactionHashMatchesAPublishedVector) {
    // A Safe transaction published with its hashes (Arbitrum, chain 42161): addOwnerWithThreshold
    // on the Safe itself, nonce 234, every gas field zero.
    const std::string safe = "0x111CEEee040739fD91D29C34C33E6B3E112F2177";
    const Bytes data = hexBytes(
        "0x0d582f130000000000000000000000000c75fa5a5f1c0997e3eea425cfa13184ed0ec9e5"
        "0000000000000000000000000000000000000000000000000000000000000003");
    TypedData typed = RelayerPayload::safeTxTypedData(safe, safe, data, 0, "234");
    EXPECT_EQ(Hex::encode(TypedData::hashStruct("SafeTx", typed.message, typed.types)),
              "0xd9109ea63c50ecd3b80b6b27ed5c5a9fd3d546c2169dfb69bfa7ba24cd14c7a5");
    typed.domain["chainId"] = TypedValue::number(42161);
    EXPECT_EQ(Hex::encode(typed.digest()), "0x0cb7250b8becd7069223c54e2839feaed4cee156363fbfe5dd0a48e75c4e25b3");
    EXPECT_EQ(RelayerPayload::safeTxHash(safe, safe, data, 0, "234"),
              RelayerPayload::safeTxTypedData(safe, safe, data, 0, "234").digest())
        << "on Polygon the same fields with chain 137";
}

TEST(RelayerPayload, OneSafeCallGoesAsItIsAndSeveralThroughMultiSend) {
    const auto calls = snapshotCalls();
    const auto one = RelayerPayload::safeTransaction({calls[1]});
    EXPECT_EQ(one, (RelayerPayload::SafeTransaction{calls[1].to, calls[1].data, 0}));

    const auto two = RelayerPayload::safeTransaction(calls);
    EXPECT_EQ(two.to, PC::safeMultisend);
    EXPECT_EQ(two.operation, 1);
    Bytes packed;
    for (const auto& call : calls) {
        packed.push_back(0);
        append(packed, ABI::address(call.to));
        append(packed, word(0));
        append(packed, word(call.data.size()));
        append(packed, call.data);
    }
    EXPECT_EQ(packed.size(), 2u * (1 + 20 + 32 + 32) + 68 + 228);
    Bytes expected = hexBytes("0x8d80ff0a");  // multiSend(bytes)
    append(expected, word(0x20));
    append(expected, word(packed.size()));
    packed.resize((packed.size() + 31) / 32 * 32, 0);
    append(expected, packed);
    EXPECT_EQ(two.data, expected);
}

TEST(RelayerPayload, SafePayloadsMatchTheirSnapshotsAndRecoverToTheSigner) {
    const EthWallet signer = testWallet();
    const std::string safe = PolymarketWallets::safeWallet(signer.address());
    struct Case {
        const char* file;
        std::vector<ContractCall> calls;
    };
    const Case cases[] = {
        {"safe_payload_one_call.json", {snapshotCalls()[1]}},
        {"safe_payload_multisend.json", snapshotCalls()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const Json payload = RelayerPayload::safe(c.calls, safe, signer, snapshotNonce);
        EXPECT_EQ(payload.dump(), snapshot(c.file));

        const auto transaction = RelayerPayload::safeTransaction(c.calls);
        const Bytes hash = RelayerPayload::safeTxHash(safe, transaction.to, transaction.data, transaction.operation,
                                                      snapshotNonce);
        Bytes signature = hexBytes(payload["signature"]);
        ASSERT_EQ(signature.size(), 65u);
        ASSERT_TRUE(signature[64] == 31 || signature[64] == 32) << "the Safe's eth_sign marker";
        signature[64] -= 4;
        EXPECT_EQ(EthWallet::recoverAddress(PersonalSign::hash(hash), signature), signer.address());
        EXPECT_EQ(payload["signatureParams"]["operation"], std::to_string(transaction.operation));

        const auto signed_ = RelayerPayload::safeSignature(safe, c.calls, signer, snapshotNonce);
        EXPECT_EQ(Hex::encode(signed_.signature), payload["signature"]);
        const Bytes exec = RelayerPayload::execTransaction(transaction.to, transaction.data, transaction.operation,
                                                           signed_.signature);
        EXPECT_EQ(Hex::encode(Bytes(exec.begin(), exec.begin() + 4)), "0x6a761202");  // execTransaction
        EXPECT_EQ(exec.size(), 4u + 32 * 10 + 32 + (transaction.data.size() + 31) / 32 * 32 + 32 + 96);
    }
}

TEST(RelayerPayload, PacksTheSafeSignatureMarker) {
    struct Case {
        std::uint8_t v, packed;
    };
    const Case cases[] = {{27, 31}, {28, 32}, {0, 31}, {1, 32}, {30, 30}, {31, 31}, {255, 255}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.v));
        Bytes signature(65, 0xab);
        signature[64] = c.v;
        const Bytes packed = RelayerPayload::packSafeSignature(signature);
        EXPECT_EQ(packed[64], c.packed);
        EXPECT_EQ(Bytes(packed.begin(), packed.begin() + 64), Bytes(64, 0xab));
    }
    EXPECT_EQ(RelayerPayload::packSafeSignature(Bytes{27}), Bytes{27}) << "too short to carry a marker";
    EXPECT_EQ(RelayerPayload::packSafeSignature({}), Bytes{});
}

// ---- WALLET ----

TEST(RelayerPayload, DepositWalletPayloadMatchesItsSnapshotAndIsSignedOverTheBatchDigest) {
    const EthWallet signer = testWallet();
    const std::string wallet = PolymarketWallets::depositWalletBeacon(signer.address());
    const Json payload = RelayerPayload::depositWallet(snapshotCalls(), wallet, signer, snapshotNonce, snapshotDeadline);
    EXPECT_EQ(payload.dump(), snapshot("wallet_payload.json"));

    const TypedData typed = RelayerPayload::batchTypedData(wallet, snapshotNonce, snapshotDeadline, snapshotCalls());
    EXPECT_EQ(TypedData::encodeType("Batch", typed.types),
              "Batch(address wallet,uint256 nonce,uint256 deadline,Call[] calls)Call(address target,uint256 value,bytes data)");
    EXPECT_EQ(signerOf(typed.digest(), payload["signature"]), signer.address()) << "no personal-message prefix";
    EXPECT_EQ(payload["depositWalletParams"]["deadline"], "1700000600");
    EXPECT_EQ(payload["depositWalletParams"]["calls"].size(), 2u);
}

TEST(RelayerPayload, NoncesMustBeDecimal) {
    EXPECT_EQ(RelayerPayload::decimal32("31"), word(31));
    EXPECT_EQ(RelayerPayload::decimal32("0"), word(0));
    for (const std::string& bad : std::vector<std::string>{"", "3a", "-1", " 1", "1.0", std::string(80, '9')}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(errorOf<RedeemError>([&] { RelayerPayload::decimal32(bad); }), RedeemError::relayer("Bad nonce " + bad));
        EXPECT_EQ(errorOf<RedeemError>([&] {
                      RelayerPayload::proxyHash(testWallet().address(), {}, 1, bad, snapshotRelay);
                  }),
                  RedeemError::relayer("Bad nonce " + bad));
    }
    EXPECT_EQ(errorOf<TradingError>([] { RelayerPayload::proxyHash("me", {}, 1, "1", snapshotRelay); }),
              TradingError::badAddress("me"));
    EXPECT_EQ(errorOf<TradingError>([] {
                  RelayerPayload::safe({ContractCall{"router", {1, 2, 3, 4}, ""}}, PC::router, testWallet(), "1");
              }),
              TradingError::badAddress("router"));
}

}  // namespace
}  // namespace ondrika
