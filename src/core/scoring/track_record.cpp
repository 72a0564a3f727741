#include "core/scoring/track_record.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <set>

#include <fmt/printf.h>

#include "core/engine/fair_value.h"
#include "core/util/json_table.h"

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

// A row counts toward a signal's grade only when the signal's step moved the price, and its face is
// compared with the price that step started from: the normalised (and perhaps calibrated) price,
// not the raw market price, which would credit the signal with the normalisation. A row without
// the starting price cannot show that the step moved anything and counts nowhere.
SignalGrade gradeOf(const std::vector<const LoggedPrediction*>& rows, std::optional<double> LoggedPrediction::*face,
                    std::optional<double> LoggedPrediction::*from) {
    std::vector<SignalGrade::Triple> triples;
    for (const LoggedPrediction* row : rows) {
        const std::optional<double>& proposed = row->*face;
        const std::optional<double>& start = row->*from;
        if (proposed && start && FairValue::moves(*proposed - *start)) {
            triples.push_back({*start, *proposed, *row->leadWon});
        }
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

// A Brier score that is not a number (no graded markets) is left out, and read back as NaN.
struct BrierScore {
    void write(Json& json, std::string_view key, double value) const {
        if (std::isfinite(value)) json::put(json, key, value);
    }
    void read(JsonView json, std::string_view key, double& out) const {
        out = json::optionalNumber(json, key).value_or(std::numeric_limits<double>::quiet_NaN());
    }
};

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

    record.news = gradeOf(rows, &LoggedPrediction::newsFace, &LoggedPrediction::newsFrom);
    record.whales = gradeOf(rows, &LoggedPrediction::whaleFace, &LoggedPrediction::whaleFrom);
    return record;
}

namespace {

const auto kSignalGradeFields = json::fields(
    json::field("n", &SignalGrade::n), json::field("marketBrier", &SignalGrade::marketBrier, BrierScore{}),
    json::field("signalBrier", &SignalGrade::signalBrier, BrierScore{}),
    json::field("lowerBound", &SignalGrade::lowerBound, BrierScore{}));

}  // namespace

Json toJson(const SignalGrade& grade) { return json::write(grade, kSignalGradeFields); }
SignalGrade signalGradeFromJson(JsonView json) { return json::read<SignalGrade>(json, kSignalGradeFields); }

namespace {

const auto kTrackRecordFields = json::fields(
    json::field("resolved", &TrackRecord::resolved), json::field("pending", &TrackRecord::pending),
    json::field("marketBrier", &TrackRecord::marketBrier, BrierScore{}),
    json::field("engineBrier", &TrackRecord::engineBrier, BrierScore{}),
    json::field("engineNoAIBrier", &TrackRecord::engineNoAIBrier, BrierScore{}),
    json::field("picks", &TrackRecord::picks), json::field("pickWins", &TrackRecord::pickWins),
    json::field("pickROI", &TrackRecord::pickROI),
    json::field("newsBuckets", &TrackRecord::newsBuckets,
                json::nestedRecord<Backtest::Bucket>(Backtest::toJson, Backtest::bucketFromJson)),
    json::field("news", &TrackRecord::news, json::nestedRecord<SignalGrade>(toJson, signalGradeFromJson)),
    json::field("whales", &TrackRecord::whales, json::nestedRecord<SignalGrade>(toJson, signalGradeFromJson)),
    json::field("calls", &TrackRecord::calls), json::field("callWins", &TrackRecord::callWins),
    json::field("callROI", &TrackRecord::callROI));

}  // namespace

Json toJson(const TrackRecord& record) { return json::write(record, kTrackRecordFields); }
TrackRecord trackRecordFromJson(JsonView json) { return json::read<TrackRecord>(json, kTrackRecordFields); }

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
