#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/util/encoding.h"

namespace ondrika {

// One argument of a contract call, in the Solidity ABI's terms. `bytes` and arrays are dynamic,
// as is a tuple holding anything dynamic; the rest are static. There is no signed integer, no
// string and no fixed-length array.
struct ABIValue {
    enum class Kind {
        address,     // `text`: "0x" and 40 hex digits
        uint,        // `bytes`: one 32-byte big-endian word (uint256)
        boolean,     // `flag`
        fixedBytes,  // `bytes`: 1 to 32 bytes (bytes1 ... bytes32)
        bytes,       // `bytes`: any length (bytes)
        array,       // `items`: a dynamic array T[]
        tuple,       // `items`: a struct
    };
    Kind kind = Kind::uint;
    std::string text;
    Bytes bytes;
    bool flag = false;
    std::vector<ABIValue> items;

    static ABIValue address(std::string text);
    static ABIValue uint(Bytes word);
    static ABIValue number(std::uint64_t value);  // uint of UInt256Bytes::from(value)
    static ABIValue boolean(bool value);
    static ABIValue fixedBytes(Bytes value);
    static ABIValue dynamicBytes(Bytes value);
    static ABIValue array(std::vector<ABIValue> items);
    static ABIValue tuple(std::vector<ABIValue> items);

    bool isDynamic() const;
    friend bool operator==(const ABIValue&, const ABIValue&) = default;
};

namespace ABI {

// The first 4 bytes of the Keccak-256 of the signature text, e.g. "balanceOf(address)".
Bytes selector(std::string_view signature);
// The head-and-tail encoding of the values. Throws TradingError: badAddress (the text), badNumber
// "uint256" for a uint that is not one word, "bytesN" for fixed bytes outside 1 to 32.
Bytes encode(const std::vector<ABIValue>& values);
// Selector followed by the encoded arguments.
Bytes call(std::string_view signature, const std::vector<ABIValue>& arguments);

// Strict: "0x" or "0X", exactly 42 characters, 20 bytes of hex in either case (no checksum check,
// no spaces). Throws TradingError::badAddress carrying the text unchanged.
Bytes address(std::string_view text);
bool isAddress(std::string_view text);
// Both are strict addresses with the same 20 bytes.
bool sameAddress(std::string_view a, std::string_view b);

// Reply readers: nothing rather than an error for short, malformed or oversized data.
std::optional<Bytes> word(const Bytes& data, long long index);
std::optional<std::uint64_t> uint64(const Bytes& word);  // 32 bytes whose first 24 are zero
std::optional<bool> decodeBool(const Bytes& data);        // the first word, 0 or 1
std::optional<std::uint64_t> decodeUInt64(const Bytes& data);
// A uint256[] reply: offset, count (at most maxArrayCount), then the elements, each within 64 bits.
std::optional<std::vector<std::uint64_t>> decodeUIntArray(const Bytes& data);
inline constexpr std::uint64_t maxArrayCount = 1000;

}  // namespace ABI

}  // namespace ondrika
