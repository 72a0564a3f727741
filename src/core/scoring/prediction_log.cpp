#include "core/scoring/prediction_log.h"

#include <algorithm>
#include <set>

#include "core/storage/local_store.h"
#include "core/util/date_text.h"
#include "core/util/json_table.h"

namespace ondrika {

namespace {

const auto kLoggedPredictionFields = json::fields(
    json::field("id", &LoggedPrediction::id, json::UUIDText{}), json::field("createdAt", &LoggedPrediction::createdAt),
    json::field("marketID", &LoggedPrediction::marketID), json::field("question", &LoggedPrediction::question),
    json::field("leadTokenID", &LoggedPrediction::leadTokenID),
    json::field("marketPrice", &LoggedPrediction::marketPrice), json::field("engineFair", &LoggedPrediction::engineFair),
    json::field("engineFairNoAI", &LoggedPrediction::engineFairNoAI),
    json::field("aiEngine", &LoggedPrediction::aiEngine),
    json::field("decisions", &LoggedPrediction::decisions,
                json::nestedRecord<AIDecisions>(toJson, decisionsFromJson)),
    json::field("leanOutcome", &LoggedPrediction::leanOutcome),
    json::field("leanStrength", &LoggedPrediction::leanStrength),
    json::field("pickOutcomeIndex", &LoggedPrediction::pickOutcomeIndex),
    json::field("pickPrice", &LoggedPrediction::pickPrice), json::field("newsFace", &LoggedPrediction::newsFace),
    json::field("whaleFace", &LoggedPrediction::whaleFace), json::field("verdict", &LoggedPrediction::verdict),
    json::field("callSide", &LoggedPrediction::callSide), json::field("callCost", &LoggedPrediction::callCost),
    json::field("leadWon", &LoggedPrediction::leadWon),
    json::field("resolvedCheckedAt", &LoggedPrediction::resolvedCheckedAt),
    json::field("newsFrom", &LoggedPrediction::newsFrom), json::field("whaleFrom", &LoggedPrediction::whaleFrom),
    json::field("voided", &LoggedPrediction::voided, json::Flag{}));

}  // namespace

Json toJson(const LoggedPrediction& row) { return json::write(row, kLoggedPredictionFields); }
LoggedPrediction loggedPredictionFromJson(JsonView json) {
    return json::read<LoggedPrediction>(json, kLoggedPredictionFields);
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
