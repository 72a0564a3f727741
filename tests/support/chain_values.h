#pragma once

#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/trading/eth_encoding.h"
#include "core/trading/redeem_error.h"
#include "core/trading/trading_error.h"
#include "core/util/json.h"

// Values the trading and collecting tests write in their tables, and readable failures of the
// errors they compare.
namespace ondrika {

inline void PrintTo(const TradingError& error, std::ostream* out) { *out << "TradingError(" << error.what() << ")"; }
inline void PrintTo(const RedeemError& error, std::ostream* out) { *out << "RedeemError(" << error.what() << ")"; }

}  // namespace ondrika

namespace ondrika::testing {

// Bytes of hex text in a test table; a bad table entry fails the test loudly.
inline Bytes hexBytes(const std::string& text) {
    const auto bytes = Hex::decode(text);
    if (!bytes) throw std::invalid_argument("not hex in a test table: " + text);
    return *bytes;
}

inline std::string hexText(const Bytes& bytes) { return Hex::encode(bytes); }

// JSON text as a value to compare with, read through the JSON kit.
inline Json jsonOf(std::string_view text) { return json::parse(text).root().toJson(); }

}  // namespace ondrika::testing
