#include "core/trading/redeem_error.h"

namespace ondrika {

std::string RedeemError::description(Kind kind, const std::string& text) {
    switch (kind) {
    case Kind::rpc:
        return "Polygon RPC: " + text;
    case Kind::relayer:
        return "Polymarket's relayer: " + text;
    case Kind::notAllowed:
        return "Refused: " + text;
    case Kind::dryRun:
        return "The dry run on Polygon failed, so nothing was sent. " + text;
    case Kind::mismatch:
    case Kind::refused:
        break;
    }
    return text;
}

}  // namespace ondrika
