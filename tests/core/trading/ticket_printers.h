#pragma once

#include <ostream>

#include <fmt/format.h>

#include "core/trading/buy_ticket.h"
#include "core/trading/copy_trader.h"
#include "core/trading/geoblock.h"
#include "core/trading/order_outcome.h"
#include "core/trading/paper_ledger.h"
#include "core/trading/sell_ticket.h"

// Readable failures for the records of practice trading, tickets and copying.
namespace ondrika {

inline void PrintTo(const BuyQuote& q, std::ostream* out) {
    *out << fmt::format(
        "BuyQuote{{ask {}, limit {}, tick {}, feeRate {}, feePerShare {}, costPerShare {}, shares {}, spend {}, "
        "fee {}, total {}, minShares {}, worstTotal {}, capped {}}}",
        q.ask, q.limit, q.tick, q.feeRate, q.feePerShare, q.costPerShare, q.shares, q.spend, q.fee, q.total,
        q.minShares, q.worstTotal, q.capped);
}

inline void PrintTo(const SellQuote& q, std::ostream* out) {
    *out << fmt::format(
        "SellQuote{{bid {}, floor {}, tick {}, feeRate {}, feePerShare {}, shares {}, gross {}, fee {}, "
        "proceeds {}, worstProceeds {}}}",
        q.bid, q.floor, q.tick, q.feeRate, q.feePerShare, q.shares, q.gross, q.fee, q.proceeds, q.worstProceeds);
}

inline void PrintTo(const BuyProblem& problem, std::ostream* out) {
    *out << "BuyProblem(" << problem.message() << ")";
}
inline void PrintTo(const SellProblem& problem, std::ostream* out) {
    *out << "SellProblem(" << problem.message() << ")";
}

inline void PrintTo(const OrderOutcome& outcome, std::ostream* out) {
    const char* kinds[] = {"filled", "partial", "pending", "notFilled", "unknown"};
    *out << fmt::format("{}(shares {}, dollars {}, wanted {})", kinds[static_cast<int>(outcome.kind)],
                        outcome.shares, outcome.dollars, outcome.wanted);
}

inline void PrintTo(const CopyDecision& decision, std::ostream* out) {
    if (decision.kind == CopyDecision::Kind::place) *out << fmt::format("place({}, {})", decision.usd, decision.maxPrice);
    else *out << "skip(" << decision.reason << ")";
}

inline void PrintTo(const PaperError& error, std::ostream* out) { *out << "PaperError(" << error.what() << ")"; }

namespace BuyTicket {
inline void PrintTo(const PlainError& error, std::ostream* out) {
    *out << "PlainError(" << error.message << (error.needsApproval ? ", needs approval)" : ")");
}
}  // namespace BuyTicket

namespace Geoblock {
inline void PrintTo(const Status& status, std::ostream* out) {
    const char* kinds[] = {"allowed", "blocked", "unknown"};
    *out << kinds[static_cast<int>(status.kind)] << "(" << status.country << ")";
}
}  // namespace Geoblock

}  // namespace ondrika
