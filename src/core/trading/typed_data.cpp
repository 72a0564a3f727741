#include "core/trading/typed_data.h"

#include <algorithm>
#include <set>

#include "core/trading/abi.h"
#include "core/trading/eip712.h"
#include "core/trading/eth_encoding.h"
#include "core/trading/keccak.h"
#include "core/trading/trading_error.h"

namespace ondrika {
namespace {

bool startsWith(const std::string& text, std::string_view prefix) { return text.rfind(prefix, 0) == 0; }

std::string ownString(const std::string& type, const TypedTypes& types) {
    const auto entry = types.find(type);
    std::string text = type + "(";
    if (entry != types.end()) {
        for (std::size_t i = 0; i < entry->second.size(); ++i) {
            if (i > 0) text += ',';
            text += entry->second[i].type + " " + entry->second[i].name;
        }
    }
    return text + ")";
}

void collect(const std::string& type, const std::string& top, const TypedTypes& types, std::set<std::string>& found) {
    const auto entry = types.find(type);
    if (entry == types.end()) return;
    for (const auto& field : entry->second) {
        const std::string referenced = field.type.substr(0, field.type.find('['));
        if (referenced == top || found.count(referenced) || !types.count(referenced)) continue;
        found.insert(referenced);
        collect(referenced, top, types, found);
    }
}

[[noreturn]] void mismatch(const std::string& type) { throw TradingError::badNumber(type + " value"); }

TypedValues membersOf(const TypedValue& object) {
    TypedValues values;
    for (const auto& member : object.members) values.emplace(member.name, member.value);
    return values;
}

}  // namespace

TypedValue TypedValue::string(std::string text) {
    return valueOfKind(Kind::string, &TypedValue::text, std::move(text));
}

TypedValue TypedValue::address(std::string text) {
    return valueOfKind(Kind::address, &TypedValue::text, std::move(text));
}

TypedValue TypedValue::uint(Bytes word) {
    return valueOfKind(Kind::uint, &TypedValue::bytes, std::move(word));
}

TypedValue TypedValue::number(std::uint64_t number) { return uint(UInt256Bytes::from(number)); }

TypedValue TypedValue::boolean(bool flag) { return valueOfKind(Kind::boolean, &TypedValue::flag, flag); }

TypedValue TypedValue::dynamicBytes(Bytes bytes) {
    return valueOfKind(Kind::bytes, &TypedValue::bytes, std::move(bytes));
}

TypedValue TypedValue::fixedBytes(Bytes bytes) {
    return valueOfKind(Kind::fixedBytes, &TypedValue::bytes, std::move(bytes));
}

TypedValue TypedValue::array(std::vector<TypedValue> items) {
    return valueOfKind(Kind::array, &TypedValue::items, std::move(items));
}

TypedValue TypedValue::object(const std::map<std::string, TypedValue>& members) {
    TypedValue value;
    value.kind = Kind::object;
    for (const auto& [name, member] : members) value.members.push_back({name, member});
    return value;
}

const TypedValue* TypedValue::member(const std::string& name) const {
    const auto it = std::lower_bound(members.begin(), members.end(), name,
                                     [](const TypedMember& m, const std::string& n) { return m.name < n; });
    return it != members.end() && it->name == name ? &it->value : nullptr;
}

bool operator==(const TypedValue& a, const TypedValue& b) {
    return a.kind == b.kind && a.text == b.text && a.bytes == b.bytes && a.flag == b.flag && a.items == b.items &&
           a.members == b.members;
}

bool operator==(const TypedMember& a, const TypedMember& b) { return a.name == b.name && a.value == b.value; }

std::vector<TypedField> TypedData::domainFields(const TypedValues& domain) {
    static const TypedField standard[] = {{"name", "string"},
                                          {"version", "string"},
                                          {"chainId", "uint256"},
                                          {"verifyingContract", "address"},
                                          {"salt", "bytes32"}};
    std::vector<TypedField> fields;
    for (const auto& field : standard) {
        if (domain.count(field.name)) fields.push_back(field);
    }
    return fields;
}

Bytes TypedData::digest() const {
    TypedTypes all = types;
    all["EIP712Domain"] = domainFields(domain);
    const Bytes domainHash = hashStruct("EIP712Domain", domain, all);
    return EIP712::digestOf(domainHash, hashStruct(primaryType, message, all));
}

Bytes TypedData::hashStruct(const std::string& type, const TypedValues& values, const TypedTypes& types) {
    const auto entry = types.find(type);
    if (entry == types.end()) throw TradingError::notConfigured("Unknown typed-data type " + type);
    Bytes encoded = Keccak::hash(encodeType(type, types));
    for (const auto& field : entry->second) {
        const auto value = values.find(field.name);
        if (value == values.end()) throw TradingError::notConfigured("Typed data is missing " + type + "." + field.name);
        const Bytes word = encodeField(field.type, value->second, types);
        encoded.insert(encoded.end(), word.begin(), word.end());
    }
    return Keccak::hash(encoded);
}

std::string TypedData::encodeType(const std::string& type, const TypedTypes& types) {
    std::set<std::string> referenced;  // sorted by name, byte order
    collect(type, type, types, referenced);
    std::string text = ownString(type, types);
    for (const auto& name : referenced) text += ownString(name, types);
    return text;
}

Bytes TypedData::encodeField(const std::string& type, const TypedValue& value, const TypedTypes& types) {
    if (!type.empty() && type.back() == ']') {
        if (value.kind != TypedValue::Kind::array) throw TradingError::badNumber(type);
        const std::string element = type.substr(0, type.rfind('['));
        Bytes joined;
        for (const auto& item : value.items) {
            const Bytes word = encodeField(element, item, types);
            joined.insert(joined.end(), word.begin(), word.end());
        }
        return Keccak::hash(joined);
    }
    if (types.count(type)) {
        if (value.kind != TypedValue::Kind::object) throw TradingError::badNumber(type);
        return hashStruct(type, membersOf(value), types);
    }
    using Kind = TypedValue::Kind;
    if (type == "bool" && value.kind == Kind::boolean) return UInt256Bytes::from(value.flag ? 1 : 0);
    if (type == "bytes" && value.kind == Kind::bytes) return Keccak::hash(value.bytes);
    if (startsWith(type, "bytes") && value.kind == Kind::fixedBytes) {
        if (value.bytes.size() > 32) throw TradingError::badNumber(type);
        Bytes word = value.bytes;
        word.resize(32, 0);
        return word;
    }
    if (type == "string" && value.kind == Kind::string) return Keccak::hash(value.text);
    if (type == "address" && value.kind == Kind::address) {
        Bytes word(12, 0);
        const Bytes address = ABI::address(value.text);
        word.insert(word.end(), address.begin(), address.end());
        return word;
    }
    if (startsWith(type, "uint") && value.kind == Kind::uint) {
        if (value.bytes.size() != 32) throw TradingError::badNumber(type);
        return value.bytes;
    }
    mismatch(type);
}

}  // namespace ondrika
