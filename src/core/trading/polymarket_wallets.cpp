#include "core/trading/polymarket_wallets.h"

#include <string>

#include "core/trading/eth_encoding.h"
#include "core/trading/eth_wallet.h"
#include "core/trading/keccak.h"
#include "core/util/text.h"

namespace ondrika::PolymarketWallets {
namespace {

// Public addresses and code of the venue's deployed contracts on Polygon.
constexpr const char* proxyImplementation = "0x44e999d5c2F66Ef0861317f9A4805AC2e90aEB4f";
constexpr const char* proxyCode1 = "3d3d606380380380913d393d73";
constexpr const char* proxyCode2 = "5af4602a57600080fd5b602d8060366000396000f3363d3d373d3d3d363d73";
constexpr const char* proxyCode3 =
    "5af43d82803e903d91602b57fd5bf352e831dd00000000000000000000000000000000000000000000000000000000000000200000000"
    "000000000000000000000000000000000000000000000000000000000";
constexpr const char* safeFactory = "0xaacFeEa03eb1561C4e67d661e40682Bd20E3541b";
constexpr const char* safeInitCodeHash = "0x2bce2127ff07fb632d16c8347c4ebf501f4841168bed00d9e6ef715ddb6fcecf";
constexpr const char* beacon = "0x7A18EDfe055488A3128f01F563e5B479D92ffc3a";
constexpr const char* beaconProxyPrefix = "0x6100523d8160233d3973";
constexpr const char* beaconProxyCode[] = {
    "0x60195155f3363d3d373d3d363d602036600436635c60da",
    "0x1b60e01b36527fa3f0ad74e5423aebfd80d3ef4346578335a9a72aeaee59ff6c",
    "0xb3582b35133d50545afa5036515af43d6000803e604d573d6000fd5b3d6000f3",
};
constexpr const char* upgradeableImplementation = "0x58CA52ebe0DadfdF531Cde7062e76746de4Db1eB";
constexpr const char* upgradeableProxyPrefix = "0x61003d3d8160233d3973";
constexpr const char* upgradeableProxyCode[] = {
    "0x6009",
    "0x5155f3363d3d373d3d363d7f360894a13ba1a3210667c828492db98dca3e2076",
    "0xcc3735a920a3ca505d382bbc545af43d6000803e6038573d6000fd5b3d6000f3",
};

// The bytes of hex text; undecodable text contributes nothing.
Bytes bytesOf(std::string_view text) { return Hex::decode(text).value_or(Bytes{}); }

void append(Bytes& to, const Bytes& bytes) { to.insert(to.end(), bytes.begin(), bytes.end()); }

Bytes word(const Bytes& address) {
    Bytes padded(address.size() < 32 ? 32 - address.size() : 0, 0);
    append(padded, address);
    return padded;
}

std::string lowerDigits(const char* address) { return toHex(bytesOf(address)); }

std::string depositWallet(std::string_view signer, const char* prefixText, const char* implementation,
                          const char* const (&code)[3]) {
    const Bytes args = depositArgs(signer);
    Bytes init = prefix(bytesOf(prefixText), static_cast<int>(args.size()));
    append(init, bytesOf(implementation));
    for (const char* piece : code) append(init, bytesOf(piece));
    append(init, args);
    return create2(depositWalletFactory, Keccak::hash(args), Keccak::hash(init));
}

}  // namespace

const char* const orderContentsType =
    "Order(uint256 salt,address maker,address signer,uint256 tokenId,uint256 makerAmount,uint256 takerAmount,"
    "uint8 side,uint8 signatureType,uint256 timestamp,bytes32 metadata,bytes32 builder)";

std::string create2(std::string_view deployer, const Bytes& salt, const Bytes& bytecodeHash) {
    Bytes preimage;
    preimage.reserve(1 + 20 + salt.size() + bytecodeHash.size());
    preimage.push_back(0xff);
    append(preimage, bytesOf(deployer));
    append(preimage, salt);
    append(preimage, bytecodeHash);
    const Bytes digest = Keccak::hash(preimage);
    return EthWallet::checksum(Bytes(digest.end() - 20, digest.end()));
}

std::string proxyWallet(std::string_view signer) {
    const std::string init = std::string(proxyCode1) + lowerDigits(proxyFactory) + proxyCode2 +
                             lowerDigits(proxyImplementation) + proxyCode3;
    return create2(proxyFactory, Keccak::hash(bytesOf(signer)), Keccak::hash(bytesOf(init)));
}

std::string safeWallet(std::string_view signer) {
    return create2(safeFactory, Keccak::hash(word(bytesOf(signer))), bytesOf(safeInitCodeHash));
}

std::string depositWalletBeacon(std::string_view signer) {
    return depositWallet(signer, beaconProxyPrefix, beacon, beaconProxyCode);
}

std::string depositWalletUUPS(std::string_view signer) {
    return depositWallet(signer, upgradeableProxyPrefix, upgradeableImplementation, upgradeableProxyCode);
}

Bytes depositArgs(std::string_view signer) {
    Bytes args = word(bytesOf(depositWalletFactory));
    append(args, word(bytesOf(signer)));
    return args;
}

Bytes prefix(const Bytes& bytes, int argsLength) {
    Bytes result = bytes;
    if (argsLength <= 0 || result.size() < 3) return result;
    unsigned carry = static_cast<unsigned>(argsLength);
    for (int i = 2; i >= 0 && carry != 0; --i) {
        const unsigned sum = result[static_cast<std::size_t>(i)] + (carry & 0xff);
        result[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(sum & 0xff);
        carry = (carry >> 8) + (sum >> 8);
    }
    return result;
}

bool same(std::string_view a, std::string_view b) {
    return Text::lowercase(Text::trimSpacesAndTabs(a)) == Text::lowercase(Text::trimSpacesAndTabs(b));
}

std::optional<SignatureType> classify(std::string_view signer, std::string_view wallet) {
    if (same(wallet, signer)) return SignatureType::eoa;
    if (same(wallet, depositWalletBeacon(signer)) || same(wallet, depositWalletUUPS(signer))) {
        return SignatureType::depositWallet;
    }
    if (same(wallet, safeWallet(signer))) return SignatureType::gnosisSafe;
    if (same(wallet, proxyWallet(signer))) return SignatureType::polyProxy;
    return std::nullopt;
}

EIP712Value typedDataSign(const EIP712Value& order, const std::string& wallet) {
    return EIP712Value::structure("TypedDataSign", {
                                                       {"contents", "Order", order},
                                                       {"name", "string", EIP712Value::string("DepositWallet")},
                                                       {"version", "string", EIP712Value::string("1")},
                                                       {"chainId", "uint256", EIP712Value::uint("137")},
                                                       {"verifyingContract", "address", EIP712Value::address(wallet)},
                                                       {"salt", "bytes32", EIP712Value::bytes32(Bytes(32, 0))},
                                                   });
}

Bytes wrap(const Bytes& signature, const EIP712Value& domain, const EIP712Value& order) {
    const Bytes domainHash = EIP712::hashStruct(domain);
    const Bytes orderHash = EIP712::hashStruct(order);
    const std::string_view type = orderContentsType;
    Bytes wrapped = signature;
    append(wrapped, domainHash);
    append(wrapped, orderHash);
    wrapped.insert(wrapped.end(), type.begin(), type.end());
    wrapped.push_back(static_cast<std::uint8_t>(type.size() >> 8));
    wrapped.push_back(static_cast<std::uint8_t>(type.size() & 0xff));
    return wrapped;
}

}  // namespace ondrika::PolymarketWallets
