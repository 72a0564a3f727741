#include "core/trading/trading_error.h"

namespace ondrika {

std::string TradingError::description(Kind kind, const std::string& payload) {
    switch (kind) {
    case Kind::badAddress:
        return "Invalid address: " + payload;
    case Kind::badNumber:
        return "Invalid number: " + payload;
    case Kind::exchange:
        return "Polymarket said: " + payload;
    case Kind::badKey:
        return "That private key isn't a valid 64-character hex key.";
    case Kind::notConfigured:
    case Kind::blocked:
        break;
    }
    return payload;
}

}  // namespace ondrika
