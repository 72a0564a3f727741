#pragma once

#include <string>

#include "core/analysis/analysis_report.h"
#include "support/facts_samples.h"
#include "support/time_at.h"

namespace ondrika::testing {

// A report with every field, and every optional field of every nested record, present.
inline AnalysisReport fullReport() {
    Market market;
    market.venue = Venue::polymarket;
    market.venueID = "512";
    market.conditionID = "0xabc";
    market.slug = "fed-cut-march";
    market.question = "Will the Fed cut rates in March?";
    market.details = "Resolves Yes if the FOMC lowers the target range.";
    market.outcomes = {{"Yes", 0.42, "111"}, {"No", 0.58, "222"}};
    market.volumeTotal = 120000;
    market.volume24h = 5000;
    market.liquidity = 30000;
    market.bestBid = 0.41;
    market.bestAsk = 0.43;
    market.endDate = at("2026-03-19T18:00:00Z");

    AnalysisReport report;
    report.id = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";
    report.createdAt = at("2026-03-01T12:00:00Z");
    report.market = market;
    report.signals = {.liquidityScore = 0.49, .spread = 0.02, .turnover = 0.1667, .momentum = -0.03,
                      .daysToResolution = 18.25, .whaleNetFlow = -2500};
    report.fair = {.probabilities = {0.45, 0.55},
                   .steps = {{"Market price", 0.42, true, std::nullopt}, {"Calibration", 0.45, true, "Fitted"}},
                   .stakeScale = 0.75,
                   .vetoReason = "Resolution rules look risky: see note"};
    report.judgement = AIJudgement{
        .summary = "The committee signalled a pause.",
        .leanOutcome = 2,
        .leanStrength = AIJudgement::Strength::moderate,
        .newsMaterial = true,
        .claims = {{"Officials expect to hold", AIJudgement::Stance::supports, 2, "expect to hold rates steady"}},
        .rulesRisk = AIJudgement::Level::medium,
        .rulesNotes = {{"", AIJudgement::Stance::neutral, 1, "lowers the target range"}},
        .evidenceQuality = AIJudgement::Level::high,
        .droppedClaims = 1,
        .contextOnly = 0,
        .stanceOutcome = 2,
    };
    report.decisions = AIDecisions{.news = AIDecisions::News{0.2, 0.5, 0.3},
                                   .rules = AIDecisions::Rules{0.7, 0.2, 0.1},
                                   .relevance = AIDecisions::Relevance{0.6, 0.3, 0.1},
                                   .engine = "Doz",
                                   .tier = AITier::pro};
    report.aiEngine = "Built-in model";
    report.aiError = "AI unavailable: timed out";
    report.sources = {
        {1, Source::Kind::rules, "Resolution rules", market.details, std::nullopt, std::nullopt},
        {2, Source::Kind::headline, "Reuters", "Fed expected to hold\nOfficials expect to hold rates steady.",
         "https://news.example/a", at("2026-03-01T09:30:00Z")},
        {3, Source::Kind::page, "Minutes", "Page text", "https://pages.example/m", std::nullopt},
    };
    report.pick = EdgeEngine::Pick{.outcomeIndex = 1, .outcomeName = "No", .price = 0.585, .fair = 0.62,
                                   .edge = 0.035, .evPerDollar = 0.0598, .kelly = 0.0843, .score = 61};
    report.suggestedStake = 12.5;
    report.engineVersion = "engine-7";
    report.freshNews = FreshNews{.headline = "Fed expected to hold", .source = "Reuters",
                                 .publishedAt = at("2026-03-01T09:30:00Z"), .priceThen = 0.45, .priceNow = 0.42,
                                 .pointsUp = false};
    report.articlesRead = 1;
    report.facts = fullFacts();
    return report;
}

}  // namespace ondrika::testing
