#include "core/facts/market_facts.h"

#include <charconv>
#include <climits>
#include <cmath>

#include "core/util/json_records.h"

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

auto gameWords() {
    return [](MarketFacts::GameState state) { return rawValue(state); };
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

bool MarketFacts::sharpMove() const {
    if (move24h && std::abs(*move24h) >= 0.1) return true;
    if (high24h && low24h && *high24h - *low24h >= 0.099999999) return true;
    if (burstFrom && burstTo && std::abs(*burstTo - *burstFrom) >= 0.079999999) return true;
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

Json toJson(const SpotPrice& spot) {
    Json json = Json::object();
    json["asset"] = spot.asset;
    json["name"] = spot.name;
    json::put(json, "price", spot.price);
    json["source"] = spot.source;
    json::putDate(json, "at", spot.at);
    json::put(json, "strike", spot.strike);
    json::put(json, "volatility", spot.volatility);
    json::putOptional(json, "volatilityDays", spot.volatilityDays);
    json::put(json, "roughYes", spot.roughYes);
    json::putOptional(json, "roughKind", spot.roughKind);
    json::putOptional(json, "wanted", spot.wanted);
    return json;
}

Json toJson(const MarketFacts& facts) {
    Json json = Json::object();
    json::putDate(json, "openedAt", facts.openedAt);
    json::putDate(json, "startsAt", facts.startsAt);
    if (facts.game) json["game"] = rawValue(*facts.game);
    json::putOptional(json, "score", facts.score);
    json::put(json, "move24h", facts.move24h);
    json::put(json, "move7d", facts.move7d);
    if (facts.spot) json["spot"] = toJson(*facts.spot);
    json::put(json, "high24h", facts.high24h);
    json::put(json, "low24h", facts.low24h);
    json::putDate(json, "dayStart", facts.dayStart);
    json::put(json, "burstFrom", facts.burstFrom);
    json::put(json, "burstTo", facts.burstTo);
    json::putDate(json, "burstStart", facts.burstStart);
    json::putDate(json, "burstEnd", facts.burstEnd);
    return json;
}

SpotPrice spotPriceFromJson(JsonView json) {
    return SpotPrice{
        .asset = json::requireString(json, "asset"),
        .name = json::requireString(json, "name"),
        .price = json::requireNumber(json, "price"),
        .source = json::requireString(json, "source"),
        .at = json::requireDate(json, "at"),
        .strike = json::optionalNumber(json, "strike"),
        .volatility = json::optionalNumber(json, "volatility"),
        .volatilityDays = json::optionalInteger(json, "volatilityDays"),
        .roughYes = json::optionalNumber(json, "roughYes"),
        .roughKind = json::optionalString(json, "roughKind"),
        .wanted = json::optionalString(json, "wanted"),
    };
}

MarketFacts marketFactsFromJson(JsonView json) {
    // Every key is optional, so without this a stored number or text would read as empty facts.
    if (!json.isObject()) throw DecodeError("", "Expected object");
    return MarketFacts{
        .openedAt = json::optionalDate(json, "openedAt"),
        .startsAt = json::optionalDate(json, "startsAt"),
        .game = json::optionalWord(json, "game", MarketFacts::allGameStates, gameWords()),
        .score = json::optionalString(json, "score"),
        .move24h = json::optionalNumber(json, "move24h"),
        .move7d = json::optionalNumber(json, "move7d"),
        .spot = json::optionalNested(json, "spot", spotPriceFromJson),
        .high24h = json::optionalNumber(json, "high24h"),
        .low24h = json::optionalNumber(json, "low24h"),
        .dayStart = json::optionalDate(json, "dayStart"),
        .burstFrom = json::optionalNumber(json, "burstFrom"),
        .burstTo = json::optionalNumber(json, "burstTo"),
        .burstStart = json::optionalDate(json, "burstStart"),
        .burstEnd = json::optionalDate(json, "burstEnd"),
    };
}

}  // namespace ondrika
