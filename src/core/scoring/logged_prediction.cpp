// Making a prediction-log row from an analysis report.
#include <string_view>

#include "core/analysis/analysis_report.h"
#include "core/analysis/bet_call.h"
#include "core/analysis/verdict.h"
#include "core/engine/engine_params.h"
#include "core/engine/fair_value.h"
#include "core/scoring/grader.h"
#include "core/scoring/prediction_log.h"

namespace ondrika {
namespace {

// The lead the first fair-value stage of this label proposed, whether or not it was applied, and
// the lead it started from.
struct Face {
    std::optional<double> proposed;
    std::optional<double> from;
};

Face face(const FairEstimate& fair, std::string_view labelStart) {
    for (std::size_t i = 0; i < fair.steps.size(); ++i) {
        if (fair.steps[i].label.starts_with(labelStart)) return {fair.steps[i].lead, FairValue::startingLead(fair.steps, i)};
    }
    return {};
}

}  // namespace

LoggedPrediction LoggedPrediction::fromReport(const AnalysisReport& report, double engineFairNoAI,
                                              const Clock& clock) {
    const Market& market = report.market;
    LoggedPrediction row;
    row.id = report.id;
    row.createdAt = report.createdAt;
    row.marketID = market.id();
    row.question = market.question;
    if (!market.outcomes.empty() && market.outcomes.front().tokenID) {
        row.leadTokenID = *market.outcomes.front().tokenID;
    } else if (market.venue == Venue::kalshi) {
        row.leadTokenID = KalshiResolution::gradeKey(market.venueID);
    }
    row.marketPrice = market.leadPrice();
    row.engineFair = report.fair.probabilities.empty() ? row.marketPrice : report.fair.probabilities.front();
    row.engineFairNoAI = engineFairNoAI;
    row.aiEngine = report.aiEngine;
    row.decisions = report.decisions;
    if (report.judgement) {
        row.leanOutcome = report.judgement->leanOutcome;
        row.leanStrength = rawValue(report.judgement->leanStrength);
    }
    if (report.pick) {
        row.pickOutcomeIndex = report.pick->outcomeIndex;
        row.pickPrice = report.pick->price;
    }
    const Face news = face(report.fair, "News evidence");
    row.newsFace = news.proposed;
    row.newsFrom = news.from;
    const Face whale = face(report.fair, "Large-trader");
    row.whaleFace = whale.proposed;
    row.whaleFrom = whale.from;
    row.verdict = VerdictKindInfo::rawValue(Verdict::of(report, clock).kind);
    if (market.outcomes.size() == 2) {
        if (const auto call = BetCall::of(report, clock)) {
            row.callSide = call->side;
            row.callCost = call->entry;
        }
    }
    return row;
}

namespace PredictionLog {

bool record(std::vector<LoggedPrediction>& log, const AnalysisReport& report, const EngineParams& params,
            bool experimental, const Clock& clock) {
    if (!Grader::isGradable(report.market)) return false;
    const FairEstimate withoutAI = FairValue::estimate(report.market, report.signals, std::nullopt, std::nullopt,
                                                       std::nullopt, params, experimental);
    const double fairNoAI = withoutAI.probabilities.empty() ? 0 : withoutAI.probabilities.front();
    append(log, LoggedPrediction::fromReport(report, fairNoAI, clock));
    return true;
}

}  // namespace PredictionLog
}  // namespace ondrika
