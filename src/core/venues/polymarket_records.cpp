#include "core/venues/polymarket_records.h"

#include <chrono>
#include <cmath>
#include <memory>

#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include "core/util/dates.h"
#include "core/util/text.h"
#include "core/util/web_address.h"

namespace ondrika {
namespace {

void requireObject(JsonView json) {
    if (!json.isObject()) throw DecodeError("", "Expected object");
}

GammaMarketDTO::EventDTO eventFromJson(JsonView json) {
    requireObject(json);
    return {json::optionalString(json, "title"), json::optionalString(json, "category"),
            json::optionalString(json, "slug"),  json::optionalBool(json, "negRiskAugmented"),
            json::optionalBool(json, "live"),    json::optionalBool(json, "ended")};
}

GammaMarketDTO::TagDTO tagFromJson(JsonView json) {
    requireObject(json);
    return {json::optionalString(json, "label")};
}

// Never fails: the rate is a number, a numeric string, or absent.
GammaMarketDTO::FeeScheduleDTO feeScheduleFromJson(JsonView json) {
    return {json::lenientNumber(json, "rate")};
}

std::string marketID(JsonView json) {
    if (const auto id = json::lenientString(json, "id")) return *id;
    if (const auto number = json::lenientInteger(json, "id")) return std::to_string(*number);
    return "0";
}

// A lenient list: any failure inside it leaves the whole list absent.
template <class Decode>
auto lenientList(JsonView json, const char* key, Decode decode) -> std::optional<std::vector<decltype(decode(json))>> {
    const auto value = json::find(json, key);
    if (!value || !value->isArray()) return std::nullopt;
    try {
        return json::list(*value, decode);
    } catch (const DecodeError&) {
        return std::nullopt;
    }
}

std::optional<std::string> tagCategory(JsonView json) {
    const auto tags = lenientList(json, "tags", tagFromJson);
    if (!tags) return std::nullopt;
    std::string joined;
    for (const auto& tag : *tags) {
        if (!tag.label || tag.label->empty()) continue;
        if (!joined.empty()) joined += ", ";
        joined += *tag.label;
    }
    if (joined.empty()) return std::nullopt;
    return joined;
}

std::optional<double> feeRateFrom(JsonView json) {
    const auto enabled = json::lenientBool(json, "feesEnabled");
    if (!enabled) return std::nullopt;
    if (!*enabled) return 0.0;
    const auto schedule = json::find(json, "feeSchedule");
    if (!schedule || !schedule->isObject()) return std::nullopt;
    return feeScheduleFromJson(*schedule).rate;
}

// Only one text is read: an unreadable "gameStartTime" does not fall back to "eventStartTime".
std::optional<TimePoint> startTimeFrom(JsonView json) {
    auto text = json::lenientString(json, "gameStartTime");
    if (!text) text = json::lenientString(json, "eventStartTime");
    if (!text) return std::nullopt;
    if (const auto spaced = GammaMarketDTO::parseSpaced(*text)) return spaced;
    return DateParsing::parse(*text);
}

std::optional<double> lenientWithFallback(JsonView json, const char* first, const char* second) {
    if (const auto value = json::lenientNumber(json, first)) return value;
    return json::lenientNumber(json, second);
}

}  // namespace

std::vector<std::string> GammaMarketDTO::stringArray(const std::optional<std::string>& text) {
    if (!text) return {};
    auto items = json::stringList(*text);
    return items ? std::move(*items) : std::vector<std::string>{};
}

std::vector<double> GammaMarketDTO::numberArray(const std::optional<std::string>& text) {
    std::vector<double> result;
    for (const auto& item : stringArray(text)) {
        // A price text as the venue writes it ("0.535"); only finite decimal numbers read.
        if (const auto number = json::numberFromText(item)) result.push_back(*number);
    }
    return result;
}

namespace {

// The venue's usual form, "2026-03-01 18:30:00+00" (offset +HH, +HHMM or +HH:MM), read without
// ICU; nullopt for anything else, which the formatter then decides. Agrees with the formatter on
// every text it reads.
std::optional<TimePoint> parseCommonSpaced(std::string_view text) {
    if (text.size() < 22 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' ||
        text[16] != ':' || (text[19] != '+' && text[19] != '-')) {
        return std::nullopt;
    }
    const auto digits = [&](std::size_t at, std::size_t count) -> std::optional<int> {
        int value = 0;
        for (std::size_t i = at; i < at + count; ++i) {
            if (text[i] < '0' || text[i] > '9') return std::nullopt;
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    const auto year = digits(0, 4), month = digits(5, 2), day = digits(8, 2);
    const auto hour = digits(11, 2), minute = digits(14, 2), second = digits(17, 2);
    const auto offsetHours = digits(20, 2);
    std::optional<int> offsetMinutes = 0;
    if (text.size() == 24) offsetMinutes = digits(22, 2);
    else if (text.size() == 25 && text[22] == ':') offsetMinutes = digits(23, 2);
    else if (text.size() != 22) return std::nullopt;
    if (!year || !month || !day || !hour || !minute || !second || !offsetHours || !offsetMinutes) return std::nullopt;
    if (*year < 1000 || *hour > 23 || *minute > 59 || *second > 59 || *offsetHours > 23 || *offsetMinutes > 59) {
        return std::nullopt;
    }
    const std::chrono::year_month_day date{std::chrono::year(*year), std::chrono::month(unsigned(*month)),
                                           std::chrono::day(unsigned(*day))};
    if (!date.ok()) return std::nullopt;
    const double offset = (text[19] == '-' ? -1 : 1) * (*offsetHours * 3600.0 + *offsetMinutes * 60.0);
    const double seconds = double(std::chrono::sys_days(date).time_since_epoch().count()) * 86400.0 +
                           *hour * 3600.0 + *minute * 60.0 + *second - offset;
    return fromSecondsSinceEpoch(seconds);
}

}  // namespace

std::optional<TimePoint> GammaMarketDTO::parseSpaced(std::string_view text) {
    if (const auto common = parseCommonSpaced(text)) return common;
    // Building a formatter costs far more than a parse; each thread keeps its own.
    thread_local const std::unique_ptr<icu::SimpleDateFormat> shared = [] {
        UErrorCode status = U_ZERO_ERROR;
        auto format = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString("yyyy-MM-dd HH:mm:ssx", -1, US_INV),
                                                              icu::Locale("en_US_POSIX"), status);
        if (U_FAILURE(status)) return std::unique_ptr<icu::SimpleDateFormat>();
        std::unique_ptr<icu::TimeZone> utc(icu::TimeZone::createTimeZone(icu::UnicodeString("UTC", -1, US_INV)));
        format->setTimeZone(*utc);
        format->setLenient(false);
        return format;
    }();
    if (!shared) return std::nullopt;
    icu::SimpleDateFormat& format = *shared;
    const icu::UnicodeString input = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    icu::ParsePosition position(0);
    const UDate date = format.parse(input, position);
    if (position.getErrorIndex() >= 0 || position.getIndex() != input.length()) return std::nullopt;
    // Through the clamping conversion: a far year ("9999-12-31 00:00:00+00") lies past the clock's
    // reach and must not wrap round to a date in the past.
    return fromSecondsSinceEpoch(date / 1000);
}

GammaMarketDTO gammaMarketFromJson(JsonView json) {
    requireObject(json);
    GammaMarketDTO dto;
    dto.id = marketID(json);
    dto.closed = json::lenientBool(json, "closed");
    dto.active = json::lenientBool(json, "active");
    dto.negRisk = json::lenientBool(json, "negRisk");
    dto.question = json::requireString(json, "question");
    dto.conditionId = json::optionalString(json, "conditionId");
    dto.slug = json::optionalString(json, "slug");
    dto.description = json::optionalString(json, "description");
    dto.category = json::optionalString(json, "category");
    if (!dto.category) dto.category = tagCategory(json);
    dto.endDate = json::optionalString(json, "endDate");
    dto.image = json::optionalString(json, "image");
    dto.outcomes = json::optionalString(json, "outcomes");
    dto.outcomePrices = json::optionalString(json, "outcomePrices");
    dto.clobTokenIds = json::optionalString(json, "clobTokenIds");
    dto.volume = lenientWithFallback(json, "volumeNum", "volume");
    dto.volume24hr = json::lenientNumber(json, "volume24hr");
    dto.liquidity = lenientWithFallback(json, "liquidityNum", "liquidity");
    dto.bestBid = json::lenientNumber(json, "bestBid");
    dto.bestAsk = json::lenientNumber(json, "bestAsk");
    dto.oneDayPriceChange = json::lenientNumber(json, "oneDayPriceChange");
    dto.events = lenientList(json, "events", eventFromJson);
    dto.takerFeeRate = feeRateFrom(json);
    // Short crypto markets send fees on with a null schedule: a fee is charged at a rate no one
    // told us, which is not the same as no fee.
    dto.feesUnstated = json::lenientBool(json, "feesEnabled").value_or(false) && !dto.takerFeeRate;
    dto.groupItemTitle = json::lenientString(json, "groupItemTitle");
    dto.gameStart = startTimeFrom(json);
    return dto;
}

std::vector<GammaMarketDTO> gammaMarketsFromJson(JsonView json) { return json::list(json, gammaMarketFromJson); }

GammaEventDTO gammaEventFromJson(JsonView json) {
    requireObject(json);
    GammaEventDTO event{json::optionalString(json, "title"), json::optionalString(json, "slug"),
                        json::optionalBool(json, "negRiskAugmented"), std::nullopt};
    if (json::find(json, "markets")) event.markets = json::requireList(json, "markets", gammaMarketFromJson);
    return event;
}

std::optional<GameStatus> GammaMarketDTO::gameStatus(TimePoint now) const {
    if (!gameStart) return std::nullopt;
    const EventDTO* first = events && !events->empty() ? &events->front() : nullptr;
    if (first && first->ended.value_or(false)) return GameStatus::ended;
    if (first && first->live.value_or(false)) return GameStatus::live;
    if (*gameStart > now) return GameStatus::upcoming;
    return std::nullopt;
}

std::optional<Market> GammaMarketDTO::toMarket(TimePoint now) const {
    const auto names = stringArray(outcomes);
    const auto prices = numberArray(outcomePrices);
    const auto tokens = stringArray(clobTokenIds);
    if (names.empty() || names.size() != prices.size()) return std::nullopt;

    const EventDTO* first = events && !events->empty() ? &events->front() : nullptr;
    Market market;
    market.venue = Venue::polymarket;
    market.venueID = id;
    market.conditionID = conditionId;
    market.slug = slug;
    market.question = question;
    market.details = description.value_or("");
    market.category = category ? category : (first ? first->category : std::nullopt);
    for (std::size_t i = 0; i < names.size(); ++i) {
        market.outcomes.push_back(
            {names[i], prices[i], i < tokens.size() ? std::optional<std::string>(tokens[i]) : std::nullopt});
    }
    market.volumeTotal = volume.value_or(0);
    market.volume24h = volume24hr.value_or(0);
    market.liquidity = liquidity.value_or(0);
    market.bestBid = bestBid;
    market.bestAsk = bestAsk;
    market.priceChange24h = oneDayPriceChange;
    if (endDate) market.endDate = DateParsing::parse(*endDate);
    // The application shows the image: only a web address (no file, no script) is kept.
    if (image && isWebAddress(*image)) market.imageURL = image;
    market.takerFeeRate = takerFeeRate;
    market.feesUnstated = feesUnstated;
    market.eventTitle = first ? first->title : std::nullopt;
    if (groupItemTitle && !groupItemTitle->empty()) market.groupLabel = groupItemTitle;
    market.eventSlug = first ? first->slug : std::nullopt;
    market.exclusive = negRisk;
    if (negRisk.value_or(false)) market.exhaustive = first ? !first->negRiskAugmented.value_or(false) : true;
    market.gameStartTime = gameStart;
    market.gameStatus = gameStatus(now);
    return market;
}

DataTradeDTO dataTradeFromJson(JsonView json) {
    requireObject(json);
    DataTradeDTO dto;
    dto.proxy_wallet = json::requireString(json, "proxy_wallet");
    dto.side = json::requireString(json, "side");
    dto.token_id = json::requireString(json, "token_id");
    dto.condition_id = json::requireString(json, "condition_id");
    dto.size = json::requireNumber(json, "size");
    dto.price = json::requireNumber(json, "price");
    dto.timestamp = json::requireNumber(json, "timestamp");
    dto.title = json::optionalString(json, "title");
    dto.slug = json::optionalString(json, "slug");
    dto.outcome = json::optionalString(json, "outcome");
    dto.name = json::optionalString(json, "name");
    dto.pseudonym = json::optionalString(json, "pseudonym");
    dto.transaction_hash = json::optionalString(json, "transaction_hash");
    return dto;
}

DataPositionDTO dataPositionFromJson(JsonView json) {
    requireObject(json);
    DataPositionDTO dto;
    dto.proxy_wallet = json::requireString(json, "proxy_wallet");
    dto.token_id = json::requireString(json, "token_id");
    dto.condition_id = json::requireString(json, "condition_id");
    dto.current_size = json::optionalNumber(json, "current_size");
    dto.avg_price = json::optionalNumber(json, "avg_price");
    dto.current_price = json::optionalNumber(json, "current_price");
    dto.current_value = json::optionalNumber(json, "current_value");
    dto.total_pnl = json::optionalNumber(json, "total_pnl");
    dto.percent_pnl = json::optionalNumber(json, "percent_pnl");
    dto.title = json::optionalString(json, "title");
    dto.slug = json::optionalString(json, "slug");
    dto.outcome = json::optionalString(json, "outcome");
    return dto;
}

LeaderboardDTO leaderboardRowFromJson(JsonView json) {
    requireObject(json);
    LeaderboardDTO dto;
    dto.rank = json::requireInteger(json, "rank");
    dto.user_id = json::requireString(json, "user_id");
    dto.pnl = json::requireNumber(json, "pnl");
    dto.volume = json::optionalNumber(json, "volume");
    dto.user_name = json::optionalString(json, "user_name");
    return dto;
}

std::optional<PublicTrade> DataTradeDTO::toTrade() const {
    const std::string upper = Text::uppercase(side);
    std::optional<TradeSide> tradeSide;
    if (upper == "BUY") tradeSide = TradeSide::buy;
    else if (upper == "SELL") tradeSide = TradeSide::sell;
    else return std::nullopt;
    // No trade anyone made: one such row would make its market's large-trader flow infinite.
    if (!(price >= 0 && price <= 1) || !(std::isfinite(size) && size > 0)) return std::nullopt;

    PublicTrade trade;
    trade.venue = Venue::polymarket;
    trade.wallet = proxy_wallet;
    if (name && !name->empty()) trade.traderName = name;
    else if (pseudonym && !pseudonym->empty()) trade.traderName = pseudonym;
    trade.side = *tradeSide;
    trade.tokenID = token_id;
    trade.conditionID = condition_id;
    trade.outcome = outcome.value_or("?");
    trade.marketTitle = title.value_or("Unknown market");
    trade.marketSlug = slug;
    trade.size = size;
    trade.price = price;
    trade.timestamp = fromSecondsSinceEpoch(timestamp);
    trade.transactionHash = transaction_hash;
    return trade;
}

WalletPosition DataPositionDTO::toPosition() const {
    return {proxy_wallet,
            token_id,
            condition_id,
            title.value_or("Unknown market"),
            slug,
            outcome.value_or("?"),
            current_size.value_or(0),
            avg_price.value_or(0),
            current_price.value_or(0),
            current_value.value_or(0),
            total_pnl.value_or(0),
            percent_pnl.value_or(0)};
}

LeaderboardEntry LeaderboardDTO::toEntry() const {
    return {rank, user_id, user_name ? *user_name : walletLabel(user_id), pnl, volume.value_or(0)};
}

}  // namespace ondrika
