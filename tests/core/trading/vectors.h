#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/trading/eth_encoding.h"
#include "core/util/json.h"

namespace ondrika::testing {

// Bytes of hex text in a test table; a bad table entry fails the test loudly.
inline Bytes hexBytes(const std::string& text) {
    const auto bytes = Hex::decode(text);
    if (!bytes) throw std::invalid_argument("not hex in a test table: " + text);
    return *bytes;
}

inline std::string hexText(const Bytes& bytes) { return Hex::encode(bytes); }

}  // namespace ondrika::testing
