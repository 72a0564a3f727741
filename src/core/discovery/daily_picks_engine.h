#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/analysis/analysis_report.h"
#include "core/analysis/bet_call.h"
#include "core/analysis/verdict.h"
#include "core/models/market.h"
#include "core/util/borrowed.h"
#include "core/util/cancel.h"
#include "core/util/clock.h"
#include "core/util/error.h"

namespace ondrika {

// What the daily picks need of the analysis pipeline: one full analysis of one market, news
// included, no extra sources. Throws when the analysis cannot be completed, Cancelled when asked.
class PickAnalyzer {
public:
    virtual ~PickAnalyzer() = default;
    virtual AnalysisReport analyze(const Market& market, const CancelToken& cancel) const = 0;
};

// Markets were picked but not one of them could be analysed: the stored picks should stay.
class DailyPicksError : public Error {
public:
    DailyPicksError(std::size_t candidates, const std::string& lastFailure);
    std::size_t candidates;
};

// Today's shortlist: candidates chosen by cheap numbers (size, turnover, movement, time left, an
// open price), kept varied, analysed one after another and ranked by their bet calls.
class DailyPicksEngine {
public:
    // Markets finished, markets in the run.
    using Progress = std::function<void(std::int64_t done, std::int64_t total)>;

    struct Run {
        std::vector<AnalysisReport> reports;  // ranked
        std::size_t candidates = 0;
        std::size_t failed = 0;  // candidates whose analysis threw; they are left out
    };

    // Least liquidity, the window of time left (seconds), and the caps that keep the list varied.
    static constexpr double minLiquidity = 10'000;
    static constexpr double minSecondsLeft = 3'600;
    static constexpr double maxSecondsLeft = 5'184'000;
    static constexpr double turnoverCap = 3;
    static constexpr double moveWeight = 10;
    static constexpr int perTopic = 2;

    // The clock must outlive the engine (see Borrowed).
    DailyPicksEngine(std::shared_ptr<const PickAnalyzer> analyzer, std::int64_t aiBudget,
                     Borrowed<Clock> clock = SystemClock::shared());

    // Shortlists at most aiBudget markets, analyses them in order and ranks the reports. A failed
    // analysis is counted and passed over; when candidates existed and every analysis failed it
    // throws DailyPicksError instead of returning an empty list. Progress goes (0, n) ... (n, n).
    Run run(const std::vector<Market>& catalogue, const Progress& progress = {},
            const CancelToken& cancel = {}) const;

    // At most `limit` eligible markets, best score first, at most two per topic and one per family
    // and per event.
    static std::vector<Market> shortlist(const std::vector<Market>& markets, std::int64_t limit, TimePoint now);
    // The cheap score of an eligible market; none for a market that is not eligible.
    static std::optional<double> score(const Market& market, TimePoint now);
    // The first word of the question longer than two letters that is not a filler word.
    static std::string topic(const Market& market);
    // The question without its amounts, numbers and month words: "will bitcoin reach by".
    static std::string family(std::string_view question);
    // By bet call: calls before none, then basis (edge, news, price), confidence (high first), and
    // chance minus entry (larger first). Stable.
    static std::vector<AnalysisReport> rank(std::vector<AnalysisReport> reports,
                                            const Clock& clock = SystemClock::shared());
    // The order rank() gives reports with these calls, as indexes into `calls`.
    static std::vector<std::size_t> callOrder(const std::vector<std::optional<BetCall>>& calls);
    // By verdict kind (buy, news leans, fair, thin evidence, too costly, rules trap), then the pick's
    // score or else the verdict's lean, larger first. Stable.
    static std::vector<AnalysisReport> rankByVerdict(std::vector<AnalysisReport> reports,
                                                     const Clock& clock = SystemClock::shared());

    std::int64_t aiBudget() const { return aiBudget_; }

private:
    std::shared_ptr<const PickAnalyzer> analyzer_;
    std::int64_t aiBudget_;
    Borrowed<Clock> clock_;
};

}  // namespace ondrika
