// Followed wallets: their new trades, handed to copying, copied for practice, listed and notified.
#include <algorithm>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "app/state/app_state.h"
#include "app/state/off_thread.h"
#include "app/state/wallet_poll.h"
#include "core/whales/whale_tracker.h"

namespace ondrika {
namespace {

// Followed trades the recent list keeps.
constexpr std::size_t recentTradesKept = 12;

}  // namespace

QCoro::Task<> AppState::pollTrackedWallets() {
    // The wallet loop, the big-money screen and "Check wallets" all poll. Two polls at once would
    // both find the same trades before either remembers them and copy each twice (with real money
    // when copying is live), so a poll already running answers every caller.
    if (pollingWallets_) co_return;
    pollingWallets_ = true;

    const std::size_t count = wallets_.size();
    for (std::size_t position = 0; position < count; ++position) {
        // The user may unfollow a wallet while a poll waits: the list is read afresh at every
        // step, and a shorter list ends the walk.
        if (position >= wallets_.size()) break;
        const TrackedWallet wallet = wallets_[position];
        std::vector<PublicTrade> trades;
        try {
            auto read = offThread([tracker = WhaleTracker(polymarket_), wallet] { return tracker.newTrades(wallet); });
            trades = co_await read;
        } catch (const std::exception&) {
            continue;  // its trades are found again by the next poll
        }
        if (trades.empty()) continue;

        // Each trade is saved as handled before it is handed on, so that an exit in the middle of
        // the batch (a crash, a quit, a logout) never copies it again: at most once, even if a
        // copy is lost that way. A trade whose handling cannot be saved is not handed on.
        bool saved = true;
        for (const PublicTrade& trade : trades) {
            if (!copyRules_.wallets.contains(wallet.id())) continue;
            saved = rememberHandled(wallet, secondsSinceEpoch(trade.timestamp));
            if (!saved) break;
            auto handOff = handOffToCopy(trade, wallet.label);
            co_await handOff;
        }
        double newest = wallet.lastSeenTimestamp;
        for (const PublicTrade& trade : trades) newest = std::max(newest, secondsSinceEpoch(trade.timestamp));
        saved = saved && rememberHandled(wallet, newest);
        if (saved && wallet.paperCopyEnabled) copyForPractice(wallet, trades);
        addRecentTrades(wallet.label, trades);
        const WalletPoll::Notice notice = WalletPoll::notice(wallet.label, trades.back());
        notify(notice.title, notice.body);
    }
    pollingWallets_ = false;
}

QCoro::Task<> AppState::handOffToCopy(PublicTrade trade, std::string label) {
    // Named before it is awaited: g++ 12 can free an awaited temporary twice.
    auto copying = copy(std::move(trade), std::move(label));
    co_await copying;
}

void AppState::copyForPractice(const TrackedWallet& wallet, const std::vector<PublicTrade>& trades) {
    for (const PublicTrade& trade : trades) {
        if (!WalletPoll::opensPracticeCopy(trade)) continue;
        PaperLedger ledger = ledger_;
        try {
            ledger.buy(WalletPoll::practiceMarketID(trade), trade.marketTitle, trade.outcome, trade.tokenID,
                       trade.price, wallet.paperCopyStake, PaperPosition::Source::copyTrade,
                       WalletPoll::practiceNote(wallet.label), trade.timestamp);
        } catch (const PaperError&) {
            continue;  // too little practice cash, or a price the ledger refuses: skipped quietly
        }
        setLedger(std::move(ledger));
    }
}

void AppState::addRecentTrades(const std::string& label, const std::vector<PublicTrade>& trades) {
    std::vector<WalletTrade> recent;
    recent.reserve(trades.size() + recentWalletTrades_.size());
    for (const PublicTrade& trade : trades) recent.push_back({label, trade});
    recent.insert(recent.end(), recentWalletTrades_.begin(), recentWalletTrades_.end());
    std::stable_sort(recent.begin(), recent.end(),
                     [](const WalletTrade& a, const WalletTrade& b) { return a.trade.timestamp > b.trade.timestamp; });
    if (recent.size() > recentTradesKept) recent.resize(recentTradesKept);
    setRecentWalletTrades(std::move(recent));
}

bool AppState::rememberHandled(const TrackedWallet& wallet, double seconds) {
    // By address, not by position: the list may have changed while trades were handed on.
    std::vector<TrackedWallet> wallets = wallets_;
    const auto found = std::find_if(wallets.begin(), wallets.end(),
                                    [&](const TrackedWallet& followed) { return followed.id() == wallet.id(); });
    if (found == wallets.end() || found->lastSeenTimestamp >= seconds) return true;
    found->lastSeenTimestamp = seconds;
    return publishWallets(std::move(wallets));
}

}  // namespace ondrika
