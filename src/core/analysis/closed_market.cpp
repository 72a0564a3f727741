#include "core/analysis/closed_market.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <set>
#include <string_view>
#include <type_traits>
#include <variant>

#include "core/util/text.h"
#include "core/venues/kalshi_client.h"

namespace ondrika::ClosedMarket {
namespace {

// A price this high marks the outcome that won.
constexpr double kWinningPrice = 0.99;
constexpr const char* kNothingLeft = ". There's nothing left to trade on it.";

std::string inQuotes(std::string_view text) { return "\u201C" + std::string(text) + "\u201D"; }

std::string waitingToSettle(std::string_view name) {
    return "That market has closed and is waiting to settle, so there's nothing left to trade. " + inQuotes(name);
}

std::optional<std::string> stringMember(JsonView object, std::string_view key) {
    const auto value = object.member(key);
    if (!value || !value->isString()) return std::nullopt;
    return std::string(value->string());
}

std::optional<double> decimal(std::string_view text) {
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::vector<std::string> outcomes(JsonView market) { return strings(market.member("outcomes")); }

// The prices that read as numbers, in order; the others are skipped.
std::vector<double> prices(JsonView market) {
    std::vector<double> result;
    for (const auto& text : strings(market.member("outcomePrices"))) {
        if (const auto price = decimal(text)) result.push_back(*price);
    }
    return result;
}

bool isYesNo(const std::vector<std::string>& names) {
    std::set<std::string> lower;
    for (const auto& name : names) lower.insert(Text::lowercase(name));
    return lower == std::set<std::string>{"yes", "no"};
}

bool isMoneyline(JsonView market) { return stringMember(market, "sportsMarketType") == "moneyline"; }

bool isClosed(JsonView market) {
    const auto closed = market.member("closed");
    return closed && closed->isBool() && closed->boolean();
}

double volume(JsonView market) {
    const auto value = market.member("volumeNum");
    if (!value) return 0;
    if (value->isNumber()) return value->number();
    if (value->isString()) return decimal(value->string()).value_or(0);
    return 0;
}

// The body of a successful GET read as JSON; none for any failure but cancellation.
std::optional<JsonDocument> fetch(const HTTPClient& http, const std::string& url, const QueryItems& query,
                                  const CancelToken& cancel) {
    try {
        return json::tryParse(http.data(url, query, {}, cancel));
    } catch (const Cancelled&) {
        throw;
    } catch (const Error&) {
        return std::nullopt;
    }
}

// The objects of a JSON array; none when the value is not an array of objects only.
std::optional<std::vector<JsonView>> objects(JsonView value) {
    if (!json::isArrayOf(value, JsonView::Type::object)) return std::nullopt;
    std::vector<JsonView> result;
    for (const JsonView element : value.elements()) result.push_back(element);
    return result;
}

}  // namespace

std::vector<std::string> strings(const std::optional<JsonView>& value) {
    if (!value) return {};
    if (json::isArrayOf(*value, JsonView::Type::string)) {
        std::vector<std::string> result;
        for (const JsonView element : value->elements()) result.emplace_back(element.string());
        return result;
    }
    if (value->isString()) return json::stringList(value->string()).value_or(std::vector<std::string>{});
    return {};
}

std::optional<std::string> describe(JsonView market, const std::optional<std::string>& title,
                                    const std::optional<std::string>& score, bool many) {
    if (!isClosed(market)) return std::nullopt;
    const std::string name = stringMember(market, "question").value_or(title.value_or("This market"));
    const std::string scoreText = score ? " (final score " + *score + ")" : "";

    const std::vector<std::string> names = outcomes(market);
    const std::vector<double> paid = prices(market);
    std::optional<std::string> winner;
    if (!names.empty() && names.size() == paid.size()) {
        for (std::size_t i = 0; i < paid.size() && !winner; ++i) {
            if (paid[i] >= kWinningPrice) winner = names[i];
        }
    }
    if (!winner) return waitingToSettle(name);

    const std::string result = isYesNo(names) ? "it settled " + *winner : *winner + " won";
    const std::string note = many && title && *title != name ? " (the main market on that page)" : "";
    return "That market has closed: " + inQuotes(name) + note + " is over and " + result + scoreText + kNothingLeft;
}

std::optional<std::string> describeEvent(JsonView event, const std::vector<JsonView>& markets) {
    const std::optional<std::string> title = stringMember(event, "title");

    bool anyMoneyline = false;
    bool allYesNo = true;
    for (const JsonView market : markets) {
        anyMoneyline = anyMoneyline || isMoneyline(market);
        allYesNo = allYesNo && isYesNo(outcomes(market));
    }
    if (!anyMoneyline && markets.size() >= 2 && allYesNo) {
        std::vector<JsonView> winners;
        for (const JsonView market : markets) {
            const std::vector<double> paid = prices(market);
            if (isClosed(market) && !paid.empty() && paid.front() >= kWinningPrice) winners.push_back(market);
        }
        if (winners.size() == 1) {
            if (const auto question = stringMember(winners.front(), "question")) {
                return "That page's markets have closed: " + inQuotes(title.value_or("this event")) + " settled on " +
                       inQuotes(*question) + kNothingLeft;
            }
        }
    }

    if (markets.empty()) return std::nullopt;
    std::size_t main = 0;
    bool moneylineFound = false;
    for (std::size_t i = 0; i < markets.size(); ++i) {
        if (isMoneyline(markets[i])) {
            main = i;
            moneylineFound = true;
            break;
        }
    }
    if (!moneylineFound) {
        for (std::size_t i = 1; i < markets.size(); ++i) {
            if (volume(markets[i]) > volume(markets[main])) main = i;
        }
    }
    std::optional<std::string> score = stringMember(event, "score");
    if (score && score->empty()) score.reset();
    return describe(markets[main], title, score, markets.size() > 1);
}

std::optional<std::string> polymarketEvent(const std::string& slug, const HTTPClient& http,
                                           const Endpoints& endpoints, const CancelToken& cancel) {
    const auto body = fetch(http, endpoints.polymarketGamma + "/events", {{"slug", slug}, {"closed", "true"}}, cancel);
    if (!body) return std::nullopt;
    const auto events = objects(body->root());
    if (!events || events->empty()) return std::nullopt;
    const JsonView event = events->front();
    const auto markets = event.member("markets");
    if (!markets) return std::nullopt;
    const auto list = objects(*markets);
    if (!list || list->empty()) return std::nullopt;
    return describeEvent(event, *list);
}

std::optional<std::string> polymarketMarket(const std::string& slug, const HTTPClient& http,
                                            const Endpoints& endpoints, const CancelToken& cancel) {
    const auto body = fetch(http, endpoints.polymarketGamma + "/markets", {{"slug", slug}, {"closed", "true"}}, cancel);
    if (!body) return std::nullopt;
    const auto markets = objects(body->root());
    if (!markets || markets->empty()) return std::nullopt;
    return describe(markets->front(), std::nullopt, std::nullopt, false);
}

std::optional<std::string> kalshi(const std::string& ticker, const HTTPClient& http, const Endpoints& endpoints,
                                  const CancelToken& cancel) {
    // The ticker comes from a pasted link: one that could change the request's path is not asked for.
    const auto segment = KalshiClient::pathSegment(ticker);
    if (!segment) return std::nullopt;
    const auto body = fetch(http, endpoints.kalshiAPI + "/markets/" + *segment, {}, cancel);
    if (!body) return std::nullopt;
    const auto market = body->root().member("market");
    if (!market || !market->isObject()) return std::nullopt;
    const auto status = stringMember(*market, "status");
    if (!status || !KalshiMarketDTO::closedStatus(*status)) return std::nullopt;

    const std::string name = stringMember(*market, "title").value_or(ticker);
    const std::string result = Text::lowercase(stringMember(*market, "result").value_or(""));
    if (result != "yes" && result != "no") return waitingToSettle(name);
    const std::optional<std::string> subTitle = stringMember(*market, "yes_sub_title");
    const std::string side =
        subTitle && !subTitle->empty() ? *subTitle + ": " + result : (result == "yes" ? "Yes" : "No");
    return "That market has closed: " + inQuotes(name) + " settled " + side + kNothingLeft;
}

std::optional<std::string> explain(const MarketLink& link, const HTTPClient& http, const Endpoints& endpoints,
                                   const CancelToken& cancel) {
    return std::visit(
        [&](const auto& page) -> std::optional<std::string> {
            using Page = std::decay_t<decltype(page)>;
            if constexpr (std::is_same_v<Page, MarketLink::PolymarketEvent>) {
                if (page.market) {
                    if (auto sentence = polymarketMarket(*page.market, http, endpoints, cancel)) return sentence;
                }
                return polymarketEvent(page.slug, http, endpoints, cancel);
            } else if constexpr (std::is_same_v<Page, MarketLink::PolymarketMarket>) {
                return polymarketMarket(page.slug, http, endpoints, cancel);
            } else if constexpr (std::is_same_v<Page, MarketLink::Kalshi>) {
                return kalshi(page.ticker, http, endpoints, cancel);
            } else {
                return std::nullopt;  // Polymarket US pages are not looked up
            }
        },
        link.value);
}

}  // namespace ondrika::ClosedMarket
