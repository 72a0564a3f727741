#include "core/venues/kalshi_records.h"

#include <algorithm>

#include "core/util/dates.h"

namespace ondrika {

namespace {

// The dollar key when it reads as a number, else the cent key scaled to dollars.
std::optional<double> dollarsOrCents(const Json& json, std::string_view dollarKey, std::string_view centKey) {
    if (const auto dollars = json::lenientNumber(json, dollarKey)) return dollars;
    if (const auto cents = json::lenientNumber(json, centKey)) return *cents / 100;
    return std::nullopt;
}

// The first key that reads as a number, unscaled.
std::optional<double> firstNumber(const Json& json, std::string_view first, std::string_view second) {
    if (const auto value = json::lenientNumber(json, first)) return value;
    return json::lenientNumber(json, second);
}

const Json* member(const Json& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(std::string(key));
    return it == object.end() ? nullptr : &*it;
}

std::optional<TimePoint> parsedDate(const Json& object, std::string_view key) {
    const Json* value = member(object, key);
    if (!value || !value->is_string()) return std::nullopt;
    return DateParsing::parse(value->get_ref<const std::string&>());
}

bool listsEvent(const Json& milestone, const std::string& event) {
    const Json* tickers = member(milestone, "primary_event_tickers");
    if (!tickers || !tickers->is_array()) return false;
    if (!std::all_of(tickers->begin(), tickers->end(), [](const Json& t) { return t.is_string(); })) return false;
    return std::any_of(tickers->begin(), tickers->end(),
                       [&](const Json& t) { return t.get_ref<const std::string&>() == event; });
}

bool isMainGame(const Json& milestone, const std::string& event) {
    const Json* details = member(milestone, "details");
    if (!details || !details->is_object()) return false;
    const Json* main = member(*details, "main_game_event_ticker");
    return main && main->is_string() && main->get_ref<const std::string&>() == event;
}

}  // namespace

std::optional<double> KalshiMarketDTO::reliablePrice() const {
    if (yesBid && yesAsk) {
        const double bid = *yesBid;
        const double ask = *yesAsk;
        // Compared on the doubles as read: 0.55 - 0.45 is a hair above 0.1 and does not pass.
        if (bid > 0 && bid < ask && ask < 1 && ask - bid <= 0.1) return (bid + ask) * 0.5;
    }
    if (!lastPrice) return std::nullopt;
    const double last = *lastPrice;
    if (!(last > 0 && last < 1)) return std::nullopt;
    if (yesBid && *yesBid > 0 && last < *yesBid) return std::nullopt;
    if (yesAsk && *yesAsk > 0 && *yesAsk < 1 && *yesAsk < last) return std::nullopt;
    if (!volume || !(*volume > 0)) return std::nullopt;
    return last;
}

std::optional<double> KalshiMarketDTO::topOfBookDollars() const {
    if (!yesBid || !yesAsk || !(*yesBid > 0) || !(*yesAsk < 1)) return std::nullopt;
    const double total = *yesBid * yesBidSize.value_or(0) + *yesAsk * yesAskSize.value_or(0);
    if (total > 0) return total;
    return std::nullopt;
}

KalshiMarketDTO kalshiMarketFromJson(const Json& json) {
    KalshiMarketDTO market;
    market.ticker = json::requireString(json, "ticker");
    market.eventTicker = json::lenientString(json, "event_ticker");
    market.title = json::requireString(json, "title");
    market.subtitle = json::lenientString(json, "yes_sub_title");
    if (!market.subtitle) market.subtitle = json::lenientString(json, "subtitle");
    market.category = json::lenientString(json, "category");
    market.rulesPrimary = json::lenientString(json, "rules_primary");
    market.closeTime = json::lenientString(json, "close_time");
    market.expectedExpiration = json::lenientString(json, "expected_expiration_time");
    market.yesBid = dollarsOrCents(json, "yes_bid_dollars", "yes_bid");
    market.yesAsk = dollarsOrCents(json, "yes_ask_dollars", "yes_ask");
    market.lastPrice = dollarsOrCents(json, "last_price_dollars", "last_price");
    market.previousPrice = dollarsOrCents(json, "previous_price_dollars", "previous_price");
    market.volume = firstNumber(json, "volume_fp", "volume");
    market.volume24h = firstNumber(json, "volume_24h_fp", "volume_24h");
    market.liquidity = dollarsOrCents(json, "liquidity_dollars", "liquidity");
    market.yesBidSize = json::lenientNumber(json, "yes_bid_size_fp");
    market.yesAskSize = json::lenientNumber(json, "yes_ask_size_fp");
    return market;
}

KalshiPage kalshiPageFromJson(const Json& json) {
    KalshiPage page;
    page.markets = json::requireList(json, "markets", kalshiMarketFromJson);
    page.cursor = json::optionalString(json, "cursor");
    return page;
}

KalshiSeries kalshiSeriesFromJson(const Json& json) {
    if (!json.is_object()) throw DecodeError("", "Expected object");
    KalshiSeries series;
    series.ticker = json::lenientString(json, "ticker").value_or("");
    series.category = json::lenientString(json, "category");
    series.feeType = json::lenientString(json, "fee_type");
    series.feeMultiplier = json::lenientNumber(json, "fee_multiplier");
    return series;
}

std::optional<KalshiEventInfo::Meta> kalshiEventMetaFromJson(const Json& json) {
    if (!json.is_object()) return std::nullopt;
    const Json* scope = member(json, "competition_scope");
    if (scope && !scope->is_null() && !scope->is_string()) return std::nullopt;
    KalshiEventInfo::Meta meta;
    if (scope && scope->is_string()) meta.competition_scope = scope->get<std::string>();
    return meta;
}

KalshiEventInfo kalshiEventFromJson(const Json& json) {
    KalshiEventInfo event;
    event.eventTicker = json::requireString(json, "event_ticker");
    event.title = json::lenientString(json, "title").value_or("");
    event.subTitle = json::lenientString(json, "sub_title");
    event.mutuallyExclusive = json::lenientBool(json, "mutually_exclusive").value_or(false);
    if (const Json* metadata = member(json, "product_metadata")) {
        if (const auto meta = kalshiEventMetaFromJson(*metadata)) event.scope = meta->competition_scope;
    }
    return event;
}

std::optional<KalshiMilestone> KalshiMilestone::parse(std::string_view body, const std::string& event) {
    const Json reply = Json::parse(body, nullptr, false);
    if (reply.is_discarded() || !reply.is_object()) return std::nullopt;
    const Json* milestones = member(reply, "milestones");
    if (!milestones || !milestones->is_array() || milestones->empty()) return std::nullopt;
    if (!std::all_of(milestones->begin(), milestones->end(), [](const Json& m) { return m.is_object(); }))
        return std::nullopt;

    auto match = std::find_if(milestones->begin(), milestones->end(),
                              [&](const Json& m) { return listsEvent(m, event); });
    if (match == milestones->end())
        match = std::find_if(milestones->begin(), milestones->end(),
                             [&](const Json& m) { return isMainGame(m, event); });
    if (match == milestones->end()) return std::nullopt;

    KalshiMilestone milestone;
    milestone.start = parsedDate(*match, "start_date");
    milestone.end = parsedDate(*match, "end_date");
    if (const Json* details = member(*match, "details"); details && details->is_object())
        milestone.statusWord = json::lenientString(*details, "status");
    return milestone;
}

}  // namespace ondrika
