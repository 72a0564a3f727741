#include "core/facts/market_facts.h"

#include <charconv>
#include <climits>
#include <cmath>

#include "core/util/json_table.h"
#include "core/util/tolerance.h"

namespace ondrika {
namespace {

// A whole decimal integer: an optional sign, then digits, nothing else (and no overflow).
std::optional<long long> wholeNumber(std::string_view text) {
    const bool negative = !text.empty() && text.front() == '-';
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    unsigned long long magnitude = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if (magnitude > static_cast<unsigned long long>(LLONG_MAX) + (negative ? 1 : 0)) return std::nullopt;
    return negative ? static_cast<long long>(0ULL - magnitude) : static_cast<long long>(magnitude);
}

bool startsWithBo(std::string_view piece) {
    return piece.size() >= 2 && (piece[0] == 'b' || piece[0] == 'B') && (piece[1] == 'o' || piece[1] == 'O');
}

}  // namespace

const char* rawValue(MarketFacts::GameState state) {
    switch (state) {
        case MarketFacts::GameState::upcoming: return "upcoming";
        case MarketFacts::GameState::live: return "live";
        case MarketFacts::GameState::finished: return "finished";
    }
    return "upcoming";
}

std::optional<double> SpotPrice::distance() const {
    if (!strike) return std::nullopt;
    return (*strike - price) / price;
}

std::optional<double> MarketFacts::burst() const {
    if (!burstFrom || !burstTo) return std::nullopt;
    return *burstTo - *burstFrom;
}

bool MarketFacts::sharpDayChange(double change) { return Tolerance::atLeast(std::abs(change), 0.1); }

bool MarketFacts::sharpBurst(double change) { return Tolerance::atLeast(std::abs(change), 0.08); }

bool MarketFacts::sharpMove() const {
    if (move24h && sharpDayChange(*move24h)) return true;
    if (high24h && low24h && *high24h >= *low24h && sharpDayChange(*high24h - *low24h)) return true;
    if (burstFrom && burstTo && sharpBurst(*burstTo - *burstFrom)) return true;
    return false;
}

std::optional<std::string> MarketFacts::scoreText() const {
    if (!score) return std::nullopt;
    std::vector<std::string_view> pieces;
    std::string_view rest = *score;
    while (true) {
        const std::size_t bar = rest.find('|');
        const std::string_view piece = rest.substr(0, bar);
        if (!piece.empty()) pieces.push_back(piece);
        if (bar == std::string_view::npos) break;
        rest.remove_prefix(bar + 1);
    }
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (!startsWithBo(pieces[i])) continue;
        // Only the first piece that starts with "bo" counts, and never the first piece itself.
        if (i == 0) return score;
        const auto games = wholeNumber(pieces[i].substr(2));
        if (!games) return score;
        return std::string(pieces[i - 1]) + ", best of " + std::to_string(*games);
    }
    return score;
}

namespace {

const auto kSpotPriceFields = json::fields(
    json::field("asset", &SpotPrice::asset), json::field("name", &SpotPrice::name),
    json::field("price", &SpotPrice::price), json::field("source", &SpotPrice::source),
    json::field("at", &SpotPrice::at), json::field("strike", &SpotPrice::strike),
    json::field("volatility", &SpotPrice::volatility), json::field("volatilityDays", &SpotPrice::volatilityDays),
    json::field("roughYes", &SpotPrice::roughYes), json::field("roughKind", &SpotPrice::roughKind),
    json::field("wanted", &SpotPrice::wanted));

}  // namespace

Json toJson(const SpotPrice& spot) { return json::write(spot, kSpotPriceFields); }
SpotPrice spotPriceFromJson(JsonView json) { return json::read<SpotPrice>(json, kSpotPriceFields); }

namespace {

const auto kMarketFactsFields = json::fields(
    json::field("openedAt", &MarketFacts::openedAt), json::field("startsAt", &MarketFacts::startsAt),
    json::field("game", &MarketFacts::game,
                json::caseWord<MarketFacts::allGameStates>()),
    json::field("score", &MarketFacts::score), json::field("move24h", &MarketFacts::move24h),
    json::field("move7d", &MarketFacts::move7d),
    json::field("spot", &MarketFacts::spot, json::nestedRecord<SpotPrice>(toJson, spotPriceFromJson)),
    json::field("high24h", &MarketFacts::high24h), json::field("low24h", &MarketFacts::low24h),
    json::field("dayStart", &MarketFacts::dayStart), json::field("burstFrom", &MarketFacts::burstFrom),
    json::field("burstTo", &MarketFacts::burstTo), json::field("burstStart", &MarketFacts::burstStart),
    json::field("burstEnd", &MarketFacts::burstEnd));

}  // namespace

Json toJson(const MarketFacts& facts) { return json::write(facts, kMarketFactsFields); }

MarketFacts marketFactsFromJson(JsonView json) {
    // Every key is optional, so without this a stored number or text would read as empty facts.
    if (!json.isObject()) throw DecodeError("", "Expected object");
    return json::read<MarketFacts>(json, kMarketFactsFields);
}

}  // namespace ondrika
