// Sending a collection of winnings for the collect panel: the state owns the run, so it ends and
// refreshes the account even when the panel that started it has gone, and then tells its outcome
// by a notification.
//
// Every task is named before it is awaited: g++ 12 destroys a temporary that lives across a
// co_await (a task, or the closure handed to offThread) a second time.
#include <algorithm>
#include <exception>
#include <memory>

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>
#include <QtCore/QPointer>

#include "app/state/app_state.h"
#include "app/state/collect_wording.h"
#include "app/state/off_thread.h"
#include "core/collect/redeem_positions.h"
#include "core/collect/redeem_wording.h"

namespace ondrika {

void AppState::startCollection(RedeemPlan plan, CollectReports reports) {
    std::erase_if(collections_, [](const QCoro::Task<>& ended) { return ended.isReady(); });
    collections_.push_back(runCollection(std::move(plan), std::move(reports)));
}

QCoro::Task<> AppState::settleCollections() {
    while (!collections_.empty()) {
        std::vector<QCoro::Task<>> running = std::move(collections_);
        collections_.clear();
        for (auto& collection : running) co_await collection;
    }
}

bool AppState::collectSending() const {
    return collecting() && std::find(sendingFrom_.begin(), sendingFrom_.end(), *collecting()) != sendingFrom_.end();
}

QCoro::Task<> AppState::runCollection(RedeemPlan plan, CollectReports reports) {
    QPointer<AppState> self(this);
    // The panel that starts it is the one open now; it stays open until told how this ended.
    const std::vector<std::string> from = collecting().value_or(std::vector<std::string>{});
    sendingFrom_.push_back(from);
    const auto ended = [this, &from] {
        if (const auto found = std::find(sendingFrom_.begin(), sendingFrom_.end(), from); found != sendingFrom_.end()) {
            sendingFrom_.erase(found);
        }
    };
    std::optional<RedeemResult> result;
    std::string failure;
    try {
        const Redeemer collector = makeRedeemer();
        // The collector reports from its worker thread: each stage is posted to the GUI thread as
        // a queued call of its own, so they are applied in the order they were reported, and all
        // before the run resumes here.
        auto toldStage = reports.stage;
        Redeemer::Progress progress = [self, toldStage](const RedeemStage& stage) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, toldStage, stage] {
                    if (self && toldStage) toldStage(stage);
                },
                Qt::QueuedConnection);
        };
        auto sending = offThread([collector, plan, progress] { return collector.execute(plan, progress); });
        result = co_await sending;
    } catch (const std::exception& error) {
        failure = Redeem::plain(error);
    }
    if (!self) co_return;
    if (!result) {
        ended();
        if (!reports.panel) {
            notify("Collecting your winnings didn't finish", failure);
        } else if (reports.failed) {
            reports.failed(failure);
        }
        auto rereading = refreshWinnings();
        co_await rereading;
        co_return;
    }
    if (reports.panel && reports.sent) reports.sent(*result);

    // The exchange keeps its own view of the cash: tell it the collected money is there.
    std::optional<PolymarketTrader> trader;
    try {
        trader = tradingAccount();
    } catch (const std::exception&) {
    }
    if (trader) {
        try {
            auto telling = offThread([trader = *trader] { trader.updateBalanceAllowance(); });
            co_await telling;
        } catch (const std::exception&) {
            // The collection stands; the exchange catches up on its own later.
        }
        if (!self) co_return;
    }
    auto cash = refreshTradingBalance();
    co_await cash;
    if (!self) co_return;
    auto positions = refreshMyPositions(false);
    co_await positions;
    if (!self) co_return;
    auto winnings = refreshWinnings();
    co_await winnings;
    if (!self) co_return;
    ended();
    if (!reports.panel) {
        notify("Collected " + Redeem::money(result->collected), CollectWording::balanceText(tradingBalance(), result));
    } else if (reports.done) {
        reports.done();
    }
}

}  // namespace ondrika
