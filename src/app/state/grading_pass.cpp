/*
 * Gathers the keys to look up for one grading pass, then matches the winners found against the
 * same ledger's open positions.
 */
#include "app/state/grading_pass.h"

#include <set>

#include "app/state/fmt.h"

namespace ondrika::GradingPass {

std::vector<std::string> keys(const std::vector<LoggedPrediction>& log, const PaperLedger& ledger) {
    std::vector<std::string> keys = PredictionLog::pendingKeys(log);
    // Starting from the pending keys keeps a token that a prediction already asks about from being
    // added again for a position.
    std::set<std::string> seen(keys.begin(), keys.end());
    for (const PaperPosition& position : ledger.positions) {
        if (position.status != PaperPosition::Status::open || !position.tokenID || position.tokenID->empty()) continue;
        if (seen.insert(*position.tokenID).second) keys.push_back(*position.tokenID);
    }
    return keys;
}

std::vector<Settlement> settlements(const PaperLedger& ledger, const Winners& winners) {
    std::vector<Settlement> result;
    for (const PaperPosition& position : ledger.positions) {
        if (position.status != PaperPosition::Status::open || !position.tokenID) continue;
        // Positions sharing a token each get their own settlement, though keys() lists it once; a
        // token without a winner is left for a later pass.
        const auto found = winners.find(*position.tokenID);
        if (found != winners.end()) result.push_back({position.id, found->second});
    }
    return result;
}

std::string settledBody(std::size_t count) {
    return Fmt::counted(static_cast<long long>(count), "position", "positions") + " resolved. See Paper Trading.";
}

}  // namespace ondrika::GradingPass
