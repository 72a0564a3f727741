// Practice buys and copy trading: the practice bet of an analysis report, and copying one trade of
// a followed wallet, in practice (a dry run) or for real.
//
// Every task is named before it is awaited: g++ 12 destroys a temporary that lives across a
// co_await (a task, or the closure handed to offThread) a second time.
#include <cmath>
#include <cstdio>

#include <QtCore/QPointer>

#include <fmt/printf.h>
#include <qcoro/qcorosignal.h>

#include "app/state/app_state.h"
#include "app/state/fmt.h"
#include "app/state/off_thread.h"
#include "app/state/real_trading.h"
#include "core/ai/ai_display.h"
#include "core/analysis/bet_call.h"
#include "core/engine/edge_engine.h"
#include "core/trading/buy_ticket.h"
#include "core/trading/copy_trader.h"
#include "core/trading/eth_wallet.h"
#include "core/trading/ticket_rounding.h"
#include "core/trading/trading_account.h"

namespace ondrika {
namespace {

// The taker fee rate of the first listed market trading this token: a missing rate counts as the
// highest the venue charges, a negative one as none; a token no market holds counts as the highest.
double feeRate(const std::vector<Market>& markets, const std::string& tokenID) {
    constexpr double highest = 0.1;
    for (const Market& market : markets) {
        for (const Outcome& outcome : market.outcomes) {
            if (outcome.tokenID && *outcome.tokenID == tokenID) {
                if (!market.takerFeeRate) return highest;
                return std::max(0.0, *market.takerFeeRate);
            }
        }
    }
    return highest;
}

std::string boughtText(const PublicTrade& trade, double usd, double maxPrice) {
    char cap[32];
    std::snprintf(cap, sizeof cap, "%.0f\u00a2", maxPrice * 100);
    return "Bought " + trade.outcome + " for $" + Fmt::number(usd, 2) + " (max " + cap + ") \u00b7 " + trade.marketTitle;
}

// What an accepted live copy became, read from the exchange's reply as the buy panel reads it:
// the log's words, whether it went through, the dollars it counts against the cap and its
// notification.
struct CopyAnswer {
    std::string result;
    bool ok = true;
    double usd = 0;
    std::string title;
    std::string body;
};

CopyAnswer answered(const OrderResult& reply, const PublicTrade& trade, const std::string& label, double usd,
                    double amount, double maxPrice) {
    const std::string status = reply.status.empty() ? "placed" : reply.status;
    const std::string copied = "Copied " + label;
    const std::string limit = fmt::sprintf("%.0f\u00a2", maxPrice * 100);
    const std::string market = " \u00b7 " + trade.marketTitle;
    BuyTicket::Outcome outcome = BuyTicket::outcome(reply, amount / maxPrice);
    // A fill at a better price than the limit buys more shares than asked for: how much of the
    // amount was spent tells a whole fill from a part.
    double filled = 1;
    if ((outcome.kind == BuyTicket::Outcome::Kind::filled || outcome.kind == BuyTicket::Outcome::Kind::partial) &&
        outcome.dollars > 0) {
        filled = std::min(1.0, outcome.dollars / amount);
        outcome.kind = filled >= 0.99 ? BuyTicket::Outcome::Kind::filled : BuyTicket::Outcome::Kind::partial;
    }
    switch (outcome.kind) {
    case BuyTicket::Outcome::Kind::filled: return {status, true, usd, copied, boughtText(trade, usd, maxPrice)};
    case BuyTicket::Outcome::Kind::partial: {
        // The part that filled, with its share of the fee, rounded up to the cent.
        const double spent = TicketRounding::ceilTo(usd * filled, 100);
        const std::string part = "$" + Fmt::number(spent, 2) + " of $" + Fmt::number(usd, 2);
        return {"partly filled \u00b7 " + part, true, spent, copied,
                "Partly filled: bought " + trade.outcome + " for " + part + " (max " + limit + ")" + market};
    }
    case BuyTicket::Outcome::Kind::notFilled:
        return {"not filled \u00b7 No one was selling at " + limit +
                    " or better, so nothing was bought and nothing was charged.",
                false, usd, "Copy not filled",
                "No one was selling " + trade.outcome + " at " + limit + " or better, so nothing was bought" + market};
    case BuyTicket::Outcome::Kind::pending:
    case BuyTicket::Outcome::Kind::unknown: break;
    }
    // Accepted, with no word of how much traded: it may fill in full, so it counts in full.
    return {status, true, usd, copied,
            "Placed " + trade.outcome + " for $" + Fmt::number(usd, 2) + " (max " + limit +
                "); it shows in Portfolio once it fills" + market};
}

constexpr const char* tooSmall = "Too small to copy once the fee is counted";
constexpr const char* notJournalled = "Couldn't save the copy-trading log, so the order was not sent.";

// Holds the one live copy that may run; the next waiting copy goes when it is released.
class LiveTurn {
public:
    LiveTurn(QPointer<AppState> state, bool& running) : state_(std::move(state)), running_(running) {}
    ~LiveTurn() {
        if (!state_) return;
        running_ = false;
        Q_EMIT state_->liveCopyEnded();
    }
    LiveTurn(const LiveTurn&) = delete;
    LiveTurn& operator=(const LiveTurn&) = delete;

private:
    QPointer<AppState> state_;
    bool& running_;
};

}  // namespace

void AppState::paperBuy(const AnalysisReport& report, std::optional<double> stake) {
    std::int64_t index = 0;
    double price = 0;
    if (report.pick) {
        index = report.pick->outcomeIndex;
        price = report.pick->price;
    } else if (const auto call = BetCall::of(report, clock())) {
        index = call->side;
        price = call->entry;
    } else {
        return;
    }
    const auto& outcomes = report.market.outcomes;
    if (index < 0 || index >= static_cast<std::int64_t>(outcomes.size())) return;
    const Outcome& outcome = outcomes[static_cast<std::size_t>(index)];

    double dollars = stake ? *stake : report.suggestedStake.value_or(10.0);
    if (std::isnan(dollars) || dollars < 1) dollars = 1;
    std::string note = "Engine " + report.engineVersion;
    if (report.aiEngine) note += " + " + AIDisplay::friendly(std::string_view(*report.aiEngine));

    PaperLedger changed = ledger();
    std::exception_ptr refused;
    try {
        changed.buy(report.market.id(), report.market.question, outcome.name, outcome.tokenID, price, dollars,
                    PaperPosition::Source::aiPick, note, clock().now());
    } catch (const PaperError&) {
        refused = std::current_exception();
    }
    setLedger(std::move(changed));
    if (refused) std::rethrow_exception(refused);
}

QCoro::Task<> AppState::copy(PublicTrade trade, std::string label) {
    const bool live = copyRules().liveOrders && tradingConnected();
    const TimePoint now = clock().now();
    const CopyDecision decision =
        CopyTrader::decide(trade, copyRules(), CopyTrader::spentToday(copyLog(), live, now), now);
    if (decision.kind == CopyDecision::Kind::skip) co_return;

    CopyLogEntry entry = CopyLogEntry::make(now, label, trade.marketTitle, trade.outcome, trade.price, decision.usd,
                                            decision.maxPrice, live, "practice", true);
    QPointer<AppState> self(this);
    if (live) {
        auto copying = copyLive(trade, label, std::move(entry));
        CopyLogEntry done = co_await copying;
        if (self) logCopy(std::move(done));
        co_return;
    }

    std::optional<PolymarketTrader> trader;
    std::optional<std::string> failure;
    try {
        if (tradingConnected()) {
            trader = tradingAccount();
        } else {
            EthWallet wallet = EthWallet::random();
            trader.emplace(TradingAccount(wallet, std::nullopt, SignatureType::eoa), std::nullopt, http(), endpoints(),
                           clock());
        }
        auto trying = offThread([trader = *trader, token = trade.tokenID, decision] {
            return trader.marketBuy(token, decision.usd, decision.maxPrice, true);
        });
        const OrderResult result = co_await trying;
        entry.result = "practice \u00b7 " + result.status;
    } catch (const std::exception& error) {
        failure = error.what();
    }
    if (!self) co_return;
    if (failure) {
        entry.result = "practice \u00b7 " + *failure;
        entry.ok = false;
    }
    logCopy(std::move(entry));
}

QCoro::Task<CopyLogEntry> AppState::copyLive(const PublicTrade& trade, const std::string& label, CopyLogEntry entry) {
    QPointer<AppState> self(this);
    // One live copy at a time: a copy that a later poll starts waits until the earlier one has its
    // answer, so the daily cap it reads counts that one.
    while (liveCopyRunning_) {
        co_await qCoro(this, &AppState::liveCopyEnded);
        if (!self) co_return entry;
    }
    liveCopyRunning_ = true;
    LiveTurn turn(self, liveCopyRunning_);

    auto notSent = [&entry](const std::string& reason) {
        entry.result = "not sent \u00b7 " + reason;
        entry.ok = false;
        return entry;
    };

    auto locating = checkGeo(false);
    co_await locating;
    if (!self) co_return entry;
    if (const auto gate = realGate()) co_return notSent(*gate);
    if (orderUncertain()) co_return notSent(RealTrading::uncertainSentence(endpoints()));
    if (const auto over = RealTrading::overLimit(entry.usd, settings().maxTradeUSD)) co_return notSent(*over);

    const double rate = feeRate(markets(), trade.tokenID);
    const double cents = std::floor(entry.usd / (1 + rate * (1 - entry.maxPrice)) * 100);
    const double amount = cents / 100;
    if (amount < 1) co_return notSent(tooSmall);

    std::optional<PolymarketTrader> trader;
    try {
        trader = tradingAccount();
    } catch (const std::exception& error) {
        entry.result = error.what();
        entry.ok = false;
    }
    if (!trader) {
        notify("Copy failed", entry.result);
        co_return entry;
    }

    std::optional<double> cash;
    try {
        auto reading = offThread([trader = *trader] { return trader.collateralBalance(); });
        cash = co_await reading;
    } catch (const std::exception&) {
        // Without the cash the copy still goes; the exchange has the last word.
    }
    if (!self) co_return entry;
    if (cash) {
        setTradingBalance(*cash);
        if (const auto shortfall = RealTrading::shortOfCash(entry.usd, *cash)) co_return notSent(*shortfall);
    }

    // Journalled before it goes: an order whose answer never comes back (a lost connection, an
    // exit) counts against the cap, and a restart holds back further orders meanwhile.
    entry.result = "sending";
    entry.ok = true;
    entry.unanswered = CopyLogEntry::Unanswered::sending;
    entry.holdUntil = clock().now() + std::chrono::duration_cast<TimePoint::duration>(
                                          Seconds(RealTrading::uncertainWindowSeconds));
    if (!logCopy(entry)) {
        entry.unanswered = CopyLogEntry::Unanswered::no;
        entry.holdUntil.reset();
        co_return notSent(notJournalled);
    }

    std::exception_ptr failure;
    std::optional<OrderResult> result;
    try {
        auto sending = offThread([trader = *trader, token = trade.tokenID, amount, maxPrice = entry.maxPrice] {
            return trader.marketBuy(token, amount, maxPrice, false);
        });
        result = co_await sending;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return entry;
    entry.unanswered = CopyLogEntry::Unanswered::no;
    entry.holdUntil.reset();
    if (failure) {
        if (RealTrading::answerLost(failure)) {
            // It may have filled: it counts as spent, and further orders wait, also after a restart.
            const std::string sentence = uncertainOrder();
            entry.result = "uncertain \u00b7 " + sentence;
            entry.ok = true;
            entry.unanswered = CopyLogEntry::Unanswered::lost;
            entry.holdUntil = orderUncertainUntil();
            notify("Copy may have been placed", sentence);
            co_return entry;
        }
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& error) {
            entry.result = error.what();
        } catch (...) {
            entry.result = "The order failed.";
        }
        entry.ok = false;
        notify("Copy failed", entry.result);
        co_return entry;
    }

    const CopyAnswer answer = answered(*result, trade, label, entry.usd, amount, entry.maxPrice);
    entry.result = answer.result;
    entry.ok = answer.ok;
    entry.usd = answer.usd;
    notify(answer.title, answer.body);
    logCopy(entry);  // the answer is kept at once, not after the refresh an exit could cut short
    auto refreshing = refreshTradingBalance();
    co_await refreshing;
    co_return entry;
}

bool AppState::logCopy(CopyLogEntry entry) {
    std::vector<CopyLogEntry> log = copyLog();
    CopyLog::put(log, std::move(entry));
    return publishCopyLog(std::move(log));
}

void AppState::resumeUnansweredCopies() {
    std::optional<TimePoint> hold;
    for (CopyLogEntry& entry : copyLog_) {
        if (entry.unanswered == CopyLogEntry::Unanswered::sending) {
            entry.unanswered = CopyLogEntry::Unanswered::lost;
            entry.result = "uncertain \u00b7 " + RealTrading::uncertainSentence(endpoints());
        }
        if (entry.holdUntil && (!hold || *hold < *entry.holdUntil)) hold = entry.holdUntil;
    }
    if (hold && clock().now() < *hold) orderUncertainUntil_ = hold;
}

}  // namespace ondrika
