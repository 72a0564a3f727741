/*
 * Turns a list of contract calls into a signed JSON payload for one of three account kinds. Each
 * path encodes the calls, hashes them together with the nonce, signs with the wallet and then
 * writes the signed terms out again as JSON. The hash and the JSON are built separately from the
 * same arguments, so a term changed in one place must change in the other or the signature no
 * longer covers what is sent. The proxy and Safe paths sign through PersonalSign, while the
 * deposit wallet signs its digest directly. Nothing is kept between calls.
 */
#include "core/collect/relayer_payload.h"

#include "core/collect/polygon_contracts.h"
#include "core/trading/abi.h"
#include "core/trading/eth_encoding.h"
#include "core/trading/keccak.h"
#include "core/trading/personal_sign.h"
#include "core/trading/redeem_error.h"

namespace ondrika::RelayerPayload {
namespace {

// Part of both typed-data domains, which ties those signatures to Polygon mainnet; the proxy hash
// does not contain it.
constexpr std::uint64_t kChainID = 137;

void append(Bytes& to, const Bytes& bytes) { to.insert(to.end(), bytes.begin(), bytes.end()); }

TypedValue zeroWord() { return TypedValue::number(0); }

}  // namespace

Bytes decimal32(std::string_view text) {
    // The empty text is refused here, whatever fromDecimal would make of it. "258" becomes thirty
    // zero bytes followed by 0x01 0x02.
    const auto word = text.empty() ? std::nullopt : UInt256Bytes::fromDecimal(text);
    if (!word) throw RedeemError::relayer("Bad nonce " + std::string(text));
    return *word;
}

// The tuples keep the order of the calls, and an empty list still encodes a proxy call with an
// empty array.
Bytes proxyData(const std::vector<ContractCall>& calls) {
    std::vector<ABIValue> tuples;
    tuples.reserve(calls.size());
    for (const auto& call : calls) {
        tuples.push_back(ABIValue::tuple({ABIValue::number(1), ABIValue::address(call.to), ABIValue::number(0),
                                          ABIValue::dynamicBytes(call.data)}));
    }
    return ABI::call("proxy((uint8,address,uint256,bytes)[])", {ABIValue::array(std::move(tuples))});
}

Bytes proxyHash(const std::string& from, const Bytes& data, std::uint64_t gasLimit, const std::string& nonce,
                const std::string& relay) {
    // The prefix goes in as four plain bytes, without a length or padding. The parts that follow
    // have no separators either, so their order and widths are all that defines the preimage.
    const std::string prefix = "rlx:";
    Bytes preimage(prefix.begin(), prefix.end());
    append(preimage, ABI::address(from));
    append(preimage, ABI::address(PolygonContracts::proxyFactory));
    append(preimage, data);
    // These two zero words are the amounts that proxy() writes as relayerFee and gasPrice "0";
    // changing one side alone would sign other terms than the payload states.
    append(preimage, UInt256Bytes::from(0));  // relayer fee
    append(preimage, UInt256Bytes::from(0));  // gas price
    append(preimage, UInt256Bytes::from(gasLimit));
    append(preimage, decimal32(nonce));
    append(preimage, ABI::address(PolygonContracts::relayHub));
    append(preimage, ABI::address(relay));
    return Keccak::hash(preimage);
}

Json proxy(const std::vector<ContractCall>& calls, const std::string& proxyWallet, const EthWallet& signer,
           const std::string& nonce, const std::string& relay, std::uint64_t gasLimit) {
    // The same bytes are hashed and then sent as "data". A nonce that does not parse throws inside
    // proxyHash, before anything is signed.
    const Bytes data = proxyData(calls);
    const Bytes hash = proxyHash(signer.address(), data, gasLimit, nonce, relay);
    const Bytes signature = PersonalSign::sign(hash, signer);
    return Json{
        {"type", "PROXY"},
        {"from", signer.address()},
        {"to", PolygonContracts::proxyFactory},
        {"proxyWallet", proxyWallet},
        {"data", Hex::encode(data)},
        {"nonce", nonce},
        {"signature", Hex::encode(signature)},
        {"metadata", metadata},
        {"signatureParams",
         {{"gasPrice", "0"},
          {"gasLimit", std::to_string(gasLimit)},
          {"relayerFee", "0"},
          {"relayHub", PolygonContracts::relayHub},
          {"relay", relay}}},
    };
}

SafeTransaction safeTransaction(const std::vector<ContractCall>& calls) {
    // A single call needs no batching, so the Safe calls the target itself with operation 0.
    if (calls.size() == 1) return {calls.front().to, calls.front().data, 0};
    Bytes packed;
    for (const auto& call : calls) {
        // MultiSend finds each call by fixed widths: 1 byte of operation, 20 of address, 32 of
        // value, 32 of data length, then the data without padding. A call with 68 bytes of data
        // therefore takes 1 + 20 + 32 + 32 + 68 = 153 bytes.
        packed.push_back(0);  // a plain call
        append(packed, ABI::address(call.to));
        append(packed, UInt256Bytes::from(0));
        append(packed, UInt256Bytes::from(call.data.size()));
        append(packed, call.data);
    }
    // Operation 1 runs MultiSend's code in the Safe's own context, so the targets see the Safe as
    // the sender. An empty list also ends here, with empty packed bytes.
    return {PolygonContracts::safeMultisend, ABI::call("multiSend(bytes)", {ABIValue::dynamicBytes(packed)}), 1};
}

TypedData safeTxTypedData(const std::string& safe, const std::string& to, const Bytes& data, std::uint8_t operation,
                          const std::string& nonce) {
    TypedData typed;
    // Names, types and order of these fields all enter the EIP-712 type hash, so they must stay
    // exactly as the Safe contract declares them.
    typed.types = {{"SafeTx",
                    {{"to", "address"},
                     {"value", "uint256"},
                     {"data", "bytes"},
                     {"operation", "uint8"},
                     {"safeTxGas", "uint256"},
                     {"baseGas", "uint256"},
                     {"gasPrice", "uint256"},
                     {"gasToken", "address"},
                     {"refundReceiver", "address"},
                     {"nonce", "uint256"}}}};
    typed.primaryType = "SafeTx";
    // The domain has just these two fields; adding a name or version would change the domain
    // separator and with it every digest.
    typed.domain = {{"chainId", TypedValue::number(kChainID)}, {"verifyingContract", TypedValue::address(safe)}};
    // The zero fields must agree with the zeros in execTransaction and in the SAFE payload. The
    // nonce is passed as a full 256-bit word, so a large one is not cut short.
    typed.message = {
        {"to", TypedValue::address(to)},
        {"value", zeroWord()},
        {"data", TypedValue::dynamicBytes(data)},
        {"operation", TypedValue::number(operation)},
        {"safeTxGas", zeroWord()},
        {"baseGas", zeroWord()},
        {"gasPrice", zeroWord()},
        {"gasToken", TypedValue::address(PolygonContracts::zeroAddress)},
        {"refundReceiver", TypedValue::address(PolygonContracts::zeroAddress)},
        {"nonce", TypedValue::uint(decimal32(nonce))},
    };
    return typed;
}

Bytes safeTxHash(const std::string& safe, const std::string& to, const Bytes& data, std::uint8_t operation,
                 const std::string& nonce) {
    return safeTxTypedData(safe, to, data, operation, nonce).digest();
}

Bytes packSafeSignature(Bytes signature) {
    // A complete signature is r, s and v in 32 + 32 + 1 bytes; a shorter one has no v in last
    // place to adjust.
    if (signature.size() < 65) return signature;
    std::uint8_t& v = signature.back();
    // The Safe takes a v above 30 as a sign that the hash was signed with the personal-message
    // prefix, and subtracts 4 before recovering the signer. A v of 31 or 32 matches neither case,
    // so packing twice changes nothing.
    if (v == 27 || v == 28) v += 4;
    else if (v == 0 || v == 1) v += 31;
    return signature;
}

SafeSignature safeSignature(const std::string& safe, const std::vector<ContractCall>& calls, const EthWallet& signer,
                            const std::string& nonce) {
    SafeTransaction transaction = safeTransaction(calls);
    // The hash must be taken before the return statement, which moves the transaction away.
    const Bytes hash = safeTxHash(safe, transaction.to, transaction.data, transaction.operation, nonce);
    return {std::move(transaction), packSafeSignature(PersonalSign::sign(hash, signer))};
}

Bytes execTransaction(const std::string& to, const Bytes& data, std::uint8_t operation, const Bytes& signature) {
    // The nonce is not an argument because the Safe uses its own stored one; the signature holds
    // only while that equals the nonce that was signed.
    return ABI::call("execTransaction(address,uint256,bytes,uint8,uint256,uint256,uint256,address,address,bytes)",
                     {ABIValue::address(to), ABIValue::number(0), ABIValue::dynamicBytes(data),
                      ABIValue::number(operation), ABIValue::number(0), ABIValue::number(0), ABIValue::number(0),
                      ABIValue::address(PolygonContracts::zeroAddress),
                      ABIValue::address(PolygonContracts::zeroAddress), ABIValue::dynamicBytes(signature)});
}

Json safe(const std::vector<ContractCall>& calls, const std::string& safe, const EthWallet& signer,
          const std::string& nonce) {
    // The parameter `safe` hides the function of the same name, so the overload has to be called
    // by its qualified name.
    return RelayerPayload::safe(safeSignature(safe, calls, signer, nonce), safe, signer.address(), nonce);
}

Json safe(const SafeSignature& signed_, const std::string& safe, const std::string& signer, const std::string& nonce) {
    // The signature is not checked against `signer` or `nonce`; the caller must pass the values it
    // was made with. The payload key is "safeTxnGas", while the typed data spells the field
    // "safeTxGas".
    return Json{
        {"type", "SAFE"},
        {"from", signer},
        {"to", signed_.transaction.to},
        {"proxyWallet", safe},
        {"data", Hex::encode(signed_.transaction.data)},
        {"nonce", nonce},
        {"signature", Hex::encode(signed_.signature)},
        {"metadata", metadata},
        {"signatureParams",
         {{"gasPrice", "0"},
          {"operation", std::to_string(signed_.transaction.operation)},
          {"safeTxnGas", "0"},
          {"baseGas", "0"},
          {"gasToken", PolygonContracts::zeroAddress},
          {"refundReceiver", PolygonContracts::zeroAddress}}},
    };
}

TypedData batchTypedData(const std::string& wallet, const std::string& nonce, std::uint64_t deadline,
                         const std::vector<ContractCall>& calls) {
    TypedData typed;
    // Batch refers to Call through "Call[]", so both types are needed: EIP-712 includes referenced
    // types in the type hash.
    typed.types = {
        {"Call", {{"target", "address"}, {"value", "uint256"}, {"data", "bytes"}}},
        {"Batch", {{"wallet", "address"}, {"nonce", "uint256"}, {"deadline", "uint256"}, {"calls", "Call[]"}}},
    };
    typed.primaryType = "Batch";
    typed.domain = {{"name", TypedValue::string("DepositWallet")},
                    {"version", TypedValue::string("1")},
                    {"chainId", TypedValue::number(kChainID)},
                    {"verifyingContract", TypedValue::address(wallet)}};
    // The array is hashed in this order, so the same calls in another order give another digest.
    std::vector<TypedValue> items;
    items.reserve(calls.size());
    for (const auto& call : calls) {
        items.push_back(TypedValue::object({{"target", TypedValue::address(call.to)},
                                            {"value", zeroWord()},
                                            {"data", TypedValue::dynamicBytes(call.data)}}));
    }
    typed.message = {{"wallet", TypedValue::address(wallet)},
                     {"nonce", TypedValue::uint(decimal32(nonce))},
                     {"deadline", TypedValue::number(deadline)},
                     {"calls", TypedValue::array(std::move(items))}};
    return typed;
}

Json depositWallet(const std::vector<ContractCall>& calls, const std::string& wallet, const EthWallet& signer,
                   const std::string& nonce, std::uint64_t deadline) {
    const Bytes signature = signer.sign(batchTypedData(wallet, nonce, deadline, calls).digest());
    // Repeats target, zero value and data of the signed batch in the same order. Starting from an
    // explicit array keeps an empty list an array in the JSON.
    Json listed = Json::array();
    for (const auto& call : calls) {
        listed.push_back({{"target", call.to}, {"value", "0"}, {"data", Hex::encode(call.data)}});
    }
    // "to" names the factory; the wallet itself appears only in depositWalletParams, beside the
    // deadline that was signed, written as decimal text.
    return Json{
        {"type", "WALLET"},
        {"from", signer.address()},
        {"to", PolygonContracts::depositWalletFactory},
        {"nonce", nonce},
        {"signature", Hex::encode(signature)},
        {"metadata", metadata},
        {"depositWalletParams", {{"depositWallet", wallet}, {"deadline", std::to_string(deadline)}, {"calls", listed}}},
    };
}

}  // namespace ondrika::RelayerPayload
