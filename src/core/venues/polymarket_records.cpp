#include "core/venues/polymarket_records.h"

#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>

#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include "core/util/dates.h"
#include "core/util/json_fields.h"
#include "core/util/text.h"
#include "core/util/web_address.h"

namespace ondrika {
namespace {

void requireObject(JsonView json) {
    if (!json.isObject()) throw DecodeError("", "Expected object");
}

// The members an event inside a market record reads; events hold a few dozen.
enum EventField : int { eTitle, eCategory, eSlug, eNegRiskAugmented, eLive, eEnded, eventFieldCount };

// A member name against a name read here: a comparison of a known size, a few loads.
template <std::size_t N>
bool is(std::string_view key, const char (&name)[N]) {
    return key.size() == N - 1 && std::memcmp(key.data(), name, N - 1) == 0;
}

int eventFieldOf(std::string_view key) {
    switch (key.size()) {
        case 4: return key[0] == 's' ? (is(key, "slug") ? eSlug : -1) : (is(key, "live") ? eLive : -1);
        case 5: return key[0] == 't' ? (is(key, "title") ? eTitle : -1) : (is(key, "ended") ? eEnded : -1);
        case 8: return is(key, "category") ? eCategory : -1;
        case 16: return is(key, "negRiskAugmented") ? eNegRiskAugmented : -1;
        default: return -1;
    }
}

GammaMarketDTO::EventDTO eventFromJson(JsonView json) {
    requireObject(json);
    const auto picked = json::pick<eventFieldCount>(json, eventFieldOf);
    return {json::optionalStringOf(picked[eTitle], "title"), json::optionalStringOf(picked[eCategory], "category"),
            json::optionalStringOf(picked[eSlug], "slug"),
            json::optionalBoolOf(picked[eNegRiskAugmented], "negRiskAugmented"),
            json::optionalBoolOf(picked[eLive], "live"), json::optionalBoolOf(picked[eEnded], "ended")};
}

GammaMarketDTO::TagDTO tagFromJson(JsonView json) {
    requireObject(json);
    return {json::optionalString(json, "label")};
}

// Never fails: the rate is a number, a numeric string, or absent.
GammaMarketDTO::FeeScheduleDTO feeScheduleFromJson(JsonView json) {
    return {json::lenientNumber(json, "rate")};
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

namespace {

// The members a market record reads, found in one walk over the object.
enum Field : int {
    fId, fClosed, fActive, fNegRisk, fQuestion, fConditionId, fSlug, fDescription, fCategory, fTags, fEndDate,
    fImage, fOutcomes, fOutcomePrices, fClobTokenIds, fVolumeNum, fVolume, fVolume24hr, fLiquidityNum, fLiquidity,
    fBestBid, fBestAsk, fOneDayPriceChange, fEvents, fFeesEnabled, fFeeSchedule, fGroupItemTitle, fGameStartTime,
    fEventStartTime, fieldCount
};

// A market object holds about a hundred members; most lengths match no name read here, and a
// name of the right length is told by a byte or two before it is compared whole.
int fieldOf(std::string_view key) {
    const auto pick = [](bool match, Field field) { return match ? int(field) : -1; };
    switch (key.size()) {
        case 2: return pick(is(key, "id"), fId);
        case 4: return key[0] == 's' ? pick(is(key, "slug"), fSlug) : pick(is(key, "tags"), fTags);
        case 5: return pick(is(key, "image"), fImage);
        case 6:
            switch (key[0]) {
                case 'c': return pick(is(key, "closed"), fClosed);
                case 'a': return pick(is(key, "active"), fActive);
                case 'v': return pick(is(key, "volume"), fVolume);
                case 'e': return pick(is(key, "events"), fEvents);
                default: return -1;
            }
        case 7:
            switch (key[0]) {
                case 'n': return pick(is(key, "negRisk"), fNegRisk);
                case 'e': return pick(is(key, "endDate"), fEndDate);
                case 'b': return key[4] == 'B' ? pick(is(key, "bestBid"), fBestBid) : pick(is(key, "bestAsk"), fBestAsk);
                default: return -1;
            }
        case 8:
            switch (key[0]) {
                case 'q': return pick(is(key, "question"), fQuestion);
                case 'c': return pick(is(key, "category"), fCategory);
                case 'o': return pick(is(key, "outcomes"), fOutcomes);
                default: return -1;
            }
        case 9: return key[0] == 'v' ? pick(is(key, "volumeNum"), fVolumeNum) : pick(is(key, "liquidity"), fLiquidity);
        case 10: return pick(is(key, "volume24hr"), fVolume24hr);
        case 11:
            switch (key[0]) {
                case 'c': return pick(is(key, "conditionId"), fConditionId);
                case 'd': return pick(is(key, "description"), fDescription);
                case 'f': return key[3] == 's' ? pick(is(key, "feesEnabled"), fFeesEnabled)
                                               : pick(is(key, "feeSchedule"), fFeeSchedule);
                default: return -1;
            }
        case 12: return key[0] == 'c' ? pick(is(key, "clobTokenIds"), fClobTokenIds) : pick(is(key, "liquidityNum"), fLiquidityNum);
        case 13: return key[0] == 'o' ? pick(is(key, "outcomePrices"), fOutcomePrices) : pick(is(key, "gameStartTime"), fGameStartTime);
        case 14: return key[0] == 'g' ? pick(is(key, "groupItemTitle"), fGroupItemTitle) : pick(is(key, "eventStartTime"), fEventStartTime);
        case 17: return pick(is(key, "oneDayPriceChange"), fOneDayPriceChange);
        default: return -1;
    }
}

using Picked = std::array<std::optional<JsonView>, fieldCount>;

// A lenient list: any failure inside it leaves the whole list absent.
template <class Decode>
auto lenientListOf(const std::optional<JsonView>& value, Decode decode)
    -> std::optional<std::vector<decltype(decode(*value))>> {
    if (!value || !value->isArray()) return std::nullopt;
    try {
        return json::list(*value, decode);
    } catch (const DecodeError&) {
        return std::nullopt;
    }
}

std::optional<double> firstNumberOf(const Picked& picked, Field first, Field second) {
    if (const auto value = json::lenientNumberOf(picked[first])) return value;
    return json::lenientNumberOf(picked[second]);
}

std::optional<std::string> tagCategoryOf(const std::optional<JsonView>& tags) {
    const auto list = lenientListOf(tags, tagFromJson);
    if (!list) return std::nullopt;
    std::string joined;
    for (const auto& tag : *list) {
        if (!tag.label || tag.label->empty()) continue;
        if (!joined.empty()) joined += ", ";
        joined += *tag.label;
    }
    if (joined.empty()) return std::nullopt;
    return joined;
}

std::optional<double> feeRateOf(const Picked& picked) {
    const auto enabled = json::lenientBoolOf(picked[fFeesEnabled]);
    if (!enabled) return std::nullopt;
    if (!*enabled) return 0.0;
    const auto schedule = json::presentValue(picked[fFeeSchedule]);
    if (!schedule || !schedule->isObject()) return std::nullopt;
    return feeScheduleFromJson(*schedule).rate;
}

// Only one text is read: an unreadable "gameStartTime" does not fall back to "eventStartTime".
std::optional<TimePoint> startTimeOf(const Picked& picked) {
    auto text = json::lenientStringOf(picked[fGameStartTime]);
    if (!text) text = json::lenientStringOf(picked[fEventStartTime]);
    if (!text) return std::nullopt;
    if (const auto spaced = GammaMarketDTO::parseSpaced(*text)) return spaced;
    return DateParsing::parse(*text);
}

std::string marketIDOf(const std::optional<JsonView>& id) {
    if (const auto text = json::lenientStringOf(id)) return *text;
    if (const auto number = json::lenientIntegerOf(id)) return std::to_string(*number);
    return "0";
}

}  // namespace

GammaMarketDTO gammaMarketFromJson(JsonView json) {
    requireObject(json);
    const Picked picked = json::pick<fieldCount>(json, fieldOf);
    GammaMarketDTO dto;
    dto.id = marketIDOf(picked[fId]);
    dto.closed = json::lenientBoolOf(picked[fClosed]);
    dto.active = json::lenientBoolOf(picked[fActive]);
    dto.negRisk = json::lenientBoolOf(picked[fNegRisk]);
    dto.question = json::requireStringOf(picked[fQuestion], "question");
    dto.conditionId = json::optionalStringOf(picked[fConditionId], "conditionId");
    dto.slug = json::optionalStringOf(picked[fSlug], "slug");
    dto.description = json::optionalStringOf(picked[fDescription], "description");
    dto.category = json::optionalStringOf(picked[fCategory], "category");
    if (!dto.category) dto.category = tagCategoryOf(picked[fTags]);
    dto.endDate = json::optionalStringOf(picked[fEndDate], "endDate");
    dto.image = json::optionalStringOf(picked[fImage], "image");
    dto.outcomes = json::optionalStringOf(picked[fOutcomes], "outcomes");
    dto.outcomePrices = json::optionalStringOf(picked[fOutcomePrices], "outcomePrices");
    dto.clobTokenIds = json::optionalStringOf(picked[fClobTokenIds], "clobTokenIds");
    dto.volume = firstNumberOf(picked, fVolumeNum, fVolume);
    dto.volume24hr = json::lenientNumberOf(picked[fVolume24hr]);
    dto.liquidity = firstNumberOf(picked, fLiquidityNum, fLiquidity);
    dto.bestBid = json::lenientNumberOf(picked[fBestBid]);
    dto.bestAsk = json::lenientNumberOf(picked[fBestAsk]);
    dto.oneDayPriceChange = json::lenientNumberOf(picked[fOneDayPriceChange]);
    dto.events = lenientListOf(json::presentValue(picked[fEvents]), eventFromJson);
    dto.takerFeeRate = feeRateOf(picked);
    // Short crypto markets send fees on with a null schedule: a fee is charged at a rate no one
    // told us, which is not the same as no fee.
    dto.feesUnstated = json::lenientBoolOf(picked[fFeesEnabled]).value_or(false) && !dto.takerFeeRate;
    dto.groupItemTitle = json::lenientStringOf(picked[fGroupItemTitle]);
    dto.gameStart = startTimeOf(picked);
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

namespace {

// The mapping shared by both forms of toMarket: a record given as an rvalue gives up its texts
// to the market instead of having them copied.
template <class Record>
std::optional<Market> mappedMarket(Record&& dto, TimePoint now) {
    auto names = GammaMarketDTO::stringArray(dto.outcomes);
    const auto prices = GammaMarketDTO::numberArray(dto.outcomePrices);
    auto tokens = GammaMarketDTO::stringArray(dto.clobTokenIds);
    if (names.empty() || names.size() != prices.size()) return std::nullopt;

    const auto status = dto.gameStatus(now);
    const GammaMarketDTO::EventDTO* first = dto.events && !dto.events->empty() ? &dto.events->front() : nullptr;
    Market market;
    market.venue = Venue::polymarket;
    market.venueID = std::forward<Record>(dto).id;
    market.conditionID = std::forward<Record>(dto).conditionId;
    market.slug = std::forward<Record>(dto).slug;
    market.question = std::forward<Record>(dto).question;
    if (dto.description) market.details = *std::forward<Record>(dto).description;
    market.category = dto.category ? std::forward<Record>(dto).category : (first ? first->category : std::nullopt);
    market.outcomes.reserve(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        market.outcomes.push_back({std::move(names[i]), prices[i],
                                   i < tokens.size() ? std::optional<std::string>(std::move(tokens[i])) : std::nullopt});
    }
    market.volumeTotal = dto.volume.value_or(0);
    market.volume24h = dto.volume24hr.value_or(0);
    market.liquidity = dto.liquidity.value_or(0);
    market.bestBid = dto.bestBid;
    market.bestAsk = dto.bestAsk;
    market.priceChange24h = dto.oneDayPriceChange;
    if (dto.endDate) market.endDate = DateParsing::parse(*dto.endDate);
    // The application shows the image: only a web address (no file, no script) is kept.
    if (dto.image && isWebAddress(*dto.image)) market.imageURL = std::forward<Record>(dto).image;
    market.takerFeeRate = dto.takerFeeRate;
    market.feesUnstated = dto.feesUnstated;
    market.eventTitle = first ? first->title : std::nullopt;
    if (dto.groupItemTitle && !dto.groupItemTitle->empty()) market.groupLabel = std::forward<Record>(dto).groupItemTitle;
    market.eventSlug = first ? first->slug : std::nullopt;
    market.exclusive = dto.negRisk;
    if (dto.negRisk.value_or(false)) market.exhaustive = first ? !first->negRiskAugmented.value_or(false) : true;
    market.gameStartTime = dto.gameStart;
    market.gameStatus = status;
    return market;
}

}  // namespace

std::optional<Market> GammaMarketDTO::toMarket(TimePoint now) const& { return mappedMarket(*this, now); }

std::optional<Market> GammaMarketDTO::toMarket(TimePoint now) && { return mappedMarket(std::move(*this), now); }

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
