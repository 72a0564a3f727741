#pragma once

#include <string>
#include <vector>

#include "core/models/trades.h"

// The rules of one followed wallet's new trades, apart from the state that polls them.
namespace ondrika::WalletPoll {

// Whether the wallet loop polls: whenever at least one wallet is followed, copy trading on or off.
// The big-money screen promises a notification when a followed wallet trades, and practice copies
// wait on polls too; copy trading itself skips every trade while it is off.
bool loopPolls(const std::vector<TrackedWallet>& wallets);

// A buy strictly between 1 and 99 cents: only those are copied for practice (a sell has nothing
// to copy, and a price at the edge is a result already known).
bool opensPracticeCopy(const PublicTrade& trade);

// The practice position's market id and note for a trade of the wallet labelled `label`.
std::string practiceMarketID(const PublicTrade& trade);
std::string practiceNote(const std::string& label);

// The one notification of a poll that found trades of a wallet, about the newest of them: the
// amount is shares × price, cut to whole dollars.
struct Notice {
    std::string title;
    std::string body;
    friend bool operator==(const Notice&, const Notice&) = default;
};
Notice notice(const std::string& label, const PublicTrade& newest);

}  // namespace ondrika::WalletPoll
