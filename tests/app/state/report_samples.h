#pragma once

// Small reports for the report presenters' tables: a two-outcome Polymarket market analysed at a
// fixed time, and the pieces a case changes.
#include <string>
#include <vector>

#include "core/analysis/analysis_report.h"
#include "support/time_at.h"

namespace ondrika::testing {

inline AnalysisReport sampleReport() {
    AnalysisReport report;
    report.id = "8f1d0c2a-5b7e-4c1d-9a3f-2e6b7c8d9e0f";
    report.createdAt = at("2026-12-01T12:00:00Z");
    report.market.venue = Venue::polymarket;
    report.market.venueID = "5150";
    report.market.slug = "snow-in-lisbon";
    report.market.question = "Will it snow in Lisbon?";
    report.market.outcomes = {{"Yes", 0.6, "11"}, {"No", 0.4, "12"}};
    report.fair.probabilities = {0.6, 0.4};
    report.engineVersion = "2.4";
    return report;
}

inline AIJudgement::Claim sampleClaim(AIJudgement::Stance stance, std::int64_t sourceID, std::string text = "A claim") {
    return {std::move(text), stance, sourceID, "the quoted words"};
}

// Sources 1 (the rules), 2 and 3 (headlines).
inline std::vector<Source> sampleSources() {
    return {{1, Source::Kind::rules, "Resolution rules", "The rules.", std::nullopt, std::nullopt},
            {2, Source::Kind::headline, "Reuters", "Snow expected\nmore", "https://news.example/snow", std::nullopt},
            {3, Source::Kind::headline, "AP", "Cold front", "https://news.example/cold", std::nullopt}};
}

}  // namespace ondrika::testing
