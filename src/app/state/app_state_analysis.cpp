// The live analysis: the run of one settled market, its stages on screen, the history and the
// prediction log it leaves, showing a saved report again and opening a market's web page.
#include <chrono>
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QtCore/QMetaObject>
#include <QtCore/QPointer>
#include <QtCore/QUrl>

#include "app/state/app_state.h"
#include "app/state/off_thread.h"
#include "core/networking/http_client.h"
#include "core/scoring/prediction_log.h"

namespace ondrika {
namespace {

constexpr std::size_t historyLimit = 200;
const char* const stopped = "Stopped. Nothing was saved.";
// How long the website's probe waits, and how long a failed answer stands before the next click
// asks again: a slow moment should not turn the pages off for the whole session.
constexpr Seconds probeTimeout{4};
constexpr Seconds failedProbeStands{300};

}  // namespace

QCoro::Task<> AppState::run(Market market, std::int64_t generation, CancelToken cancel) {
    if (generation != analysisGeneration) co_return;
    writeLive(generation, [&](LiveAnalysis& live) { live.market = market; });

    // Called on the analysis's worker: the stage is posted to this thread and judged there.
    QPointer<AppState> self(this);
    MarketAnalyzer::Progress progress = [self, generation](const AnalysisStage& stage) {
        if (!self) return;
        QMetaObject::invokeMethod(
            self.data(), [self, generation, stage] { if (self) self->addStage(generation, stage); },
            Qt::QueuedConnection);
    };
    std::optional<AnalysisReport> report;
    std::optional<std::string> failure;
    try {
        auto analysis = analyze(std::move(market), std::move(progress), cancel);
        report = co_await analysis;
    } catch (const Cancelled&) {
        failure = stopped;
    } catch (const std::exception& error) {
        failure = cancel.isCancelled() ? std::string(stopped) : std::string(error.what());
    }
    if (report) {
        if (!cancel.isCancelled()) writeLive(generation, [&](LiveAnalysis& live) { live.report = std::move(*report); });
    } else if (failure) {
        writeLive(generation, [&](LiveAnalysis& live) { live.error = std::move(*failure); });
    }
}

void AppState::addStage(std::int64_t generation, const AnalysisStage& stage) {
    if (live_ && live_->error) return;
    const TimePoint now = clock_->now();
    writeLive(generation, [&](LiveAnalysis& live) {
        live.stages.push_back(stage);
        live.stageTimes.push_back(now);
    });
}

QCoro::Task<AnalysisReport> AppState::analyze(Market market, MarketAnalyzer::Progress progress, CancelToken cancel) {
    auto making = makeAnalyzer();
    MarketAnalyzer analyzer = co_await making;
    const auto saved = research_.find(market.id());
    std::vector<Source> sources = saved == research_.end() ? std::vector<Source>{} : saved->second;
    auto work = [analyzer = std::move(analyzer), market = std::move(market), sources = std::move(sources),
                 progress = std::move(progress), cancel] {
        return analyzer.analyze(market, true, sources, progress, cancel);
    };
    auto analysis = offThread(std::move(work));
    AnalysisReport report = co_await analysis;
    cancel.throwIfCancelled();
    record(report);
    co_return report;
}

void AppState::record(const AnalysisReport& report) {
    logPredictions(std::span(&report, 1));
    std::vector<AnalysisReport> history;
    history.reserve(std::min(reports_.size() + 1, historyLimit));
    history.push_back(report);
    for (const AnalysisReport& older : reports_) {
        if (history.size() >= historyLimit) break;
        history.push_back(older);
    }
    setReports(std::move(history));
}

void AppState::logPredictions(std::span<const AnalysisReport> reports) {
    std::vector<LoggedPrediction> log = predictionLog_;
    bool logged = false;
    for (const AnalysisReport& report : reports) {
        if (PredictionLog::record(log, report, engineParams_, settings_.experimentalSignals, *clock_)) logged = true;
    }
    if (logged) setPredictionLog(std::move(log));
}

void AppState::open(const AnalysisReport& report) {
    // A run still going on keeps recording into the history, but its writes are no longer for
    // the screen, which now shows this report.
    ++analysisGeneration;
    LiveAnalysis live;
    live.prompt = report.market.question;
    live.market = report.market;
    live.report = report;
    live.started = clock_->now();
    setLive(std::move(live));
    setRoute(Route::live());
}

QCoro::Task<bool> AppState::openMarketPage(Market market) {
    const std::optional<std::string> page = market.webURL(endpoints_);
    if (!page) co_return false;
    if (market.venue == Venue::polymarket && settings_.includePolymarketUS) {
        const TimePoint now = clock_->now();
        const bool ask = !polymarketWebReachable ||
                         (!*polymarketWebReachable && polymarketWebFailedAt_ && now - *polymarketWebFailedAt_ >= failedProbeStands);
        if (ask) {
            auto probe = [site = endpoints_.polymarketWeb] { return Reachability::responds(site, probeTimeout); };
            auto probing = offThread(std::move(probe));
            const bool answers = co_await probing;
            polymarketWebReachable = answers;
            if (answers) {
                polymarketWebFailedAt_.reset();
            } else {
                polymarketWebFailedAt_ = clock_->now();
            }
        }
        if (!*polymarketWebReachable) co_return false;
    }
    co_return openPage(QUrl(QString::fromStdString(*page)));
}

}  // namespace ondrika
