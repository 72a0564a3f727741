// Keeping score: grading the logged predictions and settling practice bets once their markets
// settle, and the engine check that rewrites the calibration.
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QtCore/QMetaObject>

#include "app/state/app_state.h"
#include "app/state/changed_value.h"
#include "app/state/grading_pass.h"
#include "app/state/notifier.h"
#include "app/state/off_thread.h"
#include "core/engine/backtest_runner.h"
#include "core/scoring/grader.h"
#include "core/scoring/track_record.h"
#include "core/util/date_text.h"

namespace ondrika {
namespace {

// Resolved markets one engine check reads at most.
constexpr std::int64_t backtestBudget = 6000;

}  // namespace

QCoro::Task<> AppState::resolvePending() {
    // The track-record screen's button and the launch both start passes; a pass already running
    // answers both.
    if (grading_) co_return;
    setGrading(true);
    const std::vector<std::string> keys = GradingPass::keys(predictionLog_, ledger_);
    std::optional<Winners> winners;
    if (!keys.empty()) {
        try {
            auto lookup = offThread([polymarket = polymarket_, kalshi = kalshi_, keys] {
                return Grader::winners(keys, polymarket, kalshi);
            });
            winners = co_await lookup;
        } catch (const std::exception&) {
            // Both venues unreachable: nothing changes, and the next pass asks again.
        }
    }
    if (winners) applyGrading(*winners);
    setGrading(false);
}

void AppState::applyGrading(const Winners& winners) {
    // The log and the ledger as they are now, not as they were before the lookup: rows logged and
    // positions closed meanwhile stay as the user left them.
    // A pass that grades nothing (as most at start do) leaves the log, and its file, as they are.
    std::vector<LoggedPrediction> log = predictionLog_;
    if (PredictionLog::applyWinners(log, winners, clock_->now()) > 0) setPredictionLog(std::move(log));

    EngineParams params = engineParams_;
    const std::vector<SignalPromotion> promotions = promoteProvenSignals(params, TrackRecord::compute(predictionLog_));
    if (!promotions.empty()) setEngineParams(std::move(params));
    for (const SignalPromotion& promotion : promotions) notify(promotion.title, promotion.body);

    std::size_t settled = 0;
    for (const GradingPass::Settlement& settlement : GradingPass::settlements(ledger_, winners)) {
        PaperLedger ledger = ledger_;
        try {
            ledger.settle(settlement.positionID, settlement.won, clock_->now());
        } catch (const PaperError&) {
            continue;
        }
        setLedger(std::move(ledger));
        ++settled;
    }
    if (settled > 0) notify(GradingPass::settledTitle, GradingPass::settledBody(settled));
}

void AppState::notify(const std::string& title, const std::string& body) {
    Notifier::post(title, body);
    Q_EMIT notificationPosted(QString::fromStdString(title), QString::fromStdString(body));
}

void AppState::setGrading(bool grading) {
    if (changeValue(grading_, grading)) Q_EMIT gradingChanged();
}

QCoro::Task<> AppState::runBacktest() {
    setBacktestProgress(std::pair<std::string, double>{"Starting", 0.0});

    // The runner reports from its workers; each report is queued to this thread, and one that
    // lands after the run has ended is dropped, so the screen never shows a finished check running.
    const auto running = std::make_shared<bool>(true);  // read and written on this thread only
    const BacktestRunner::Progress progress = [this, running](const std::string& text, double fraction) {
        QMetaObject::invokeMethod(
            this,
            [this, running, text, fraction] {
                if (*running) setBacktestProgress(std::pair<std::string, double>{text, fraction});
            },
            Qt::QueuedConnection);
    };
    const BacktestRunner runner{polymarket_, backtestBudget, clock_};

    std::optional<BacktestRun> run;
    std::string failure;
    try {
        auto check = offThread([runner, progress] { return runner.run(progress); });
        run = co_await check;
    } catch (const std::exception& error) {
        failure = error.what();
    }
    *running = false;

    if (!run) {
        setLastError("Track-record check failed: " + failure);
        setBacktestProgress(std::nullopt);
        co_return;
    }
    if (run->inconclusive) {
        // A run that could not judge is no result: the last conclusive one stays on screen with
        // its date, the calibration in force stays, and the sentence says why.
        setLastError(*run->inconclusive);
    } else {
        setBacktest(run->result);
        const std::string ranAt = DateText::abbreviatedDate(run->result.ranAt, locale_.name().toStdString());
        setEngineParams(Backtest::withCalibration(engineParams_, *run, ranAt));
    }
    setBacktestProgress(std::nullopt);
}

}  // namespace ondrika
