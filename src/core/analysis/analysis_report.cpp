#include "core/analysis/analysis_report.h"

#include <fmt/printf.h>

#include "core/util/encoding.h"
#include "core/util/json_table.h"

namespace ondrika {
AnalysisReport makeReport(TimePoint createdAt, Market market, EdgeEngine::Signals signals, FairEstimate fair,
                          std::vector<Source> sources, std::string engineVersion) {
    AnalysisReport report;
    report.id = makeUUID();
    report.createdAt = createdAt;
    report.market = std::move(market);
    report.signals = signals;
    report.fair = std::move(fair);
    report.sources = std::move(sources);
    report.engineVersion = std::move(engineVersion);
    return report;
}

std::string headline(const AnalysisReport& report, std::string_view verdictTitle) {
    if (report.pick) {
        return fmt::sprintf("Buy %s at %.0f\u00A2 (fair \u2248 %.0f\u00A2)", report.pick->outcomeName,
                            report.pick->price * 100, report.pick->fair * 100);
    }
    std::string title(verdictTitle);
    std::erase(title, '.');
    return title;
}

namespace {

const auto kAnalysisReportFields = json::fields(
    json::field("id", &AnalysisReport::id, json::UUIDText{}), json::field("createdAt", &AnalysisReport::createdAt),
    json::field("market", &AnalysisReport::market, json::nestedRecord<Market>(toJson, marketFromJson)),
    json::field("signals", &AnalysisReport::signals,
                json::nestedRecord<EdgeEngine::Signals>(EdgeEngine::toJson, EdgeEngine::signalsFromJson)),
    json::field("fair", &AnalysisReport::fair, json::nestedRecord<FairEstimate>(toJson, fairEstimateFromJson)),
    json::field("judgement", &AnalysisReport::judgement, json::nestedRecord<AIJudgement>(toJson, judgementFromJson)),
    json::field("decisions", &AnalysisReport::decisions, json::nestedRecord<AIDecisions>(toJson, decisionsFromJson)),
    json::field("aiEngine", &AnalysisReport::aiEngine), json::field("aiError", &AnalysisReport::aiError),
    json::field("sources", &AnalysisReport::sources, json::nestedRecord<Source>(toJson, sourceFromJson)),
    json::field("pick", &AnalysisReport::pick,
                json::nestedRecord<EdgeEngine::Pick>(EdgeEngine::toJson, EdgeEngine::pickFromJson)),
    json::field("suggestedStake", &AnalysisReport::suggestedStake),
    json::field("engineVersion", &AnalysisReport::engineVersion),
    json::field("freshNews", &AnalysisReport::freshNews, json::nestedRecord<FreshNews>(toJson, freshNewsFromJson)),
    json::field("articlesRead", &AnalysisReport::articlesRead),
    json::field("facts", &AnalysisReport::facts, json::nestedRecord<MarketFacts>(toJson, marketFactsFromJson)));

}  // namespace

Json toJson(const AnalysisReport& report) { return json::write(report, kAnalysisReportFields); }
AnalysisReport analysisReportFromJson(JsonView json) {
    return json::read<AnalysisReport>(json, kAnalysisReportFields);
}

}  // namespace ondrika
