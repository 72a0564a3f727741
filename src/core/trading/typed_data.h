#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/util/encoding.h"

namespace ondrika {

// A field of a struct type in the generic form: its name and type ("uint256", "Call[]", ...).
struct TypedField {
    std::string name;
    std::string type;
    friend bool operator==(const TypedField&, const TypedField&) = default;
};

struct TypedMember;

// A value of the generic form, as wallets and relayers exchange typed data.
struct TypedValue {
    enum class Kind {
        string,      // `text`
        address,     // `text`: "0x" and 40 hex digits
        uint,        // `bytes`: one 32-byte big-endian word
        boolean,     // `flag`
        bytes,       // `bytes`: any length
        fixedBytes,  // `bytes`: at most 32
        array,       // `items`
        object,      // `members`, one per field name
    };
    Kind kind = Kind::string;
    std::string text;
    Bytes bytes;
    bool flag = false;
    std::vector<TypedValue> items;
    std::vector<TypedMember> members;  // sorted by name, names unique

    static TypedValue string(std::string text);
    static TypedValue address(std::string text);
    static TypedValue uint(Bytes word);
    static TypedValue number(std::uint64_t value);  // uint of UInt256Bytes::from(value)
    static TypedValue boolean(bool value);
    static TypedValue dynamicBytes(Bytes value);
    static TypedValue fixedBytes(Bytes value);
    static TypedValue array(std::vector<TypedValue> items);
    static TypedValue object(const std::map<std::string, TypedValue>& members);

    // The member of an object with this name, or nullptr.
    const TypedValue* member(const std::string& name) const;
};

struct TypedMember {
    std::string name;
    TypedValue value;
};

bool operator==(const TypedValue& a, const TypedValue& b);
bool operator==(const TypedMember& a, const TypedMember& b);

using TypedTypes = std::map<std::string, std::vector<TypedField>>;
using TypedValues = std::map<std::string, TypedValue>;

// Typed data in the generic form: a table of struct types, the message's type, the domain (keyed
// by the standard domain field names) and the message. "EIP712Domain" need not be in `types`.
struct TypedData {
    TypedTypes types;
    std::string primaryType;
    TypedValues domain;
    TypedValues message;

    // Keccak-256 of 0x19 0x01, the domain hash and the message hash. Throws TradingError:
    // notConfigured for a type without an entry ("Unknown typed-data type X") or a missing field
    // ("Typed data is missing X.field"), badAddress, badNumber for type mismatches.
    Bytes digest() const;

    // The steps of digest().
    static Bytes hashStruct(const std::string& type, const TypedValues& values, const TypedTypes& types);
    static std::string encodeType(const std::string& type, const TypedTypes& types);
    static Bytes encodeField(const std::string& type, const TypedValue& value, const TypedTypes& types);
    // The standard domain fields present in `domain`, in the standard order.
    static std::vector<TypedField> domainFields(const TypedValues& domain);
};

}  // namespace ondrika
