#include "core/facts/market_facts_gatherer.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "core/matching/market_matcher.h"
#include "core/util/dates.h"
#include "core/util/encoding.h"
#include "core/util/parallel.h"
#include "core/util/text.h"
#include "core/venues/kalshi_client.h"
#include "core/venues/polymarket_history.h"
#include "core/venues/polymarket_records.h"

namespace ondrika {
namespace {

struct CoinRow {
    const char* word;  // as the matcher's words write it (it maps "btc" to "bitcoin", and so on)
    const char* symbol;
    const char* name;
};

// Searched in this order: a question naming two coins is about the first one found here.
constexpr CoinRow kCoins[] = {
    {"bitcoin", "BTC", "Bitcoin"},
    {"ethereum", "ETH", "Ethereum"},
    {"solana", "SOL", "Solana"},
    {"ripple", "XRP", "XRP"},
    {"dogecoin", "DOGE", "Dogecoin"},
};

constexpr auto kDay = std::chrono::seconds(86400);

// Runs every task at once on its own child of `cancel` and waits for all of them. The tasks
// catch their own failures; only Cancelled comes back out.
void together(const std::vector<std::function<void(const CancelToken&)>>& tasks, const CancelToken& cancel) {
    parallelMap(tasks, tasks.size(), cancel, [](const auto& task, const CancelToken& token) {
        task(token);
        return 0;
    });
}

std::optional<std::string> textMember(JsonView object, std::string_view key) {
    const auto value = object.member(key);
    if (!value || !value->isString()) return std::nullopt;
    return std::string(value->string());
}

bool boolMember(JsonView object, std::string_view key) {
    const auto value = object.member(key);
    return value && value->isBool() && value->boolean();
}

std::optional<TimePoint> isoMember(JsonView object, std::string_view key) {
    const auto text = textMember(object, key);
    return text ? DateParsing::parse(*text) : std::nullopt;
}

void applyPolymarketInfo(const MarketFactsGatherer::PolymarketInfo& info, TimePoint now, MarketFacts& facts) {
    facts.openedAt = info.opened;
    facts.startsAt = info.starts;
    facts.score = info.score;
    if (!info.starts) return;
    if (info.ended) facts.game = MarketFacts::GameState::finished;
    else if (info.live || *info.starts <= now) facts.game = MarketFacts::GameState::live;
    else facts.game = MarketFacts::GameState::upcoming;
}

// The 7-day move from the oldest point, and the 24-hour move from the newest point at least a
// day old. Points are taken in reply order, oldest first.
void applyWeek(const std::vector<PricePoint>& week, const Market& market, TimePoint now, MarketFacts& facts) {
    if (week.empty() || market.outcomes.empty()) return;
    const double price = market.outcomes.front().price;
    facts.move7d = price - week.front().p;
    const TimePoint dayAgo = shifted(now, -std::chrono::duration_cast<TimePoint::duration>(kDay));
    const auto old = std::find_if(week.rbegin(), week.rend(), [&](const PricePoint& point) { return point.t <= dayAgo; });
    if (old != week.rend()) facts.move24h = price - old->p;
}

void applyKalshiGame(const Market& market, TimePoint clockNow, MarketFacts& facts) {
    facts.move24h = market.priceChange24h;
    facts.startsAt = market.gameStartTime;
    if (market.gameStatus == GameStatus::live) {
        facts.game = MarketFacts::GameState::live;
    } else if (market.gameStatus == GameStatus::ended) {
        facts.game = MarketFacts::GameState::finished;
    } else if (!market.gameStartTime) {
        if (market.gameStatus == GameStatus::upcoming) facts.game = MarketFacts::GameState::upcoming;
    } else {
        facts.game = *market.gameStartTime > clockNow ? MarketFacts::GameState::upcoming : MarketFacts::GameState::live;
    }
}

}  // namespace

MarketFactsGatherer::MarketFactsGatherer(HTTPClient http, Endpoints endpoints, Borrowed<Clock> clock)
    : http(std::move(http)), endpoints(std::move(endpoints)), clock(clock) {}

std::optional<MarketFactsGatherer::Coin> MarketFactsGatherer::coin(const Market& market) {
    const std::string text = market.question + " " + market.groupLabel.value_or("");
    const auto words = MarketMatcher::tokens(text);
    if (words.empty()) return std::nullopt;
    const auto row = std::find_if(std::begin(kCoins), std::end(kCoins),
                                  [&](const CoinRow& coin) { return words.count(coin.word) > 0; });
    if (row == std::end(kCoins)) return std::nullopt;

    Coin coin{.symbol = row->symbol, .name = row->name, .strike = std::nullopt, .lines = {}};
    // The day of "by June 30" is no price line.
    for (const double amount : MarketMatcher::dateFreeNumbers(text)) {
        if (amount >= 0.01 && !MarketMatcher::isYear(amount)) coin.lines.push_back(amount);
    }
    if (coin.lines.empty()) {
        if (words.count("up") && words.count("down")) return coin;
        return std::nullopt;
    }
    coin.strike = coin.lines.back();  // the set gave them in ascending order
    return coin;
}

MarketFactsGatherer::Gathered MarketFactsGatherer::gather(const Market& market, TimePoint now,
                                                          const CancelToken& cancel) const {
    Gathered result{market, MarketFacts{}};
    std::optional<SpotPrice> spotPrice;
    const auto spotTask = [&](const CancelToken& token) { spotPrice = spot(market, now, token); };

    switch (market.venue) {
        case Venue::polymarket: {
            std::optional<PolymarketInfo> info;
            std::optional<std::vector<PricePoint>> week;
            const auto token = market.outcomes.empty() ? std::nullopt : market.outcomes.front().tokenID;
            together({spotTask, [&](const CancelToken& t) { info = polymarketInfo(market, t); },
                      [&](const CancelToken& t) { week = weekPath(token, t); }},
                     cancel);
            if (info) applyPolymarketInfo(*info, now, result.facts);
            if (week) applyWeek(*week, market, now, result.facts);
            break;
        }
        case Venue::kalshi: {
            std::optional<KalshiEvent> event;
            together({spotTask, [&](const CancelToken& t) { event = kalshiEvent(market.venueID, t); }}, cancel);
            if (event) {
                result.market = applyKalshi(*event, market);
                result.facts.openedAt = event->openedAt;
            }
            applyKalshiGame(market, clock->now(), result.facts);
            break;
        }
        case Venue::polymarketUS:
        case Venue::other:
            spotTask(cancel);
            result.facts.move24h = market.priceChange24h;
            break;
    }
    cancel.throwIfCancelled();
    result.facts.spot = std::move(spotPrice);
    return result;
}

std::optional<MarketFactsGatherer::PolymarketInfo> MarketFactsGatherer::polymarketInfo(const Market& market,
                                                                                        const CancelToken& cancel) const {
    std::string body;
    try {
        // An empty slug would ask for the whole listing, whose first market is another one.
        if (market.slug && !market.slug->empty()) {
            body = http.data(endpoints.polymarketGamma + "/markets", {{"slug", *market.slug}}, {}, cancel);
        } else {
            body = http.data(endpoints.polymarketGamma + "/markets/" + percentEncodePathSegment(market.venueID), {}, {},
                             cancel);
        }
    } catch (const Cancelled&) {
        throw;
    } catch (const std::exception&) {
        return std::nullopt;
    }
    const auto reply = json::tryParse(body);
    if (!reply) return std::nullopt;
    const JsonView root = reply->root();
    if (root.isArray()) {
        const auto first = root.elements().begin();
        if (root.size() == 0 || !(*first).isObject()) return std::nullopt;
        return parsePolymarket(*first);
    }
    if (root.isObject()) return parsePolymarket(root);
    return std::nullopt;
}

MarketFactsGatherer::PolymarketInfo MarketFactsGatherer::parsePolymarket(JsonView object) {
    std::optional<JsonView> event;
    if (const auto events = object.member("events");
        events && events->size() > 0 && json::isArrayOf(*events, JsonView::Type::object)) {
        event = *events->elements().begin();
    }

    std::optional<TimePoint> start = isoMember(object, "eventStartTime");
    if (!start) {
        if (const auto text = textMember(object, "gameStartTime")) start = parseSpaced(*text);
    }
    if (!start && event) start = isoMember(*event, "startTime");

    const bool game = object.member("gameStartTime") || object.member("sportsMarketType") ||
                      object.member("eventStartTime");

    PolymarketInfo info;
    info.opened = isoMember(object, "createdAt");
    if (!info.opened) info.opened = isoMember(object, "startDate");
    if (!game) return info;
    info.starts = start;
    if (event && event->size() > 0) {
        info.live = boolMember(*event, "live");
        info.ended = boolMember(*event, "ended");
        if (auto score = textMember(*event, "score"); score && !score->empty()) info.score = std::move(score);
    }
    return info;
}

std::optional<TimePoint> MarketFactsGatherer::parseSpaced(std::string_view text) {
    return GammaMarketDTO::parseSpaced(text);
}

std::optional<std::vector<PricePoint>> MarketFactsGatherer::weekPath(const std::optional<std::string>& tokenID,
                                                                     const CancelToken& cancel) const {
    if (!tokenID) return std::nullopt;
    std::vector<PricePoint> points;
    try {
        const QueryItems query = {{"market", *tokenID}, {"interval", "1w"}, {"fidelity", "60"}};
        points = PolymarketHistory::parseHistory(http.data(endpoints.polymarketClob + "/prices-history", query, {}, cancel));
    } catch (const Cancelled&) {
        throw;
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (points.empty()) return std::nullopt;
    return points;
}

std::optional<MarketFactsGatherer::KalshiEvent> MarketFactsGatherer::kalshiEvent(const std::string& ticker,
                                                                                 const CancelToken& cancel) const {
    const auto dash = ticker.rfind('-');
    if (dash == std::string::npos) return std::nullopt;
    const auto eventTicker = KalshiClient::pathSegment(std::string_view(ticker).substr(0, dash));
    if (!eventTicker) return std::nullopt;

    std::optional<JsonDocument> reply;
    try {
        reply = json::tryParse(http.data(endpoints.kalshiAPI + "/events/" + *eventTicker, {}, {}, cancel));
    } catch (const Cancelled&) {
        throw;
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (!reply) return std::nullopt;
    const JsonView root = reply->root();
    const auto eventObject = root.member("event");
    if (!eventObject || !eventObject->isObject()) return std::nullopt;
    const auto title = textMember(*eventObject, "title");
    if (!title) return std::nullopt;

    KalshiEvent event;
    event.title = *title;
    event.exclusive = boolMember(*eventObject, "mutually_exclusive");
    std::optional<JsonView> list;
    if (const auto top = root.member("markets"); top && json::isArrayOf(*top, JsonView::Type::object)) list = top;
    else if (const auto inner = eventObject->member("markets");
             inner && json::isArrayOf(*inner, JsonView::Type::object)) list = inner;
    if (!list) return event;

    bool openedFound = false;
    for (const JsonView market : list->elements()) {
        const auto entryTicker = textMember(market, "ticker");
        if (!entryTicker) continue;
        if (!openedFound && *entryTicker == ticker) {
            openedFound = true;
            event.openedAt = isoMember(market, "open_time");
        }
        event.markets.push_back(
            {*entryTicker, textMember(market, "yes_sub_title").value_or(""), textMember(market, "title").value_or("")});
    }
    return event;
}

Market MarketFactsGatherer::applyKalshi(const KalshiEvent& event, const Market& market) {
    Market result = market;
    const std::string& title = event.title;
    result.eventTitle = title;
    const auto entry = std::find_if(event.markets.begin(), event.markets.end(),
                                    [&](const KalshiEvent::Entry& e) { return e.ticker == market.venueID; });
    if (entry == event.markets.end()) return result;
    if (entry->yes.empty()) {
        result.question = title + ": " + entry->title;
        return result;
    }
    // A two-team game: each market is one team winning.
    if (event.exclusive && event.markets.size() == 2) {
        const auto other = std::find_if(event.markets.begin(), event.markets.end(),
                                        [&](const KalshiEvent::Entry& e) { return e.ticker != market.venueID; });
        if (other != event.markets.end() && !other->yes.empty() && market.outcomes.size() == 2) {
            result.question = title + ": will " + entry->yes + " win?";
            result.outcomes[0].name = entry->yes;
            result.outcomes[1].name = other->yes;
            return result;
        }
    }
    const bool titleNamesIt = Text::lowercase(title).find(Text::lowercase(entry->yes)) != std::string::npos;
    result.question = title + ": " + (titleNamesIt ? entry->title : entry->yes);
    return result;
}

}  // namespace ondrika
