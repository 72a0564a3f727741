#include "report_world.h"

#include "support/time_at.h"

namespace ondrika::testing {

namespace {

AnalysisReport baseReport(std::string id) {
    AnalysisReport report;
    report.id = std::move(id);
    report.createdAt = at("2026-03-10T10:00:00Z");
    report.market.venue = Venue::polymarket;
    report.market.venueID = "5150";
    report.market.slug = "snow-in-lisbon-this-winter";
    report.market.question = "Will it snow in Lisbon this winter?";
    report.market.outcomes = {{"Yes", 0.31, "71321045679252212594626385532706912750332728571942532289631379312455583992563"},
                              {"No", 0.69, "52114319501245915516055106046884209969926127482827954674443846427813813222426"}};
    report.market.bestBid = 0.30;
    report.market.bestAsk = 0.33;
    report.market.takerFeeRate = 0.02;
    report.market.endDate = at("2026-03-31T12:00:00Z");
    report.engineVersion = "2.4";
    report.fair.probabilities = {0.31, 0.69};
    return report;
}

}  // namespace

AnalysisReport fullReport() {
    AnalysisReport report = baseReport("0c9a5e1b-2f3d-4a7b-8c6e-1d2f3a4b5c6d");
    report.market.details =
        "This market resolves Yes if snow is recorded in Lisbon according to the official website of IPMA. "
        "The market may resolve Yes regardless of when the snow melts.";
    report.fair.probabilities = {0.38, 0.62};
    report.fair.steps = {{"Market price", 0.31, true, "Mid of the order book"},
                         {"News reading", 0.38, true, "Two outlets report a cold front"},
                         {"Big-money flow", 0.33, false, "Would move the price 2 points"}};
    report.pick = EdgeEngine::Pick{0, "Yes", 0.3343, 0.38, 0.0457, 0.137, 0.07, 61};
    report.suggestedStake = 35;
    report.aiEngine = "Claude Sonnet";
    report.articlesRead = 2;
    report.sources = {
        {1, Source::Kind::rules, "Resolution rules", report.market.details, std::nullopt, std::nullopt},
        {2, Source::Kind::headline, "Reuters", "Cold front heads for Iberia\nForecasters expect snow.",
         "https://news.example/cold-front", std::nullopt},
        {3, Source::Kind::headline, "Público", "Lisbon braces for frost", "https://news.example/frost", std::nullopt},
        {4, Source::Kind::page, "IPMA outlook", "The outlook.", "https://ipma.example/outlook", std::nullopt},
    };
    AIJudgement judgement;
    judgement.summary = "A cold front is forecast for Iberia next week. Snow in Lisbon stays rare. Models disagree.";
    judgement.leanOutcome = 1;
    judgement.leanStrength = AIJudgement::Strength::moderate;
    judgement.newsMaterial = true;
    judgement.evidenceQuality = AIJudgement::Level::medium;
    judgement.claims = {
        {"Forecasters expect snow on high ground near Lisbon.", AIJudgement::Stance::supports, 2, "Forecasters expect snow."},
        {"The front is the coldest in a decade.", AIJudgement::Stance::supports, 3, "Lisbon braces for frost"},
        {"Snow in the city itself has not settled since 2006.", AIJudgement::Stance::opposes, 4, "The outlook."},
        {"", AIJudgement::Stance::neutral, 2, "Cold front heads for Iberia"},
    };
    judgement.rulesRisk = AIJudgement::Level::medium;
    judgement.droppedClaims = 1;
    judgement.contextOnly = 2;
    report.judgement = judgement;
    AIDecisions decisions;
    decisions.news = AIDecisions::News{0.55, 0.35, 0.10};
    decisions.rules = AIDecisions::Rules{0.5, 0.4, 0.1};
    decisions.relevance = AIDecisions::Relevance{0.4, 0.4, 0.2};
    decisions.engine = "Claude Sonnet";
    report.decisions = decisions;
    report.facts = MarketFacts{};
    report.facts->openedAt = at("2026-01-05T00:00:00Z");
    return report;
}

AnalysisReport noAIReport() {
    AnalysisReport report = baseReport("7e4d3c2b-1a0f-4e9d-8c7b-6a5f4e3d2c1b");
    report.market.details = "This market resolves by a consensus of credible reporting on snow in Lisbon.";
    report.aiError = "the local AI didn't answer in time";
    report.fair.steps = {{"Market price", 0.31, true, std::nullopt}};
    report.sources = {{1, Source::Kind::rules, "Resolution rules", report.market.details, std::nullopt, std::nullopt}};
    return report;
}

}  // namespace ondrika::testing
