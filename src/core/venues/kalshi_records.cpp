/*
 * Turns the venue's JSON replies into plain records and answers a few questions about a market's
 * prices and status. The readers are tolerant by design of their helpers: a required ticker throws
 * when it fails, while most other fields simply stay absent. Prices may arrive in dollars or cents
 * and leave here in dollars, without a range check, so reliablePrice and topOfBookDollars test the
 * range themselves before using a quote. A page is built by running the market reader over its
 * list. Milestones differ in that an unreadable reply yields none instead of an error.
 */
#include "core/venues/kalshi_records.h"

#include <algorithm>
#include <functional>
#include <set>

#include "core/util/dates.h"

namespace ondrika {

namespace {

// The dollar key when it reads as a number, else the cent key scaled to dollars.
std::optional<double> dollarsOrCents(JsonView json, std::string_view dollarKey, std::string_view centKey) {
    // A dollar value of zero is still a number and wins over the cent key. With only cents, 45
    // becomes 0.45.
    if (const auto dollars = json::lenientNumber(json, dollarKey)) return dollars;
    if (const auto cents = json::lenientNumber(json, centKey)) return *cents / 100;
    return std::nullopt;
}

// The first key that reads as a number, unscaled.
std::optional<double> firstNumber(JsonView json, std::string_view first, std::string_view second) {
    // Used for contract counts, where both keys carry the same unit and dividing by 100 would be
    // wrong.
    if (const auto value = json::lenientNumber(json, first)) return value;
    return json::lenientNumber(json, second);
}

std::optional<TimePoint> parsedDate(JsonView object, std::string_view key) {
    const auto text = json::lenientString(object, key);
    if (!text) return std::nullopt;
    return DateParsing::parse(*text);
}

// The element type is checked before any element is read as text, so a list that is not made of
// strings does not match.
bool listsEvent(JsonView milestone, const std::string& event) {
    const auto tickers = milestone.member("primary_event_tickers");
    if (!tickers || !json::isArrayOf(*tickers, JsonView::Type::string)) return false;
    const auto elements = tickers->elements();
    return std::any_of(elements.begin(), elements.end(), [&](JsonView t) { return t.string() == event; });
}

// Weaker evidence than listsEvent; parse turns to it only after no milestone lists the event.
bool isMainGame(JsonView milestone, const std::string& event) {
    const auto details = milestone.member("details");
    if (!details || !details->isObject()) return false;
    const auto main = details->member("main_game_event_ticker");
    return main && main->isString() && main->string() == event;
}

}  // namespace

// Tries the book first and the last trade second. A bid of 0.40 with an ask of 0.46 gives 0.43; a
// bid of 0.30 with an ask of 0.50 is too wide, so the last trade has to pass the checks that
// follow.
std::optional<double> KalshiMarketDTO::reliablePrice() const {
    if (yesBid && yesAsk) {
        const double bid = *yesBid;
        const double ask = *yesAsk;
        // Compared on the doubles as read: 0.55 - 0.45 is a hair above 0.1 and does not pass.
        if (bid > 0 && bid < ask && ask < 1 && ask - bid <= 0.1) return (bid + ask) * 0.5;
    }
    if (!lastPrice) return std::nullopt;
    const double last = *lastPrice;
    // Written as a negation so that a NaN fails too. Prices of exactly 0 and 1 are refused.
    if (!(last > 0 && last < 1)) return std::nullopt;
    // A trade outside the current quotes is out of date. With a bid of 0.30 and an ask of 0.50, a
    // last price of 0.25 is refused, while 0.42 or a price equal to either quote passes.
    if (yesBid && *yesBid > 0 && last < *yesBid) return std::nullopt;
    // An ask of 0, or of 1 and above, sets no upper bound here.
    if (yesAsk && *yesAsk > 0 && *yesAsk < 1 && *yesAsk < last) return std::nullopt;
    // An absent volume is treated like zero: without known trading the last price is not used.
    if (!volume || !(*volume > 0)) return std::nullopt;
    return last;
}

std::optional<double> KalshiMarketDTO::topOfBookDollars() const {
    // Both sides must be quoted; a book with one usable side gives none, not the dollars of that
    // side.
    if (!yesBid || !yesAsk || !(*yesBid > 0) || !(*yesAsk < 1)) return std::nullopt;
    // For example, 100 contracts at 0.40 and 200 at 0.45 make 40 + 90 = 130 dollars. A missing
    // size adds nothing.
    const double total = *yesBid * yesBidSize.value_or(0) + *yesAsk * yesAskSize.value_or(0);
    if (total > 0) return total;
    return std::nullopt;
}

bool KalshiMarketDTO::closedStatus(std::string_view status) {
    // The transparent comparator lets a string_view be looked up without building a string. The
    // match is exact, so a word in another case or an unknown one counts as not closed.
    static const std::set<std::string, std::less<>> past{"closed",  "determined", "disputed",
                                                         "amended", "finalized",  "settled"};
    return past.count(status) > 0;
}

KalshiMarketDTO kalshiMarketFromJson(JsonView json) {
    KalshiMarketDTO market;
    // The one field whose absence throws, and through kalshiPageFromJson that failure reaches the
    // whole page.
    market.ticker = json::requireString(json, "ticker");
    market.eventTicker = json::lenientString(json, "event_ticker");
    // The venue has deprecated "title" and no longer promises it: a market without one is read
    // all the same, and the mapping heads its question with the event's title instead.
    market.title = json::lenientString(json, "title").value_or("");
    market.subtitle = json::lenientString(json, "yes_sub_title");
    // The second key is read only when the first gave nothing, so the Yes side's own wording is
    // preferred.
    if (!market.subtitle) market.subtitle = json::lenientString(json, "subtitle");
    market.category = json::lenientString(json, "category");
    market.rulesPrimary = json::lenientString(json, "rules_primary");
    market.closeTime = json::lenientString(json, "close_time");
    market.expectedExpiration = json::lenientString(json, "expected_expiration_time");
    // From here on every price is in dollars, whichever key supplied it; the volumes below stay in
    // contracts until toMarket converts them.
    market.yesBid = dollarsOrCents(json, "yes_bid_dollars", "yes_bid");
    market.yesAsk = dollarsOrCents(json, "yes_ask_dollars", "yes_ask");
    market.lastPrice = dollarsOrCents(json, "last_price_dollars", "last_price");
    market.previousPrice = dollarsOrCents(json, "previous_price_dollars", "previous_price");
    market.volume = firstNumber(json, "volume_fp", "volume");
    market.volume24h = firstNumber(json, "volume_24h_fp", "volume_24h");
    market.liquidity = dollarsOrCents(json, "liquidity_dollars", "liquidity");
    market.yesBidSize = json::lenientNumber(json, "yes_bid_size_fp");
    market.yesAskSize = json::lenientNumber(json, "yes_ask_size_fp");
    market.status = json::lenientString(json, "status");
    return market;
}

KalshiPage kalshiPageFromJson(JsonView json) {
    KalshiPage page;
    page.markets = json::requireList(json, "markets", kalshiMarketFromJson);
    page.cursor = json::optionalString(json, "cursor");
    return page;
}

KalshiSeries kalshiSeriesFromJson(JsonView json) {
    // No field below is required, so without this check nothing here would explicitly refuse a
    // value that is not an object.
    if (!json.isObject()) throw DecodeError("", "Expected object");
    KalshiSeries series;
    series.ticker = json::lenientString(json, "ticker").value_or("");
    series.category = json::lenientString(json, "category");
    series.feeType = json::lenientString(json, "fee_type");
    series.feeMultiplier = json::lenientNumber(json, "fee_multiplier");
    return series;
}

std::optional<KalshiEventInfo::Meta> kalshiEventMetaFromJson(JsonView json) {
    if (!json.isObject()) return std::nullopt;
    const auto scope = json.member("competition_scope");
    // A missing or null scope still gives a Meta, with no scope in it; a number or a list gives
    // none.
    if (scope && !scope->isNull() && !scope->isString()) return std::nullopt;
    KalshiEventInfo::Meta meta;
    if (scope && scope->isString()) meta.competition_scope = std::string(scope->string());
    return meta;
}

KalshiEventInfo kalshiEventFromJson(JsonView json) {
    KalshiEventInfo event;
    event.eventTicker = json::requireString(json, "event_ticker");
    event.title = json::lenientString(json, "title").value_or("");
    event.subTitle = json::lenientString(json, "sub_title");
    event.mutuallyExclusive = json::lenientBool(json, "mutually_exclusive").value_or(false);
    if (const auto metadata = json.member("product_metadata")) {
        // Unreadable metadata leaves the scope absent without failing the event. toMarket can then
        // still recognise a game by its ticker.
        if (const auto meta = kalshiEventMetaFromJson(*metadata)) event.scope = meta->competition_scope;
    }
    return event;
}

std::optional<KalshiMilestone> KalshiMilestone::parse(std::string_view body, const std::string& event) {
    const auto reply = json::tryParse(body);
    if (!reply) return std::nullopt;
    const auto milestones = reply->root().member("milestones");
    // An empty list, or one holding anything but objects, ends the search before any element is
    // examined.
    if (!milestones || milestones->size() == 0 || !json::isArrayOf(*milestones, JsonView::Type::object))
        return std::nullopt;

    const auto elements = milestones->elements();
    // The whole list is searched for a primary ticker before the fallback starts, so a later
    // milestone that lists the event beats an earlier one that only names it as its main game.
    auto match = std::find_if(elements.begin(), elements.end(), [&](JsonView m) { return listsEvent(m, event); });
    if (match == elements.end())
        match = std::find_if(elements.begin(), elements.end(), [&](JsonView m) { return isMainGame(m, event); });
    if (match == elements.end()) return std::nullopt;

    KalshiMilestone milestone;
    const JsonView found = *match;
    // Each date is read on its own: a milestone with a missing date is still returned, with that
    // field absent.
    milestone.start = parsedDate(found, "start_date");
    milestone.end = parsedDate(found, "end_date");
    if (const auto details = found.member("details"); details && details->isObject())
        milestone.statusWord = json::lenientString(*details, "status");
    return milestone;
}

}  // namespace ondrika
