// Polymarket's replies: markets, events, trades, positions, leaderboard rows, price histories.
// Each record that maps to a shared record is written and read back too.

#include <cmath>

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
