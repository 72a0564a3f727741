#include "app/state/wallet_poll.h"

#include <cmath>

#include <fmt/format.h>

namespace ondrika::WalletPoll {

bool loopPolls(const std::vector<TrackedWallet>& wallets) { return !wallets.empty(); }

bool opensPracticeCopy(const PublicTrade& trade) {
    return trade.side == TradeSide::buy && trade.price > 0.01 && trade.price < 0.99;
}

std::string practiceMarketID(const PublicTrade& trade) { return "polymarket:" + trade.conditionID; }

std::string practiceNote(const std::string& label) { return "Copied " + label; }

Notice notice(const std::string& label, const PublicTrade& newest) {
    const double dollars = std::trunc(newest.size * newest.price);
    // A venue's odd number must not print as "nan" or a 300-digit figure.
    const double shown = std::isfinite(dollars) && std::abs(dollars) < 1e15 ? dollars : 0.0;
    return {label + " traded", fmt::format("{} {} · {} · ${:.0f}", newest.side == TradeSide::buy ? "BUY" : "SELL",
                                           newest.outcome, newest.marketTitle, shown)};
}

}  // namespace ondrika::WalletPoll
