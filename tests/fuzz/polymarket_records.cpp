// Polymarket's replies: markets, events, trades, positions, leaderboard rows, price histories.
// Each record that maps to a shared record is written and read back too.

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "core/venues/polymarket_history.h"
#include "core/venues/polymarket_records.h"
#include "venue_support.h"

using namespace ondrika;
using fuzz::roundTrip;

namespace {

// Far enough from any market's dates that game status never depends on the input's own clock.
const TimePoint now = TimePoint(std::chrono::seconds(1'760'000'000));

void market(JsonView json) {
    const GammaMarketDTO dto = gammaMarketFromJson(json);
    fuzz::marketRoundTrip(dto.toMarket(now));
    dto.gameStatus(now);
}

// The market list maps a reply as it reads it: the same markets as its records mapped one by one,
// or the same failure.
void listing(JsonView root) {
    std::optional<std::string> recordsFailure, listFailure;
    std::size_t records = 0;
    std::vector<Market> throughRecords;
    try {
        const auto read = gammaMarketsFromJson(root);
        records = read.size();
        for (const GammaMarketDTO& dto : read) {
            if (auto mapped = dto.toMarket(now)) throughRecords.push_back(std::move(*mapped));
        }
    } catch (const DecodeError& error) {
        recordsFailure = error.what();
    }
    GammaMarketPage page;
    try {
        page = gammaMarketPageFromJson(root, now);
    } catch (const DecodeError& error) {
        listFailure = error.what();
    }
    fuzz::check(listFailure == recordsFailure, "the market list fails where its records do not, or otherwise");
    if (!listFailure) {
        fuzz::check(page.records == records && page.markets == throughRecords,
                    "the market list gives other markets than its records");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = fuzz::text(data, size);
    for (const PricePoint& point : PolymarketHistory::parseHistory(input)) {
        fuzz::check(std::isfinite(point.p), "a history point's price is not finite");
    }
    GammaMarketDTO::parseSpaced(input);
    const auto document = fuzz::reply(input);
    if (!document) return 0;
    const JsonView root = document->root();
    fuzz::tolerating([&] { market(root); });
    listing(root);
    fuzz::tolerating([&] {
        for (const GammaMarketDTO& dto : gammaMarketsFromJson(root)) fuzz::marketRoundTrip(dto.toMarket(now));
    });
    fuzz::tolerating([&] {
        const GammaEventDTO event = gammaEventFromJson(root);
        for (const GammaMarketDTO& dto : event.markets.value_or(std::vector<GammaMarketDTO>{})) {
            fuzz::marketRoundTrip(dto.toMarket(now));
        }
    });
    fuzz::tolerating([&] {
        for (const DataTradeDTO& dto : dataPageFromJson(root, dataTradeFromJson)) {
            if (const auto trade = dto.toTrade()) {
                roundTrip(*trade, [](const PublicTrade& t) { return toJson(t); }, publicTradeFromJson);
            }
        }
    });
    fuzz::tolerating([&] {
        for (const DataPositionDTO& dto : dataPageFromJson(root, dataPositionFromJson)) {
            roundTrip(dto.toPosition(), [](const WalletPosition& p) { return toJson(p); }, walletPositionFromJson);
        }
    });
    fuzz::tolerating([&] {
        for (const LeaderboardDTO& dto : dataPageFromJson(root, leaderboardRowFromJson)) {
            roundTrip(dto.toEntry(), [](const LeaderboardEntry& e) { return toJson(e); }, leaderboardEntryFromJson);
        }
    });
    return 0;
}
