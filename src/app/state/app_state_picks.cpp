// The day's picks: the picks engine over the loaded markets with its progress on screen, and the
// home screen's one tap that reuses picks younger than half a day.
#include <algorithm>
#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QMetaObject>
#include <QtCore/QPointer>

#include "app/state/app_state.h"
#include "app/state/off_thread.h"
#include "core/discovery/daily_picks_engine.h"
#include "core/discovery/market_pick_analyzer.h"

namespace ondrika {
namespace {

constexpr Seconds picksStale{43200};

}  // namespace

std::int64_t AppState::picksBudget(AIProviderChoice provider) { return provider == AIProviderChoice::claude ? 20 : 10; }

void AppState::findMeABet() {
    setRoute(Route::picks());
    if (!picks_.empty()) {
        const auto oldest = std::min_element(
            picks_.begin(), picks_.end(),
            [](const AnalysisReport& a, const AnalysisReport& b) { return a.createdAt < b.createdAt; });
        if (clock_->now() - oldest->createdAt < picksStale) return;
    }
    if (picksProgress_) return;
    // Runs by itself; picksProgress tells the screens while it does.
    runDailyPicks();
}

QCoro::Task<> AppState::runDailyPicks() {
    // Every caller (the button, the stale banner, the one tap) lands here: a second pass while one
    // runs would double the AI's work and log every pick twice.
    if (picksProgress_) co_return;
    const std::uint64_t run = ++picksRuns_;
    runningPicks_ = run;
    // Taken before the first wait, so a call made meanwhile sees the run.
    setPicksProgress(std::pair<std::int64_t, std::int64_t>{0, 1});

    if (markets_.empty()) {
        auto refresh = refreshMarkets();
        co_await refresh;
    }
    auto making = makeAnalyzer();
    MarketAnalyzer analyzer = co_await making;
    const std::int64_t budget = picksBudget(settings_.provider);

    // Called on the engine's worker: each report is posted to this thread, tagged with its run.
    QPointer<AppState> self(this);
    DailyPicksEngine::Progress progress = [self, run](std::int64_t done, std::int64_t total) {
        if (!self) return;
        QMetaObject::invokeMethod(
            self.data(), [self, run, done, total] { if (self) self->applyPicksProgress(run, done, total); },
            Qt::QueuedConnection);
    };
    std::optional<std::vector<AnalysisReport>> reports;
    try {
        auto work = [engine = DailyPicksEngine(std::make_shared<MarketPickAnalyzer>(std::move(analyzer)), budget, clock_),
                     markets = markets_, progress = std::move(progress)] {
            return engine.run(markets, progress).reports;
        };
        auto picking = offThread(std::move(work));
        reports = co_await picking;
    } catch (const std::exception& error) {
        // Picks were chosen but none could be analysed (or the run failed otherwise): the saved
        // picks stay, and the reason is told.
        setLastError(std::string(error.what()));
    }
    // Reports posted before the run ended are applied now, in order; any later one is dropped.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    runningPicks_ = 0;
    if (reports) {
        setPicks(*reports);
        logPredictions(*reports);
    }
    setPicksProgress(std::nullopt);
}

void AppState::applyPicksProgress(std::uint64_t run, std::int64_t done, std::int64_t total) {
    if (run == 0 || run != runningPicks_) return;
    setPicksProgress(std::pair<std::int64_t, std::int64_t>{done, total});
}

}  // namespace ondrika
