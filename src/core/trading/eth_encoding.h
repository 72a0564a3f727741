#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/util/encoding.h"

namespace ondrika {

// Hexadecimal text as Ethereum writes it.
namespace Hex {
// Either case, "0x" or "0X" optional, an odd count read with a leading zero ("0xabc" is 0a bc);
// "" and "0x" give no bytes; nullopt for anything that is not hex.
inline std::optional<Bytes> decode(std::string_view text) { return fromHex(text, OddHexLength::leadingZero); }
// Two lower-case digits a byte, with "0x" in front when asked (every caller asks).
inline std::string encode(const Bytes& bytes, bool prefix = true) { return prefix ? "0x" + toHex(bytes) : toHex(bytes); }
}  // namespace Hex

// 256-bit unsigned numbers as one 32-byte word, most significant byte first.
namespace UInt256Bytes {
Bytes from(std::uint64_t value);
// Decimal digits only (no sign, space, point or exponent); "" is zero; nullopt when the number
// does not fit in 256 bits.
std::optional<Bytes> fromDecimal(std::string_view text);
}  // namespace UInt256Bytes

// A value of one kind with the member that kind uses filled in: how the encoders' value records
// (ABI, typed data, RLP) are made.
template <class Value, class Member>
Value valueOfKind(typename Value::Kind kind, Member Value::*slot, Member content) {
    Value value;
    value.kind = kind;
    value.*slot = std::move(content);
    return value;
}

}  // namespace ondrika
