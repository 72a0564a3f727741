#include "core/trading/eip712.h"

#include <algorithm>
#include <map>
#include <string_view>
#include <unordered_map>

#include "core/trading/eth_encoding.h"
#include "core/trading/keccak.h"
#include "core/trading/trading_error.h"

namespace ondrika {
namespace {

// Hashes that every order and attestation repeats: the Keccak-256 of a type string, and a domain's
// whole hash. Kept per thread, a few hundred at most (they come from the code's own structs).
class Memo {
public:
    template <class Make>
    const Bytes& get(const std::string& key, Make make) {
        if (const auto found = hashes_.find(key); found != hashes_.end()) return found->second;
        if (hashes_.size() >= 256) hashes_.clear();
        return hashes_.emplace(key, make()).first->second;
    }
    static Memo& forThisThread() {
        thread_local Memo memo;
        return memo;
    }

private:
    std::unordered_map<std::string, Bytes> hashes_;
};

// A key that tells every domain apart: each field's name, type, kind and content, length-prefixed.
std::string domainKey(const EIP712Value& domain) {
    std::string key = "domain";
    const auto add = [&key](std::string_view part) { key.append(std::to_string(part.size())).append(":").append(part); };
    for (const auto& field : domain.fields) {
        add(field.name);
        add(field.type);
        key.push_back(static_cast<char>('0' + static_cast<int>(field.value.kind)));
        add(field.value.text);
        add(std::string_view(reinterpret_cast<const char*>(field.value.bytes.data()), field.value.bytes.size()));
    }
    return key;
}

bool isFlatDomain(const EIP712Value& value) {
    return value.type == "EIP712Domain" &&
           std::none_of(value.fields.begin(), value.fields.end(),
                        [](const EIP712Field& field) { return field.value.kind == EIP712Value::Kind::structure; });
}

Bytes computeHashStruct(const EIP712Value& value) {
    const std::string type = EIP712::encodeType(value);
    Bytes encoded = Memo::forThisThread().get("type" + type, [&] { return Keccak::hash(type); });
    encoded.reserve(32 * (value.fields.size() + 1));
    for (const auto& field : value.fields) {
        const Bytes word = EIP712::encodeValue(field.value);
        encoded.insert(encoded.end(), word.begin(), word.end());
    }
    return Keccak::hash(encoded);
}

void collectTypes(const EIP712Value& value, std::map<std::string, std::string>& found) {
    for (const auto& field : value.fields) {
        if (field.value.kind != EIP712Value::Kind::structure) continue;
        found[field.value.type] = EIP712::ownType(field.value);
        collectTypes(field.value, found);
    }
}

}  // namespace

EIP712Value EIP712Value::string(std::string text) {
    return valueOfKind(Kind::string, &EIP712Value::text, std::move(text));
}

EIP712Value EIP712Value::address(std::string text) {
    return valueOfKind(Kind::address, &EIP712Value::text, std::move(text));
}

EIP712Value EIP712Value::uint(std::string decimal) {
    return valueOfKind(Kind::uint, &EIP712Value::text, std::move(decimal));
}

EIP712Value EIP712Value::bytes32(Bytes bytes) {
    return valueOfKind(Kind::bytes32, &EIP712Value::bytes, std::move(bytes));
}

EIP712Value EIP712Value::structure(std::string type, std::vector<EIP712Field> fields) {
    EIP712Value value = valueOfKind(Kind::structure, &EIP712Value::fields, std::move(fields));
    value.type = std::move(type);
    return value;
}

bool operator==(const EIP712Value& a, const EIP712Value& b) {
    return a.kind == b.kind && a.text == b.text && a.bytes == b.bytes && a.type == b.type && a.fields == b.fields;
}

bool operator==(const EIP712Field& a, const EIP712Field& b) {
    return a.name == b.name && a.type == b.type && a.value == b.value;
}

namespace EIP712 {

EIP712Value domain(const std::string& name, const std::string& version, std::uint64_t chainId,
                   const std::optional<std::string>& verifyingContract) {
    std::vector<EIP712Field> fields = {
        {"name", "string", EIP712Value::string(name)},
        {"version", "string", EIP712Value::string(version)},
        {"chainId", "uint256", EIP712Value::uint(std::to_string(chainId))},
    };
    if (verifyingContract) fields.push_back({"verifyingContract", "address", EIP712Value::address(*verifyingContract)});
    return EIP712Value::structure("EIP712Domain", std::move(fields));
}

std::string ownType(const EIP712Value& value) {
    if (value.kind != EIP712Value::Kind::structure) return {};
    std::string text = value.type + "(";
    for (std::size_t i = 0; i < value.fields.size(); ++i) {
        if (i > 0) text += ',';
        text += value.fields[i].type + " " + value.fields[i].name;
    }
    return text + ")";
}

std::string encodeType(const EIP712Value& value) {
    std::map<std::string, std::string> nested;  // sorted by name, byte order
    collectTypes(value, nested);
    nested.erase(value.type);
    std::string text = ownType(value);
    for (const auto& [name, own] : nested) text += own;
    return text;
}

Bytes encodeValue(const EIP712Value& value) {
    switch (value.kind) {
    case EIP712Value::Kind::string:
        return Keccak::hash(value.text);
    case EIP712Value::Kind::address: {
        const auto bytes = Hex::decode(value.text);
        if (!bytes || bytes->size() != 20) throw TradingError::badAddress(value.text);
        Bytes word(12, 0);
        word.insert(word.end(), bytes->begin(), bytes->end());
        return word;
    }
    case EIP712Value::Kind::uint: {
        auto word = UInt256Bytes::fromDecimal(value.text);
        if (!word) throw TradingError::badNumber(value.text);
        return std::move(*word);
    }
    case EIP712Value::Kind::bytes32:
        if (value.bytes.size() != 32) throw TradingError::badNumber("bytes32");
        return value.bytes;
    case EIP712Value::Kind::structure:
        return hashStruct(value);
    }
    return {};
}

Bytes hashStruct(const EIP712Value& value) {
    if (value.kind != EIP712Value::Kind::structure) return {};
    // A domain that failed to hash throws before anything is kept.
    if (isFlatDomain(value)) return Memo::forThisThread().get(domainKey(value), [&] { return computeHashStruct(value); });
    return computeHashStruct(value);
}

Bytes digest(const EIP712Value& domain, const EIP712Value& message) {
    return digestOf(hashStruct(domain), hashStruct(message));
}

Bytes digestOf(const Bytes& domainHash, const Bytes& messageHash) {
    Bytes preimage;
    preimage.reserve(2 + domainHash.size() + messageHash.size());
    preimage.push_back(0x19);
    preimage.push_back(0x01);
    preimage.insert(preimage.end(), domainHash.begin(), domainHash.end());
    preimage.insert(preimage.end(), messageHash.begin(), messageHash.end());
    return Keccak::hash(preimage);
}

}  // namespace EIP712
}  // namespace ondrika
