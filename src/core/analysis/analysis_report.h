#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/analysis/fresh_news.h"
#include "core/engine/edge_engine.h"
#include "core/engine/fair_value.h"
#include "core/evidence/ai_decisions.h"
#include "core/evidence/ai_judgement.h"
#include "core/evidence/source.h"
#include "core/facts/market_facts.h"
#include "core/models/market.h"
#include "core/util/clock.h"
#include "core/util/json.h"

namespace ondrika {

// The stored result of one analysis of one market ("analysis-history", "daily-picks", the headless
// run's "report.json"). The verdict and bet call are not stored: they are derived from the report.
struct AnalysisReport {
    std::string id;  // UUID text; a fresh one for every report built in code
    TimePoint createdAt;
    Market market;  // as analysed, after the facts gatherer's updates
    EdgeEngine::Signals signals;
    FairEstimate fair;
    std::optional<AIJudgement> judgement;  // after quote verification
    std::optional<AIDecisions> decisions;
    std::optional<std::string> aiEngine;  // the analyst's name, else the decision engine's
    std::optional<std::string> aiError;   // the AI failures of this analysis, as the user reads them
    std::vector<Source> sources;          // in source-number order
    // Indexes market.outcomes when built by the analyzer; a stored report may not hold to that, so
    // use EdgeEngine::pickedOutcome.
    std::optional<EdgeEngine::Pick> pick;
    std::optional<double> suggestedStake;  // dollars; present exactly when a pick is
    std::string engineVersion;
    std::optional<FreshNews> freshNews;
    std::optional<std::int64_t> articlesRead;
    std::optional<MarketFacts> facts;

    friend bool operator==(const AnalysisReport&, const AnalysisReport&) = default;
};

// A report with the six required fields and a fresh random id; every optional field absent.
AnalysisReport makeReport(TimePoint createdAt, Market market, EdgeEngine::Signals signals, FairEstimate fair,
                          std::vector<Source> sources, std::string engineVersion);

// One line: "Buy <outcome> at 42¢ (fair ≈ 50¢)" with a pick; without one, `verdictTitle` (the
// title of the report's verdict) with every full stop removed.
std::string headline(const AnalysisReport& report, std::string_view verdictTitle);

// Stored form: "id", "createdAt", "market", "signals", "fair", "sources" and "engineVersion" are
// required; the nine optional keys are left out when absent and read as absent when missing or
// null. A present value that does not decode fails the whole report; unknown keys are ignored.
Json toJson(const AnalysisReport& report);
AnalysisReport analysisReportFromJson(JsonView json);  // throws DecodeError naming the key

// What an analysis is doing, for a screen to show. Never stored.
struct AnalysisStage {
    enum class Kind { gathering, reading, deciding, pricing };
    Kind kind = Kind::gathering;
    std::int64_t sources = 0;  // reading: how many numbered sources
    std::string model;         // reading: the analyst; deciding: the decision back-end

    static AnalysisStage gathering() { return {Kind::gathering, 0, {}}; }
    static AnalysisStage reading(std::int64_t sources, std::string model) {
        return {Kind::reading, sources, std::move(model)};
    }
    static AnalysisStage deciding(std::string model) { return {Kind::deciding, 0, std::move(model)}; }
    static AnalysisStage pricing() { return {Kind::pricing, 0, {}}; }

    friend bool operator==(const AnalysisStage&, const AnalysisStage&) = default;
};

}  // namespace ondrika
