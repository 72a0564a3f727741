#include "core/venues/polymarket_us_records.h"

#include "core/models/polymarket_us_links.h"
#include "core/util/dates.h"
#include "core/util/json_records.h"
#include "core/util/json_table.h"
#include "core/util/text.h"
#include "core/util/web_address.h"

namespace ondrika {
namespace {

void requireObject(JsonView json) {
    if (!json.isObject()) throw DecodeError("", "Expected object");
}

// The value of a quote object under `key`; absent when it is missing or is no quote.
std::optional<double> quoteValue(JsonView json, std::string_view key) {
    const auto value = json::find(json, key);
    if (!value || !value->isObject()) return std::nullopt;
    return usQuoteFromJson(*value).value;
}

USEventDTO::Tag::League leagueFromJson(JsonView json) {
    requireObject(json);
    return {json::optionalString(json, "slug")};
}

std::optional<std::string> leagueSlug(const USEventDTO::Tag& tag) {
    return tag.league ? tag.league->slug : std::nullopt;
}

std::optional<std::string> leagueOf(JsonView json) {
    if (const auto primary = json::find(json, "primaryTag")) {
        try {
            if (auto slug = leagueSlug(usEventTagFromJson(*primary))) return slug;
        } catch (const DecodeError&) {
            // A primary tag that cannot be read counts as none.
        }
    }
    if (const auto tags = json::find(json, "tags")) {
        for (const auto& tag : json::lossyList(*tags, usEventTagFromJson)) {
            if (auto slug = leagueSlug(tag)) return slug;
        }
    }
    return std::nullopt;
}

bool isSaneBook(const std::optional<double>& bid, const std::optional<double>& ask) {
    return bid && ask && *bid > 0 && *bid <= *ask;
}

bool isProbability(const std::optional<double>& price) { return price && *price > 0 && *price < 1; }

std::vector<Outcome> yesNo(double price) { return {{"Yes", price, std::nullopt}, {"No", 1 - price, std::nullopt}}; }

JsonView requireObjectAt(JsonView json, std::string_view key) {
    const JsonView value = json::require(json, key);
    if (!value.isObject()) throw DecodeError(std::string(key), "Expected object");
    return value;
}

// A member the gateway may leave out or send in another shape: whatever does not read is absent.
struct Lenient {
    void read(JsonView object, std::string_view key, std::optional<std::string>& out) const {
        out = json::lenientString(object, key);
    }
    void read(JsonView object, std::string_view key, std::optional<bool>& out) const {
        out = json::lenientBool(object, key);
    }
    void read(JsonView object, std::string_view key, std::optional<double>& out) const {
        out = json::lenientNumber(object, key);
    }
};

// A price wrapped in a quote object; absent when missing or no quote.
struct Quote {
    void read(JsonView object, std::string_view key, std::optional<double>& out) const { out = quoteValue(object, key); }
};

// "marketSides" and the event's league and markets are read by hand beside these.
const auto kUSMarketFields = json::fields(
    json::field("slug", &USMarketDTO::slug), json::field("question", &USMarketDTO::question, Lenient{}),
    json::field("title", &USMarketDTO::title, Lenient{}), json::field("description", &USMarketDTO::description, Lenient{}),
    json::field("category", &USMarketDTO::category, Lenient{}), json::field("endDate", &USMarketDTO::endDate, Lenient{}),
    json::field("image", &USMarketDTO::image, Lenient{}), json::field("active", &USMarketDTO::active, Lenient{}),
    json::field("closed", &USMarketDTO::closed, Lenient{}), json::field("hidden", &USMarketDTO::hidden, Lenient{}),
    json::field("bestBidQuote", &USMarketDTO::bestBid, Quote{}),
    json::field("bestAskQuote", &USMarketDTO::bestAsk, Quote{}));

const auto kUSEventFields =
    json::fields(json::field("slug", &USEventDTO::slug, Lenient{}), json::field("title", &USEventDTO::title, Lenient{}),
                 json::field("category", &USEventDTO::category, Lenient{}));

const auto kUSBBOFields = json::fields(
    json::field("bestBid", &USBBO::bestBid, Quote{}), json::field("bestAsk", &USBBO::bestAsk, Quote{}),
    json::field("currentPx", &USBBO::current, Quote{}), json::field("sharesTraded", &USBBO::sharesTraded, Lenient{}),
    json::field("bidShares", &USBBO::bidShares, Lenient{}), json::field("askShares", &USBBO::askShares, Lenient{}));

}  // namespace

USQuote usQuoteFromJson(JsonView json) {
    requireObject(json);
    return {json::lenientNumber(json, "value")};
}

USMarketDTO::Side usMarketSideFromJson(JsonView json) {
    requireObject(json);
    return {json::lenientBool(json, "long"), json::lenientNumber(json, "price")};
}

USMarketDTO usMarketFromJson(JsonView json) {
    requireObject(json);
    USMarketDTO market = json::read<USMarketDTO>(json, kUSMarketFields);
    if (const auto sides = json::find(json, "marketSides")) {
        // Only the first long side counts, even when it has no price.
        for (const auto& side : json::lossyList(*sides, usMarketSideFromJson)) {
            if (side.isLong.value_or(false)) {
                market.longPrice = side.price;
                break;
            }
        }
    }
    return market;
}

USEventDTO::Tag usEventTagFromJson(JsonView json) {
    requireObject(json);
    return {json::optionalNested(json, "league", leagueFromJson)};
}

USEventDTO usEventFromJson(JsonView json) {
    requireObject(json);
    USEventDTO event = json::read<USEventDTO>(json, kUSEventFields);
    event.league = leagueOf(json);
    if (const auto markets = json::find(json, "markets")) event.markets = json::lossyList(*markets, usMarketFromJson);
    return event;
}

USBBO usBBOFromJson(JsonView json) {
    requireObject(json);
    return json::read<USBBO>(json, kUSBBOFields);
}

std::vector<USEventDTO> usEventsPageFromJson(JsonView json) {
    requireObject(json);
    const JsonView events = json::require(json, "events");
    if (!events.isArray()) throw DecodeError("events", "Expected array");
    return json::lossyList(events, usEventFromJson);
}

USEventDTO usEventOneFromJson(JsonView json) {
    requireObject(json);
    return json::nested(json, "event", usEventFromJson);
}

USMarketDTO usMarketOneFromJson(JsonView json) {
    requireObject(json);
    return json::nested(json, "market", usMarketFromJson);
}

USBBO usBBOPageFromJson(JsonView json) {
    requireObject(json);
    return usBBOFromJson(requireObjectAt(json, "marketData"));
}

std::optional<Market> USMarketDTO::toMarket(const USEventDTO* event) const {
    if (closed.value_or(false) || !active.value_or(true) || hidden.value_or(false)) return std::nullopt;

    double price = 0;
    if (isSaneBook(bestBid, bestAsk)) price = (*bestBid + *bestAsk) / 2;
    else if (isProbability(longPrice)) price = *longPrice;
    else return std::nullopt;

    std::string base;
    if (event && event->title) base = *event->title;
    else base = question ? *question : title ? *title : slug;
    std::optional<std::string> label;
    if (title && !title->empty() && Text::lowercase(*title) != Text::lowercase(base)) label = title;

    Market market;
    market.venue = Venue::polymarketUS;
    market.venueID = slug;
    market.slug = slug;
    market.question = PolymarketUS::question(base, label);
    market.details = description.value_or("");
    market.category = category ? category : event ? event->category : std::nullopt;
    market.outcomes = yesNo(price);
    market.bestBid = bestBid;
    market.bestAsk = bestAsk;
    if (endDate) market.endDate = DateParsing::parse(*endDate);
    // The application shows the picture: only a web address (no file, no script) is kept.
    if (image && isWebAddress(*image)) market.imageURL = image;
    market.takerFeeRate = PolymarketUS::takerFeeRate;
    market.groupLabel = label;
    if (event) {
        market.eventTitle = event->title;
        market.eventSlug = event->slug;
        market.league = event->league;
    }
    return market;
}

std::vector<Market> USEventDTO::toMarkets() const {
    std::vector<Market> result;
    for (const auto& market : markets) {
        if (auto mapped = market.toMarket(this)) result.push_back(std::move(*mapped));
    }
    return result;
}

Market USBBO::applied(Market market) const {
    market.bestBid = bestBid;
    market.bestAsk = bestAsk;
    std::optional<double> candidate = current;
    if (!candidate && !market.outcomes.empty()) candidate = market.outcomes.front().price;
    if (isSaneBook(bestBid, bestAsk)) market.outcomes = yesNo((*bestBid + *bestAsk) / 2);
    else if (isProbability(candidate)) market.outcomes = yesNo(*candidate);
    // Shares, each traded at about the last price: dollars, as every market holds its volume.
    if (sharesTraded && !market.outcomes.empty()) {
        market.volumeTotal = *sharesTraded * (isProbability(current) ? *current : market.outcomes.front().price);
    }
    market.liquidity = bestBid.value_or(0) * bidShares.value_or(0) + bestAsk.value_or(0) * askShares.value_or(0);
    return market;
}

}  // namespace ondrika
