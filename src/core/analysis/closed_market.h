#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/models/endpoints.h"
#include "core/networking/http_client.h"
#include "core/util/cancel.h"
#include "core/util/json.h"
#include "core/venues/market_link.h"

namespace ondrika {

// One plain sentence for a pasted venue link that leads to no open market: the market has closed
// and settled on a named outcome (with a game's final score where the venue gives one), or it has
// closed and waits to settle. The venues' replies are read loosely; nothing here throws but
// Cancelled, and anything that cannot be read gives no sentence.
namespace ClosedMarket {

// The sentence, or none when the market is still open, cannot be found or cannot be read.
// Polymarket US links give none without a request; a Kalshi ticker that cannot be one path
// segment gives none without a request. An event link with a market asks for that market first,
// then for the event.
std::optional<std::string> explain(const MarketLink& link, const HTTPClient& http,
                                   const Endpoints& endpoints = Endpoints(), const CancelToken& cancel = {});

// The closed event with this slug on the market-data service, described from its markets.
std::optional<std::string> polymarketEvent(const std::string& slug, const HTTPClient& http,
                                           const Endpoints& endpoints, const CancelToken& cancel = {});
// The closed market with this slug on the market-data service.
std::optional<std::string> polymarketMarket(const std::string& slug, const HTTPClient& http,
                                            const Endpoints& endpoints, const CancelToken& cancel = {});
// The Kalshi market with this ticker, when closed, settled, finalized or determined.
std::optional<std::string> kalshi(const std::string& ticker, const HTTPClient& http, const Endpoints& endpoints,
                                  const CancelToken& cancel = {});

// An event's sentence: the one winner of a set of yes/no markets, else its main market (the
// first moneyline market, else the one with the most volume) described with the event's title
// and score.
std::optional<std::string> describeEvent(JsonView event, const std::vector<JsonView>& markets);
// A closed market's sentence; none unless its "closed" is true. `many`: the page holds more
// than this market.
std::optional<std::string> describe(JsonView market, const std::optional<std::string>& title,
                                    const std::optional<std::string>& score, bool many);

// A list of strings as the market-data service writes it: an array of strings, or JSON text of
// one inside a string. Empty for anything else.
std::vector<std::string> strings(const std::optional<JsonView>& value);

}  // namespace ClosedMarket

}  // namespace ondrika
