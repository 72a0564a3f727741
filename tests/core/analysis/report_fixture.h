#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "core/analysis/analysis_report.h"
#include "support/time_at.h"

namespace ondrika::testing {

// When every fixture report was made.
inline TimePoint analysedAt() { return at("2026-12-13T15:45:00Z"); }

inline Market twoWayMarket(double first, double second, const char* firstName = "Yes", const char* secondName = "No") {
    Market market;
    market.venueID = "m1";
    market.question = "Will it happen?";
    market.outcomes = {{firstName, first, std::nullopt}, {secondName, second, std::nullopt}};
    return market;
}

// A report of `market` with the plain "Market price" step and nothing else.
inline AnalysisReport reportFor(Market market) {
    AnalysisReport report;
    report.id = "r1";
    report.createdAt = analysedAt();
    report.fair.probabilities.clear();
    for (const auto& outcome : market.outcomes) report.fair.probabilities.push_back(outcome.price);
    report.fair.steps = {{"Market price", market.outcomes.empty() ? 0 : market.outcomes[0].price, true, std::nullopt}};
    report.fair.stakeScale = 1;
    report.market = std::move(market);
    return report;
}

inline Source source(std::int64_t id, Source::Kind kind, std::optional<TimePoint> published = std::nullopt) {
    return Source{id, kind, "Outlet", "text", std::nullopt, published};
}

inline AIJudgement::Claim claim(AIJudgement::Stance stance, std::int64_t sourceID, std::string quote = "a quote") {
    return AIJudgement::Claim{"claim", stance, sourceID, std::move(quote)};
}

inline AIJudgement judgementWith(std::vector<AIJudgement::Claim> claims,
                                 AIJudgement::Level quality = AIJudgement::Level::medium) {
    AIJudgement judgement;
    judgement.claims = std::move(claims);
    judgement.evidenceQuality = quality;
    return judgement;
}

// A pick of outcome `index` with its edge, expected value and Kelly fraction worked out.
inline EdgeEngine::Pick pickOf(std::int64_t index, const char* name, double price, double fair) {
    return {index, name, price, fair, fair - price, fair / price - 1, (fair - price) / (1 - price), 70};
}

inline AIDecisions decisionsWith(double more, double same, double less, AITier tier = AITier::standard) {
    AIDecisions decisions;
    decisions.news = AIDecisions::News{more, same, less};
    decisions.engine = "Doz";
    decisions.tier = tier;
    return decisions;
}

}  // namespace ondrika::testing
