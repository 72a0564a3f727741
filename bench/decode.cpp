// Decoding what the application reads most: the 300-market listing on every refresh, the
// prediction log and analysis history at start-up, and price histories in the back-test.
//
// Each row decodes the same bytes twice in one run: through the JSON kit (the product's path) and
// through the general JSON library alone, parsing into its tree and freeing it, which was the
// larger part of the former reading path (parse and free were about two thirds of its time; the
// record mapping came on top). The ratio is therefore a lower bound on the gain over the old path.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/analysis/analysis_report.h"
#include "core/scoring/prediction_log.h"
#include "core/util/dates.h"
#include "core/venues/polymarket_history.h"
#include "core/venues/polymarket_records.h"
#include "decode_samples.h"
#include "document_samples.h"
#include "median_time.h"

namespace {

using namespace ondrika;
using bench::medianMilliseconds;

volatile std::size_t sink = 0;

void row(const char* name, const std::string& bytes, const std::function<std::size_t()>& decode, const char* goal,
         double goalMilliseconds) {
    const double kit = medianMilliseconds([&] { sink = sink + decode(); });
    const double general = medianMilliseconds([&] { sink = sink + Json::parse(bytes).size(); });
    std::printf("%-34s %9.2f MB %10.3f ms %12.3f ms %8.1fx   %s%s\n", name, double(bytes.size()) / 1e6, kit, general,
                general / kit, goal,
                goalMilliseconds <= 0 ? "" : (kit <= goalMilliseconds ? "  (holds)" : "  (MISSED)"));
}

}  // namespace

int main() {
    std::string listing = bench::gammaListing(300);
    // The HTTP client hands the reply over as a string grown by appends, which nearly always has
    // the parser's few bytes of room behind its text, so the reply is parsed where it lies. The
    // sample is given that room too: the row times no copy of the text the program does not make.
    listing.reserve(listing.size() + 64);
    Json log = Json::array();
    for (int i = 0; i < 5000; ++i) log.push_back(toJson(bench::sampleRow(i)));
    const std::string logText = log.dump(2);
    Json history = Json::array();
    for (int i = 0; i < 200; ++i) history.push_back(toJson(bench::sampleReport(i)));
    const std::string historyText = history.dump(2);
    const std::string points = bench::priceHistory(10000);

    std::printf("%-34s %12s %13s %15s %9s   %s\n", "decoding", "size", "JSON kit", "general parse", "ratio",
                "goal");
    // As the market list reads it: the reply's markets, mapped as they are read.
    row("300-market listing", listing,
        [&] { return gammaMarketPageFromJson(json::parse(listing), TimePoint{}).markets.size(); },
        "<= 0.70 ms on one core, 10x below pydantic v2 (7-11 ms)", 0.7);
    // The same markets through the wire records first, as an event's markets are read.
    row("listing as records, then markets", listing,
        [&] {
            std::size_t mapped = 0;
            for (const auto& record : gammaMarketsFromJson(json::parse(listing))) {
                mapped += record.toMarket(TimePoint{}).has_value();
            }
            return mapped;
        },
        "", 0);
    row("prediction log, 5,000 rows", logText,
        [&] { return PredictionLog::fromJson(json::parse(logText)).size(); }, "", 0);
    row("analysis history, 200 reports", historyText,
        [&] { return json::list(json::parse(historyText), analysisReportFromJson).size(); }, "", 0);
    row("price history, 10,000 points", points, [&] { return PolymarketHistory::parseHistory(points).size(); },
        "", 0);
    return 0;
}
