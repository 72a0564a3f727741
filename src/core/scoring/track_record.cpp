#include "core/scoring/track_record.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <set>

#include <fmt/printf.h>

namespace ondrika {
namespace {

double outcome(bool yes) { return yes ? 1 : 0; }

// Step 1 of the record: one graded row per market, the latest by createdAt (the earlier row in
// the log on equal times), priced strictly between 0.01 and 0.99 when it was logged.
std::vector<const LoggedPrediction*> countedRows(const std::vector<LoggedPrediction>& log) {
    std::map<std::string, const LoggedPrediction*> kept;
    std::vector<std::string> order;
    for (const LoggedPrediction& row : log) {
        if (!row.leadWon || !(row.marketPrice > 0.01 && row.marketPrice < 0.99)) continue;
        auto [it, inserted] = kept.try_emplace(row.marketID, &row);
        if (inserted) order.push_back(row.marketID);
        else if (row.createdAt > it->second->createdAt) it->second = &row;
    }
    std::vector<const LoggedPrediction*> rows;
    for (const std::string& market : order) rows.push_back(kept[market]);
    std::stable_sort(rows.begin(), rows.end(),
                     [](const LoggedPrediction* a, const LoggedPrediction* b) { return a->createdAt < b->createdAt; });
    return rows;
}

// Wins and return per dollar of bets on a side at a cost; side 0 backs the lead.
struct Bets {
    std::int64_t count = 0;
    std::int64_t wins = 0;
    double roi = 0;
};

template <class Side, class Cost>
Bets bets(const std::vector<const LoggedPrediction*>& rows, Side side, Cost cost) {
    Bets result;
    double returns = 0;
    for (const LoggedPrediction* row : rows) {
        const std::optional<std::int64_t> backed = side(*row);
        const std::optional<double> price = cost(*row);
        if (!backed || !price || !(*price > 0)) continue;
        ++result.count;
        const bool won = (*backed == 0) == *row->leadWon;
        if (won) {
            ++result.wins;
            returns += 1 / *price - 1;
        } else {
            returns -= 1;
        }
    }
    result.roi = result.count == 0 ? 0 : returns / double(result.count);
    return result;
}

template <class Face>
SignalGrade gradeOf(const std::vector<const LoggedPrediction*>& rows, Face face) {
    std::vector<SignalGrade::Triple> triples;
    for (const LoggedPrediction* row : rows) {
        if (const std::optional<double> proposed = face(*row)) triples.push_back({row->marketPrice, *proposed, *row->leadWon});
    }
    return SignalGrade::grade(triples);
}

double brierOf(const std::vector<const LoggedPrediction*>& rows, double LoggedPrediction::*field) {
    std::vector<double> probabilities;
    std::vector<bool> outcomes;
    for (const LoggedPrediction* row : rows) {
        probabilities.push_back(row->*field);
        outcomes.push_back(*row->leadWon);
    }
    return Backtest::brier(probabilities, outcomes);
}

// Not-a-number Brier scores (no graded markets) are left out and read back as NaN.
void putIfFinite(Json& json, std::string_view key, double value) {
    if (std::isfinite(value)) json::put(json, key, value);
}
double numberOrNaN(JsonView json, std::string_view key) {
    return json::optionalNumber(json, key).value_or(std::numeric_limits<double>::quiet_NaN());
}

}  // namespace

SignalGrade SignalGrade::grade(const std::vector<Triple>& triples) {
    if (triples.empty()) return {};
    const double n = double(triples.size());
    std::vector<double> gains;
    double marketSquares = 0;
    double gainSum = 0;
    for (const Triple& triple : triples) {
        const double y = outcome(triple.yes);
        const double gain = std::pow(triple.market - y, 2) - std::pow(triple.signal - y, 2);
        gains.push_back(gain);
        gainSum += gain;
        marketSquares += std::pow(triple.market - y, 2);
    }
    const double mean = gainSum / n;
    double spread = 0;
    if (triples.size() > 1) {
        double squares = 0;
        for (const double gain : gains) squares += std::pow(gain - mean, 2);
        spread = std::sqrt(squares / (n - 1)) / std::sqrt(n);
    }
    SignalGrade result;
    result.n = std::int64_t(triples.size());
    result.marketBrier = marketSquares / n;
    result.signalBrier = result.marketBrier - mean;
    result.lowerBound = mean - 1.645 * spread;
    return result;
}

TrackRecord TrackRecord::compute(const std::vector<LoggedPrediction>& log) {
    const std::vector<const LoggedPrediction*> rows = countedRows(log);
    TrackRecord record;
    record.resolved = std::int64_t(rows.size());

    std::set<std::string> counted;
    for (const LoggedPrediction* row : rows) counted.insert(row->marketID);
    std::set<std::string> pending;
    for (const LoggedPrediction& row : log) {
        if (row.isPending() && !counted.contains(row.marketID)) pending.insert(row.marketID);
    }
    record.pending = std::int64_t(pending.size());

    record.marketBrier = brierOf(rows, &LoggedPrediction::marketPrice);
    record.engineBrier = brierOf(rows, &LoggedPrediction::engineFair);
    record.engineNoAIBrier = brierOf(rows, &LoggedPrediction::engineFairNoAI);

    const Bets picks = bets(
        rows, [](const LoggedPrediction& row) { return row.pickOutcomeIndex; },
        [](const LoggedPrediction& row) { return row.pickPrice; });
    record.picks = picks.count;
    record.pickWins = picks.wins;
    record.pickROI = picks.roi;
    const Bets calls = bets(
        rows, [](const LoggedPrediction& row) { return row.callSide; },
        [](const LoggedPrediction& row) { return row.callCost; });
    record.calls = calls.count;
    record.callWins = calls.wins;
    record.callROI = calls.roi;

    std::vector<Backtest::Sample> newsSamples;
    for (const LoggedPrediction* row : rows) {
        if (!row->decisions || !row->decisions->news) continue;
        newsSamples.push_back({row->decisions->news->more, *row->leadWon, 0, row->createdAt});
    }
    record.newsBuckets = Backtest::buckets(newsSamples);

    record.news = gradeOf(rows, [](const LoggedPrediction& row) { return row.newsFace; });
    record.whales = gradeOf(rows, [](const LoggedPrediction& row) { return row.whaleFace; });
    return record;
}

Json toJson(const SignalGrade& grade) {
    Json json = Json::object();
    json["n"] = grade.n;
    putIfFinite(json, "marketBrier", grade.marketBrier);
    putIfFinite(json, "signalBrier", grade.signalBrier);
    putIfFinite(json, "lowerBound", grade.lowerBound);
    return json;
}

SignalGrade signalGradeFromJson(JsonView json) {
    return {json::requireInteger(json, "n"), numberOrNaN(json, "marketBrier"), numberOrNaN(json, "signalBrier"),
            numberOrNaN(json, "lowerBound")};
}

Json toJson(const TrackRecord& record) {
    Json json = Json::object();
    json["resolved"] = record.resolved;
    json["pending"] = record.pending;
    putIfFinite(json, "marketBrier", record.marketBrier);
    putIfFinite(json, "engineBrier", record.engineBrier);
    putIfFinite(json, "engineNoAIBrier", record.engineNoAIBrier);
    json["picks"] = record.picks;
    json["pickWins"] = record.pickWins;
    json::put(json, "pickROI", record.pickROI);
    Json buckets = Json::array();
    for (const auto& bucket : record.newsBuckets) buckets.push_back(Backtest::toJson(bucket));
    json["newsBuckets"] = std::move(buckets);
    json["news"] = toJson(record.news);
    json["whales"] = toJson(record.whales);
    json["calls"] = record.calls;
    json["callWins"] = record.callWins;
    json::put(json, "callROI", record.callROI);
    return json;
}

TrackRecord trackRecordFromJson(JsonView json) {
    TrackRecord record;
    record.resolved = json::requireInteger(json, "resolved");
    record.pending = json::requireInteger(json, "pending");
    record.marketBrier = numberOrNaN(json, "marketBrier");
    record.engineBrier = numberOrNaN(json, "engineBrier");
    record.engineNoAIBrier = numberOrNaN(json, "engineNoAIBrier");
    record.picks = json::requireInteger(json, "picks");
    record.pickWins = json::requireInteger(json, "pickWins");
    record.pickROI = json::requireNumber(json, "pickROI");
    record.newsBuckets = json::requireList(json, "newsBuckets", Backtest::bucketFromJson);
    record.news = json::nested(json, "news", signalGradeFromJson);
    record.whales = json::nested(json, "whales", signalGradeFromJson);
    record.calls = json::requireInteger(json, "calls");
    record.callWins = json::requireInteger(json, "callWins");
    record.callROI = json::requireNumber(json, "callROI");
    return record;
}

std::vector<SignalPromotion> promoteProvenSignals(EngineParams& params, const TrackRecord& record) {
    struct Candidate {
        const SignalGrade& grade;
        EngineParams::Signal& signal;
        const char* title;
    };
    const Candidate candidates[] = {
        {record.news, params.aiLean, "The news signal has proven itself"},
        {record.whales, params.whaleFlow, "The big-money signal has proven itself"},
    };
    std::vector<SignalPromotion> promotions;
    for (const Candidate& candidate : candidates) {
        if (!candidate.grade.proven() || candidate.signal.validated) continue;
        candidate.signal.validated = true;
        candidate.signal.note =
            fmt::sprintf("Proven on %d resolved analyses on this computer (beat the market price by %.4f Brier).",
                         candidate.grade.n, candidate.grade.advantage());
        promotions.push_back({candidate.title, "It beat the market on " + std::to_string(candidate.grade.n) +
                                                   " resolved markets, so it now moves Ondrika's prices and can "
                                                   "produce picks."});
    }
    return promotions;
}

}  // namespace ondrika
