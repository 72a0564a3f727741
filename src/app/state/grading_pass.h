#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/scoring/prediction_log.h"
#include "core/scoring/resolution.h"
#include "core/trading/paper_ledger.h"

// What one grading pass asks the venues and what it settles, apart from the state that runs it.
namespace ondrika::GradingPass {

// The keys of the pending predictions, then the token ids of the open practice positions: each
// text once, in that order, empty ones never.
std::vector<std::string> keys(const std::vector<LoggedPrediction>& log, const PaperLedger& ledger);

// One open practice position whose market has a winner.
struct Settlement {
    std::string positionID;
    bool won = false;
    friend bool operator==(const Settlement&, const Settlement&) = default;
};
// The open positions with a token id the winners answer, in ledger order.
std::vector<Settlement> settlements(const PaperLedger& ledger, const Winners& winners);

// The notification after `count` positions settled in one pass.
inline constexpr const char* settledTitle = "Paper bets settled";
std::string settledBody(std::size_t count);

}  // namespace ondrika::GradingPass
