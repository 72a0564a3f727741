#include "core/scoring/prediction_log.h"

#include <algorithm>
#include <set>

#include "core/storage/local_store.h"
#include "core/util/date_text.h"
#include "core/util/json_records.h"

namespace ondrika {

Json toJson(const LoggedPrediction& row) {
    Json json = Json::object();
    json["id"] = row.id;
    json::putDate(json, "createdAt", row.createdAt);
    json["marketID"] = row.marketID;
    json["question"] = row.question;
    json["leadTokenID"] = row.leadTokenID;
    json::put(json, "marketPrice", row.marketPrice);
    json::put(json, "engineFair", row.engineFair);
    json::put(json, "engineFairNoAI", row.engineFairNoAI);
    json::putOptional(json, "aiEngine", row.aiEngine);
    if (row.decisions) json["decisions"] = toJson(*row.decisions);
    json::putOptional(json, "leanOutcome", row.leanOutcome);
    json::putOptional(json, "leanStrength", row.leanStrength);
    json::putOptional(json, "pickOutcomeIndex", row.pickOutcomeIndex);
    json::put(json, "pickPrice", row.pickPrice);
    json::put(json, "newsFace", row.newsFace);
    json::put(json, "whaleFace", row.whaleFace);
    json::putOptional(json, "verdict", row.verdict);
    json::putOptional(json, "callSide", row.callSide);
    json::put(json, "callCost", row.callCost);
    json::putOptional(json, "leadWon", row.leadWon);
    json::putDate(json, "resolvedCheckedAt", row.resolvedCheckedAt);
    json::put(json, "newsFrom", row.newsFrom);
    json::put(json, "whaleFrom", row.whaleFrom);
    if (row.voided) json["voided"] = true;
    return json;
}

LoggedPrediction loggedPredictionFromJson(JsonView json) {
    return LoggedPrediction{
        .id = json::requireUUID(json, "id"),
        .createdAt = json::requireDate(json, "createdAt"),
        .marketID = json::requireString(json, "marketID"),
        .question = json::requireString(json, "question"),
        .leadTokenID = json::requireString(json, "leadTokenID"),
        .marketPrice = json::requireNumber(json, "marketPrice"),
        .engineFair = json::requireNumber(json, "engineFair"),
        .engineFairNoAI = json::requireNumber(json, "engineFairNoAI"),
        .aiEngine = json::optionalString(json, "aiEngine"),
        .decisions = json::optionalNested(json, "decisions", decisionsFromJson),
        .leanOutcome = json::optionalInteger(json, "leanOutcome"),
        .leanStrength = json::optionalString(json, "leanStrength"),
        .pickOutcomeIndex = json::optionalInteger(json, "pickOutcomeIndex"),
        .pickPrice = json::optionalNumber(json, "pickPrice"),
        .newsFace = json::optionalNumber(json, "newsFace"),
        .whaleFace = json::optionalNumber(json, "whaleFace"),
        .verdict = json::optionalString(json, "verdict"),
        .callSide = json::optionalInteger(json, "callSide"),
        .callCost = json::optionalNumber(json, "callCost"),
        .leadWon = json::optionalBool(json, "leadWon"),
        .resolvedCheckedAt = json::optionalDate(json, "resolvedCheckedAt"),
        .newsFrom = json::optionalNumber(json, "newsFrom"),
        .whaleFrom = json::optionalNumber(json, "whaleFrom"),
        .voided = json::optionalBool(json, "voided").value_or(false),
    };
}

namespace PredictionLog {

void append(std::vector<LoggedPrediction>& log, LoggedPrediction row) {
    std::erase_if(log, [&](const LoggedPrediction& old) {
        return old.isPending() && old.leadTokenID == row.leadTokenID && DateText::sameDay(old.createdAt, row.createdAt);
    });
    log.push_back(std::move(row));
    if (log.size() > maxRows) log.erase(log.begin(), log.begin() + std::ptrdiff_t(log.size() - maxRows));
}

std::vector<std::string> pendingKeys(const std::vector<LoggedPrediction>& log) {
    std::vector<std::string> keys;
    std::set<std::string> seen;
    for (const LoggedPrediction& row : log) {
        if (!row.isPending() || row.leadTokenID.empty()) continue;
        if (seen.insert(row.leadTokenID).second) keys.push_back(row.leadTokenID);
    }
    return keys;
}

std::size_t applyWinners(std::vector<LoggedPrediction>& log, const std::map<std::string, bool>& winners,
                         TimePoint now) {
    std::size_t graded = 0;
    for (LoggedPrediction& row : log) {
        if (!row.isPending() || row.leadTokenID.empty()) continue;
        const auto answer = winners.find(row.leadTokenID);
        if (answer == winners.end()) continue;
        row.leadWon = answer->second;
        row.resolvedCheckedAt = now;
        ++graded;
    }
    return graded;
}

std::size_t applyGrades(std::vector<LoggedPrediction>& log, const Grades& grades, TimePoint now) {
    std::size_t graded = applyWinners(log, grades.winners, now);
    for (LoggedPrediction& row : log) {
        if (!row.isPending() || !grades.voided.contains(row.leadTokenID)) continue;
        row.voided = true;
        row.resolvedCheckedAt = now;
        ++graded;
    }
    return graded;
}

Json toJson(const std::vector<LoggedPrediction>& log) {
    Json array = Json::array();
    for (const LoggedPrediction& row : log) array.push_back(ondrika::toJson(row));
    return array;
}

std::vector<LoggedPrediction> fromJson(JsonView json) { return json::list(json, loggedPredictionFromJson); }

std::vector<LoggedPrediction> load(const LocalStore& store) {
    return store.load(storeKey, fromJson).value.value_or(std::vector<LoggedPrediction>{});
}

void save(LocalStore& store, const std::vector<LoggedPrediction>& log) { store.save(storeKey, toJson(log)); }

}  // namespace PredictionLog
}  // namespace ondrika
