// The stored records the application reads at every start, shaped like real ones: analysed
// markets, full analysis reports (sources, judgement, pick, facts) and prediction-log rows.
#pragma once

#include <chrono>
#include <string>

#include <fmt/format.h>

#include "core/analysis/analysis_report.h"
#include "core/models/market.h"
#include "core/scoring/prediction_log.h"
#include "core/util/dates.h"
#include "decode_samples.h"

namespace ondrika::bench {

inline Market sampleMarket(int i) {
    Market market;
    market.venue = Venue::polymarket;
    market.venueID = std::to_string(500000 + i);
    market.conditionID = "0x" + tokenID(i).substr(0, 64);
    market.slug = fmt::format("market-number-{}", i);
    market.question = fmt::format("Will Bitcoin reach ${},000 by March {}, 2027?", 80 + i % 60, 1 + i % 28);
    market.details = rules(i);
    market.category = "Crypto";
    market.outcomes = {{"Yes", 0.42, tokenID(2 * i)}, {"No", 0.58, tokenID(2 * i + 1)}};
    market.volumeTotal = 250000 + i;
    market.volume24h = 10000;
    market.liquidity = 30000;
    market.bestBid = 0.41;
    market.bestAsk = 0.43;
    market.endDate = DateParsing::parse("2027-03-31T12:00:00Z");
    market.eventTitle = "What price will Bitcoin hit in March?";
    return market;
}

inline AnalysisReport sampleReport(int i) {
    AnalysisReport report;
    report.id = fmt::format("E621E1F8-C36C-495A-93FC-{:012X}", i);
    report.createdAt = *DateParsing::parse("2026-12-01T12:00:00Z") + std::chrono::hours(i);
    report.market = sampleMarket(i);
    report.signals = {.liquidityScore = 0.49, .spread = 0.02, .turnover = 0.17, .momentum = -0.03,
                      .daysToResolution = 18.25, .whaleNetFlow = -2500};
    report.fair = {.probabilities = {0.45, 0.55},
                   .steps = {{"Market price", 0.42, true, std::nullopt},
                             {"Calibration", 0.45, true, "Fitted on 6,000 markets"},
                             {"Large-trader flow", 0.45, false, "No large trades"},
                             {"AI lean", 0.46, true, "A slight lean"}},
                   .stakeScale = 0.75,
                   .vetoReason = std::nullopt};
    report.judgement = AIJudgement{.summary = "The committee signalled a pause; markets price a hold.",
                                   .leanOutcome = 2,
                                   .leanStrength = AIJudgement::Strength::moderate,
                                   .newsMaterial = true,
                                   .claims = {{"Officials expect to hold", AIJudgement::Stance::supports, 2,
                                               "expect to hold rates steady"},
                                              {"A cut is possible", AIJudgement::Stance::opposes, 3, "could cut"}},
                                   .rulesRisk = AIJudgement::Level::low,
                                   .rulesNotes = {},
                                   .evidenceQuality = AIJudgement::Level::medium,
                                   .droppedClaims = 1,
                                   .contextOnly = 0,
                                   .stanceOutcome = 2};
    report.aiEngine = "Built-in model";
    for (int s = 1; s <= 8; ++s) {
        report.sources.push_back({s, s == 1 ? Source::Kind::rules : Source::Kind::headline, fmt::format("Source {}", s),
                                  s == 1 ? report.market.details : std::string(600, 'x'),
                                  fmt::format("https://news.example/{}/{}", i, s),
                                  *DateParsing::parse("2026-12-01T09:30:00Z")});
    }
    report.pick = EdgeEngine::Pick{.outcomeIndex = 1, .outcomeName = "No", .price = 0.585, .fair = 0.62,
                                   .edge = 0.035, .evPerDollar = 0.0598, .kelly = 0.0843, .score = 61};
    report.suggestedStake = 12.5;
    report.engineVersion = "engine-7";
    report.articlesRead = 2;
    MarketFacts facts;
    facts.move24h = -0.03;
    facts.high24h = 0.47;
    facts.low24h = 0.41;
    report.facts = facts;
    return report;
}

inline LoggedPrediction sampleRow(int i) {
    LoggedPrediction row;
    row.id = fmt::format("E621E1F8-C36C-495A-93FC-{:012X}", i);
    row.createdAt = *DateParsing::parse("2026-01-01T12:00:00Z") + std::chrono::hours(i);
    row.marketID = std::to_string(500000 + i);
    row.question = fmt::format("Will Bitcoin reach ${},000 by March {}, 2027?", 80 + i % 60, 1 + i % 28);
    row.leadTokenID = tokenID(i);
    row.marketPrice = 0.42;
    row.engineFair = 0.45;
    row.engineFairNoAI = 0.44;
    row.aiEngine = "Built-in model";
    AIDecisions decisions;
    decisions.news = AIDecisions::News{0.2, 0.5, 0.3};
    decisions.engine = "Doz";
    decisions.tier = AITier::pro;
    row.decisions = decisions;
    row.leanOutcome = 1;
    row.leanStrength = "slight";
    row.pickOutcomeIndex = 0;
    row.pickPrice = 0.43;
    row.newsFace = 0.44;
    row.verdict = "buy";
    row.callSide = 0;
    row.callCost = 0.43;
    if (i % 2) row.leadWon = i % 3 == 0;
    return row;
}

}  // namespace ondrika::bench
