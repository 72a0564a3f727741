#pragma once

#include <string>
#include <vector>

#include "core/models/market.h"
#include "core/scoring/resolution.h"
#include "core/util/cancel.h"

namespace ondrika {

class PolymarketClient;
class KalshiClient;

// Which logged predictions can be graded, and which of their outcomes won.
namespace Grader {

// Two outcomes, and either a Kalshi market with a ticker or a Polymarket market whose first
// outcome has a token id. Other venues are never gradable.
bool isGradable(const Market& market);

// Asks Polymarket (token ids) and Kalshi ("kalshi:" keys) side by side and merges their answers;
// empty keys are dropped. A venue whose read fails counts as having answered nothing. When every
// venue that had keys failed, this throws TransportError (cannotConnectToHost); with only empty
// keys it returns an empty map without a request. Cancelling stops both reads.
Winners winners(const std::vector<std::string>& keys, const PolymarketClient& polymarket, const KalshiClient& kalshi,
                const CancelToken& cancel = {});
// The same reads and failures, with the keys of markets that closed without a winner.
Grades grades(const std::vector<std::string>& keys, const PolymarketClient& polymarket, const KalshiClient& kalshi,
              const CancelToken& cancel = {});

}  // namespace Grader
}  // namespace ondrika
