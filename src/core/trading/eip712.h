#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/util/encoding.h"

namespace ondrika {

struct EIP712Field;

// A value of the struct-tree form of EIP-712: each struct carries its own type name and its
// fields' declared types. The case alone decides how a value is encoded; a field's `type` only
// goes into the type string.
struct EIP712Value {
    enum class Kind {
        string,     // `text`
        address,    // `text`: hex, "0x" optional
        uint,       // `text`: a decimal number below 2^256
        bytes32,    // `bytes`: exactly 32
        structure,  // `type` and `fields`
    };
    Kind kind = Kind::string;
    std::string text;
    Bytes bytes;
    std::string type;
    std::vector<EIP712Field> fields;

    static EIP712Value string(std::string text);
    static EIP712Value address(std::string text);
    static EIP712Value uint(std::string decimal);
    static EIP712Value bytes32(Bytes bytes);
    static EIP712Value structure(std::string type, std::vector<EIP712Field> fields);
};

// One field of a struct: its name, its declared EIP-712 type ("uint256", "address", a struct's
// name ...) and its value.
struct EIP712Field {
    std::string name;
    std::string type;
    EIP712Value value;
};

bool operator==(const EIP712Value& a, const EIP712Value& b);
bool operator==(const EIP712Field& a, const EIP712Field& b);

namespace EIP712 {

// The struct "EIP712Domain": name, version, chainId and, when given, verifyingContract (no salt).
EIP712Value domain(const std::string& name, const std::string& version, std::uint64_t chainId,
                   const std::optional<std::string>& verifyingContract);
// "Name(type1 name1,type2 name2)" of a struct; empty for any other value.
std::string ownType(const EIP712Value& value);
// The struct's own type followed by those of every nested struct, sorted by name.
std::string encodeType(const EIP712Value& value);
// One 32-byte word. Throws TradingError: badAddress (the text), badNumber (the text, or "bytes32").
Bytes encodeValue(const EIP712Value& value);
// Keccak-256 of the type hash and the encoded fields; a value that is no struct gives no bytes.
Bytes hashStruct(const EIP712Value& value);
// Keccak-256 of 0x19 0x01, hashStruct(domain) and hashStruct(message): what the wallet signs.
Bytes digest(const EIP712Value& domain, const EIP712Value& message);
// The same from the two hashes (both forms end here).
Bytes digestOf(const Bytes& domainHash, const Bytes& messageHash);

}  // namespace EIP712

}  // namespace ondrika
