#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/util/encoding.h"

// JSON-RPC quantities ("0x" and hex digits) and the minimal big-endian integers of RLP.
namespace ondrika::Quantity {

// A lower-case "0x" (never "0X"), then hex digits of either case that fit 64 bits; "0x" is 0.
std::optional<std::uint64_t> parse(std::string_view text);
// The same prefix rule, accumulated in double precision (approximate beyond 64 bits).
std::optional<double> asDouble(std::string_view text);
// "0x" and lower-case digits without leading zeros; zero is "0x0".
std::string hex(std::uint64_t value);
// Big-endian without leading zero bytes; zero (or no bytes, or all zeros) is empty.
Bytes minimal(std::uint64_t value);
Bytes minimal(const Bytes& bytes);
// Millionths of the 6-decimal collateral token as dollars.
double dollars(std::uint64_t millionths);

}  // namespace ondrika::Quantity
