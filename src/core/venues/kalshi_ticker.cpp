// The markets behind one ticker from a pasted link: the market itself, else its event's markets.

#include "core/venues/kalshi_client.h"

namespace ondrika {

std::vector<Market> KalshiClient::markets(const std::string& ticker, const CancelToken& cancel) const {
    static const std::vector<KalshiMarketDTO> noSiblings;
    // A ticker that is not a plain path segment is never put in a path; it can still be asked
    // for as a query value below.
    if (const auto segment = pathSegment(ticker)) {
        try {
            const JsonDocument reply = json::parse(http.data(base + "/markets/" + *segment, {}, {}, cancel));
            const KalshiMarketDTO market = json::nested(reply, "market", kalshiMarketFromJson);
            // A market past its close is what the link names, and there is nothing to trade.
            if (market.closed()) return {};
            if (auto mapped = market.toMarket(std::nullopt, std::nullopt, noSiblings)) return {std::move(*mapped)};
        } catch (const Cancelled&) {
            throw;
        } catch (const Error&) {
            // Not a market ticker (the venue answers 404 for an event ticker), or a market that
            // cannot be read or priced: the ticker is tried as an event's.
        }
    }

    const KalshiPage page =
        http.decode(base + "/markets", {{"event_ticker", ticker}, {"status", "open"}}, kalshiPageFromJson, cancel);
    std::vector<Market> result;
    for (const auto& market : page.markets) {
        if (auto mapped = market.toMarket(std::nullopt, std::nullopt, noSiblings)) result.push_back(std::move(*mapped));
    }
    return result;
}

}  // namespace ondrika
