/*
 * Turns a known contract address into a short display name by searching a fixed table. The call
 * summaries in contract_call.cpp use it, and an address without an entry is shown as it came.
 */
#include "core/collect/polygon_contracts.h"

#include <utility>

#include "core/trading/abi.h"

namespace ondrika::PolygonContracts {

std::string name(std::string_view address) {
    static const std::pair<const char*, const char*> named[] = {
        {pUSD, "pUSD"},
        {conditionalTokens, "Conditional Tokens"},
        {ctfAdapter, "CtfCollateralAdapter"},
        {negRiskCtfAdapter, "NegRiskCtfCollateralAdapter"},
        {router, "Router"},
        {positionManager, "PositionManager"},
    };
    for (const auto& [known, display] : named) {
        if (ABI::sameAddress(address, known)) return display;
    }
    return std::string(address);
}

}  // namespace ondrika::PolygonContracts
