#include "core/analysis/analysis_report.h"

#include <fmt/printf.h>

#include "core/util/encoding.h"
#include "core/util/json_records.h"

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

Json toJson(const AnalysisReport& report) {
    Json json = Json::object();
    json["id"] = report.id;
    json::putDate(json, "createdAt", report.createdAt);
    json["market"] = toJson(report.market);
    json["signals"] = EdgeEngine::toJson(report.signals);
    json["fair"] = toJson(report.fair);
    if (report.judgement) json["judgement"] = toJson(*report.judgement);
    if (report.decisions) json["decisions"] = toJson(*report.decisions);
    json::putOptional(json, "aiEngine", report.aiEngine);
    json::putOptional(json, "aiError", report.aiError);
    Json sources = Json::array();
    for (const Source& source : report.sources) sources.push_back(toJson(source));
    json["sources"] = std::move(sources);
    if (report.pick) json["pick"] = EdgeEngine::toJson(*report.pick);
    json::put(json, "suggestedStake", report.suggestedStake);
    json["engineVersion"] = report.engineVersion;
    if (report.freshNews) json["freshNews"] = toJson(*report.freshNews);
    json::putOptional(json, "articlesRead", report.articlesRead);
    if (report.facts) json["facts"] = toJson(*report.facts);
    return json;
}

AnalysisReport analysisReportFromJson(JsonView json) {
    return AnalysisReport{
        .id = json::requireUUID(json, "id"),
        .createdAt = json::requireDate(json, "createdAt"),
        .market = json::nested(json, "market", marketFromJson),
        .signals = json::nested(json, "signals", EdgeEngine::signalsFromJson),
        .fair = json::nested(json, "fair", fairEstimateFromJson),
        .judgement = json::optionalNested(json, "judgement", judgementFromJson),
        .decisions = json::optionalNested(json, "decisions", decisionsFromJson),
        .aiEngine = json::optionalString(json, "aiEngine"),
        .aiError = json::optionalString(json, "aiError"),
        .sources = json::requireList(json, "sources", sourceFromJson),
        .pick = json::optionalNested(json, "pick", EdgeEngine::pickFromJson),
        .suggestedStake = json::optionalNumber(json, "suggestedStake"),
        .engineVersion = json::requireString(json, "engineVersion"),
        .freshNews = json::optionalNested(json, "freshNews", freshNewsFromJson),
        .articlesRead = json::optionalInteger(json, "articlesRead"),
        .facts = json::optionalNested(json, "facts", marketFactsFromJson),
    };
}

}  // namespace ondrika
