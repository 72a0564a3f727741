#pragma once

#include <gtest/gtest.h>

#include <ostream>

#include "core/trading/trading_account.h"
#include "support/chain_values.h"

namespace ondrika {

// Readable failures: credentials print their key alone.
inline void PrintTo(const ClobCredentials& credentials, std::ostream* out) {
    *out << "ClobCredentials{apiKey: " << credentials.apiKey << ", secret and passphrase hidden}";
}

}  // namespace ondrika
