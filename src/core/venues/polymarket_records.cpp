#include "core/venues/polymarket_records.h"

#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <type_traits>

#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include "core/util/dates.h"
#include "core/util/json_fields.h"
#include "core/util/json_table.h"
#include "core/util/text.h"
#include "core/util/web_address.h"

namespace ondrika {
namespace {

void requireObject(JsonView json) {
    if (!json.isObject()) throw DecodeError("", "Expected object");
}

// A member name against a name read here: a comparison of a known size, a few loads.
template <std::size_t N>
bool is(std::string_view key, const char (&name)[N]) {
    return key.size() == N - 1 && std::memcmp(key.data(), name, N - 1) == 0;
}

std::optional<std::string> owned(const std::optional<std::string_view>& text) {
    if (!text) return std::nullopt;
    return std::string(*text);
}

std::optional<std::string_view> viewOf(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return std::string_view(*text);
}

// ---- reading a market record
//
// A market record is read once into a reading that makes every check the record makes and keeps
// its texts as views into the reply. The record (GammaMarketDTO) and the market list's markets are
// both made from a reading, so the market list copies only the texts a market keeps and builds no
// record on the way.

// One event inside a market record as read; its texts point into the reply.
struct EventReading {
    std::optional<std::string_view> title;
    std::optional<std::string_view> category;
    std::optional<std::string_view> slug;
    std::optional<bool> negRiskAugmented;
    std::optional<bool> live;
    std::optional<bool> ended;
};

// The members an event inside a market record reads; events hold a few dozen.
enum EventField : int { eTitle, eCategory, eSlug, eNegRiskAugmented, eLive, eEnded, eventFieldCount };

int eventFieldOf(std::string_view key) {
    switch (key.size()) {
        case 4: return key[0] == 's' ? (is(key, "slug") ? eSlug : -1) : (is(key, "live") ? eLive : -1);
        case 5: return key[0] == 't' ? (is(key, "title") ? eTitle : -1) : (is(key, "ended") ? eEnded : -1);
        case 8: return is(key, "category") ? eCategory : -1;
        case 16: return is(key, "negRiskAugmented") ? eNegRiskAugmented : -1;
        default: return -1;
    }
}

EventReading readEvent(JsonView json) {
    requireObject(json);
    const auto picked = json::pick<eventFieldCount>(json, eventFieldOf);
    return {json::optionalStringOf(picked[eTitle], "title"), json::optionalStringOf(picked[eCategory], "category"),
            json::optionalStringOf(picked[eSlug], "slug"),
            json::optionalBoolOf(picked[eNegRiskAugmented], "negRiskAugmented"),
            json::optionalBoolOf(picked[eLive], "live"), json::optionalBoolOf(picked[eEnded], "ended")};
}

GammaMarketDTO::EventDTO ownedEvent(const EventReading& event) {
    return {owned(event.title), owned(event.category), owned(event.slug), event.negRiskAugmented, event.live, event.ended};
}

EventReading eventViewOf(const GammaMarketDTO::EventDTO& event) {
    return {viewOf(event.title), viewOf(event.category), viewOf(event.slug), event.negRiskAugmented, event.live, event.ended};
}

// The tag labels joined by ", ", or none without a usable label. Tags are read leniently: any
// failure inside the list counts as no tags.
std::optional<std::string> tagCategoryOf(const std::optional<JsonView>& tags) {
    if (!tags || !tags->isArray()) return std::nullopt;
    std::string joined;
    try {
        for (const JsonView tag : tags->elements()) {
            requireObject(tag);
            const auto label = json::optionalStringOf(tag.member("label"), "label");
            if (!label || label->empty()) continue;
            if (!joined.empty()) joined += ", ";
            joined += *label;
        }
    } catch (const DecodeError&) {
        return std::nullopt;
    }
    if (joined.empty()) return std::nullopt;
    return joined;
}

struct MarketReading {
    std::optional<std::string_view> idText;  // "id" as a string
    std::optional<std::int64_t> idNumber;    // else as an integer
    std::optional<bool> closed;
    std::optional<bool> active;
    std::optional<bool> negRisk;
    std::string_view question;
    std::optional<std::string_view> conditionId;
    std::optional<std::string_view> slug;
    std::optional<std::string_view> description;
    std::optional<std::string_view> category;
    std::optional<JsonView> tags;  // the category when "category" is absent
    std::optional<std::string_view> endDate;
    std::optional<std::string_view> image;
    std::optional<std::string_view> outcomes;
    std::optional<std::string_view> outcomePrices;
    std::optional<std::string_view> clobTokenIds;
    std::optional<double> volume;
    std::optional<double> volume24hr;
    std::optional<double> liquidity;
    std::optional<double> bestBid;
    std::optional<double> bestAsk;
    std::optional<double> oneDayPriceChange;
    std::optional<JsonView> events;          // the list when every event in it reads
    std::optional<EventReading> firstEvent;  // and its first event
    std::optional<double> takerFeeRate;
    bool feesUnstated = false;
    std::optional<std::string_view> groupItemTitle;
    std::optional<TimePoint> gameStart;
};

}  // namespace

std::vector<std::string> GammaMarketDTO::stringArray(const std::optional<std::string>& text) {
    if (!text) return {};
    auto items = json::stringList(*text);
    return items ? std::move(*items) : std::vector<std::string>{};
}

std::vector<double> GammaMarketDTO::numberArray(const std::optional<std::string>& text) {
    std::vector<double> result;
    if (!text) return result;
    json::eachString(*text, [&](std::string_view item) {
        // A price text as the venue writes it ("0.535"); only finite decimal numbers read.
        if (const auto number = json::numberFromText(item)) result.push_back(*number);
    });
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

std::optional<double> firstNumberOf(const Picked& picked, Field first, Field second) {
    if (const auto value = json::lenientNumberOf(picked[first])) return value;
    return json::lenientNumberOf(picked[second]);
}

std::optional<double> feeRateOf(const Picked& picked) {
    const auto enabled = json::lenientBoolOf(picked[fFeesEnabled]);
    if (!enabled) return std::nullopt;
    if (!*enabled) return 0.0;
    const auto schedule = json::presentValue(picked[fFeeSchedule]);
    if (!schedule || !schedule->isObject()) return std::nullopt;
    // The schedule never fails: its rate is a number, a numeric string, or absent.
    return json::lenientNumber(*schedule, "rate");
}

// Only one text is read: an unreadable "gameStartTime" does not fall back to "eventStartTime".
std::optional<TimePoint> startTimeOf(const Picked& picked) {
    auto text = json::lenientStringOf(picked[fGameStartTime]);
    if (!text) text = json::lenientStringOf(picked[fEventStartTime]);
    if (!text) return std::nullopt;
    if (const auto spaced = GammaMarketDTO::parseSpaced(*text)) return spaced;
    return DateParsing::parse(*text);
}

// Events are read leniently: one event that fails drops the whole list.
void readEvents(const std::optional<JsonView>& events, MarketReading& reading) {
    if (!events || !events->isArray()) return;
    std::optional<EventReading> first;
    try {
        for (const JsonView event : events->elements()) {
            const EventReading read = readEvent(event);
            if (!first) first = read;
        }
    } catch (const DecodeError&) {
        return;
    }
    reading.events = events;
    reading.firstEvent = first;
}

MarketReading readMarket(JsonView json) {
    requireObject(json);
    const Picked picked = json::pick<fieldCount>(json, fieldOf);
    MarketReading reading;
    reading.idText = json::lenientStringOf(picked[fId]);
    if (!reading.idText) reading.idNumber = json::lenientIntegerOf(picked[fId]);
    reading.closed = json::lenientBoolOf(picked[fClosed]);
    reading.active = json::lenientBoolOf(picked[fActive]);
    reading.negRisk = json::lenientBoolOf(picked[fNegRisk]);
    reading.question = json::requireStringOf(picked[fQuestion], "question");
    reading.conditionId = json::optionalStringOf(picked[fConditionId], "conditionId");
    reading.slug = json::optionalStringOf(picked[fSlug], "slug");
    reading.description = json::optionalStringOf(picked[fDescription], "description");
    reading.category = json::optionalStringOf(picked[fCategory], "category");
    if (!reading.category) reading.tags = picked[fTags];
    reading.endDate = json::optionalStringOf(picked[fEndDate], "endDate");
    reading.image = json::optionalStringOf(picked[fImage], "image");
    reading.outcomes = json::optionalStringOf(picked[fOutcomes], "outcomes");
    reading.outcomePrices = json::optionalStringOf(picked[fOutcomePrices], "outcomePrices");
    reading.clobTokenIds = json::optionalStringOf(picked[fClobTokenIds], "clobTokenIds");
    reading.volume = firstNumberOf(picked, fVolumeNum, fVolume);
    reading.volume24hr = json::lenientNumberOf(picked[fVolume24hr]);
    reading.liquidity = firstNumberOf(picked, fLiquidityNum, fLiquidity);
    reading.bestBid = json::lenientNumberOf(picked[fBestBid]);
    reading.bestAsk = json::lenientNumberOf(picked[fBestAsk]);
    reading.oneDayPriceChange = json::lenientNumberOf(picked[fOneDayPriceChange]);
    readEvents(json::presentValue(picked[fEvents]), reading);
    reading.takerFeeRate = feeRateOf(picked);
    // Short crypto markets send fees on with a null schedule: a fee is charged at a rate no one
    // told us, which is not the same as no fee.
    reading.feesUnstated = json::lenientBoolOf(picked[fFeesEnabled]).value_or(false) && !reading.takerFeeRate;
    reading.groupItemTitle = json::lenientStringOf(picked[fGroupItemTitle]);
    reading.gameStart = startTimeOf(picked);
    return reading;
}

std::string marketIDOf(const MarketReading& reading) {
    if (reading.idText) return std::string(*reading.idText);
    if (reading.idNumber) return std::to_string(*reading.idNumber);
    return "0";
}

// The fields a record and a reading hold alike, carried from one to the other: a reading's texts
// are copied into a record, a record's texts viewed by a reading.
template <class From, class To>
void carrySharedFields(const From& from, To& to) {
    const auto text = [](const auto& value) {
        if constexpr (std::is_same_v<std::decay_t<decltype(value)>, std::optional<std::string>>) return viewOf(value);
        else return owned(value);
    };
    to.closed = from.closed;
    to.active = from.active;
    to.negRisk = from.negRisk;
    to.question = std::decay_t<decltype(to.question)>(from.question);
    to.conditionId = text(from.conditionId);
    to.slug = text(from.slug);
    to.description = text(from.description);
    to.endDate = text(from.endDate);
    to.image = text(from.image);
    to.outcomes = text(from.outcomes);
    to.outcomePrices = text(from.outcomePrices);
    to.clobTokenIds = text(from.clobTokenIds);
    to.volume = from.volume;
    to.volume24hr = from.volume24hr;
    to.liquidity = from.liquidity;
    to.bestBid = from.bestBid;
    to.bestAsk = from.bestAsk;
    to.oneDayPriceChange = from.oneDayPriceChange;
    to.takerFeeRate = from.takerFeeRate;
    to.feesUnstated = from.feesUnstated;
    to.groupItemTitle = text(from.groupItemTitle);
    to.gameStart = from.gameStart;
}

GammaMarketDTO ownedRecord(const MarketReading& reading) {
    GammaMarketDTO dto;
    carrySharedFields(reading, dto);
    dto.id = marketIDOf(reading);
    dto.category = reading.category ? owned(reading.category) : tagCategoryOf(reading.tags);
    if (reading.events) {
        auto& events = dto.events.emplace();
        events.reserve(reading.events->size());
        for (const JsonView event : reading.events->elements()) events.push_back(ownedEvent(readEvent(event)));
    }
    return dto;
}

// A record read back as a reading, its texts pointing into the record.
MarketReading readingOf(const GammaMarketDTO& dto) {
    MarketReading reading;
    carrySharedFields(dto, reading);
    reading.idText = dto.id;
    reading.category = viewOf(dto.category);  // the tag labels are already in it
    if (dto.events && !dto.events->empty()) reading.firstEvent = eventViewOf(dto.events->front());
    return reading;
}

std::optional<GameStatus> gameStatusOf(const std::optional<TimePoint>& start, const std::optional<EventReading>& first,
                                       TimePoint now) {
    if (!start) return std::nullopt;
    if (first && first->ended.value_or(false)) return GameStatus::ended;
    if (first && first->live.value_or(false)) return GameStatus::live;
    if (*start > now) return GameStatus::upcoming;
    return std::nullopt;
}

// The outcomes of a market: names, prices and token ids taken straight out of their lists (JSON
// text inside strings); none when the names and the prices that read cannot be paired.
std::optional<std::vector<Outcome>> outcomesOf(const MarketReading& reading) {
    std::vector<Outcome> outcomes;
    if (!reading.outcomes) return std::nullopt;
    std::size_t count = 0;
    if (!json::eachString(*reading.outcomes, [&](std::string_view) { ++count; }) || count == 0) return std::nullopt;
    outcomes.reserve(count);
    json::eachString(*reading.outcomes, [&](std::string_view name) { outcomes.emplace_back().name = name; });
    // Price texts that do not read are left out; those that do pair with the names in order.
    std::size_t prices = 0;
    if (reading.outcomePrices) {
        json::eachString(*reading.outcomePrices, [&](std::string_view text) {
            const auto price = json::numberFromText(text);
            if (!price) return;
            if (prices < count) outcomes[prices].price = *price;
            ++prices;
        });
    }
    if (prices != count) return std::nullopt;
    // Token ids beyond the names are ignored; names beyond the token ids have none.
    if (reading.clobTokenIds) {
        std::size_t index = 0;
        json::eachString(*reading.clobTokenIds, [&](std::string_view token) {
            if (index < count) outcomes[index].tokenID.emplace(token);
            ++index;
        });
    }
    return outcomes;
}

// A text of the reply copied into an absent text of a fresh market, in its place.
void copyInto(std::optional<std::string>& to, const std::optional<std::string_view>& from) {
    if (from) to.emplace(*from);
}

// Fills a fresh `market` from a reading; false, leaving it unfinished, when the reading's outcomes
// cannot be paired with prices.
bool fillMarket(const MarketReading& reading, TimePoint now, Market& market) {
    auto outcomes = outcomesOf(reading);
    if (!outcomes) return false;
    const std::optional<EventReading>& first = reading.firstEvent;
    market.venue = Venue::polymarket;
    market.venueID = marketIDOf(reading);
    copyInto(market.conditionID, reading.conditionId);
    copyInto(market.slug, reading.slug);
    market.question = reading.question;
    if (reading.description) market.details = *reading.description;
    if (reading.category) market.category.emplace(*reading.category);
    else market.category = tagCategoryOf(reading.tags);
    if (!market.category && first) copyInto(market.category, first->category);
    market.outcomes = std::move(*outcomes);
    market.volumeTotal = reading.volume.value_or(0);
    market.volume24h = reading.volume24hr.value_or(0);
    market.liquidity = reading.liquidity.value_or(0);
    market.bestBid = reading.bestBid;
    market.bestAsk = reading.bestAsk;
    market.priceChange24h = reading.oneDayPriceChange;
    if (reading.endDate) market.endDate = DateParsing::parse(*reading.endDate);
    // The application shows the image: only a web address (no file, no script) is kept.
    if (reading.image && isWebAddress(*reading.image)) market.imageURL.emplace(*reading.image);
    market.takerFeeRate = reading.takerFeeRate;
    market.feesUnstated = reading.feesUnstated;
    if (first) copyInto(market.eventTitle, first->title);
    if (reading.groupItemTitle && !reading.groupItemTitle->empty()) market.groupLabel.emplace(*reading.groupItemTitle);
    if (first) copyInto(market.eventSlug, first->slug);
    market.exclusive = reading.negRisk;
    if (reading.negRisk.value_or(false)) market.exhaustive = first ? !first->negRiskAugmented.value_or(false) : true;
    market.gameStartTime = reading.gameStart;
    market.gameStatus = gameStatusOf(reading.gameStart, first, now);
    return true;
}

}  // namespace

GammaMarketDTO gammaMarketFromJson(JsonView json) { return ownedRecord(readMarket(json)); }

std::vector<GammaMarketDTO> gammaMarketsFromJson(JsonView json) { return json::list(json, gammaMarketFromJson); }

GammaMarketPage gammaMarketPageFromJson(JsonView json, TimePoint now) {
    GammaMarketPage page;
    if (json.isArray()) page.markets.reserve(json.size());
    json::each(json, [&](JsonView element) {
        const MarketReading reading = readMarket(element);
        ++page.records;
        // Made in its place in the list, and taken out again when it does not map.
        if (!fillMarket(reading, now, page.markets.emplace_back())) page.markets.pop_back();
    });
    return page;
}

GammaEventDTO gammaEventFromJson(JsonView json) {
    requireObject(json);
    GammaEventDTO event{json::optionalString(json, "title"), json::optionalString(json, "slug"),
                        json::optionalBool(json, "negRiskAugmented"), std::nullopt};
    if (json::find(json, "markets")) event.markets = json::requireList(json, "markets", gammaMarketFromJson);
    return event;
}

std::optional<GameStatus> GammaMarketDTO::gameStatus(TimePoint now) const {
    std::optional<EventReading> first;
    if (events && !events->empty()) first = eventViewOf(events->front());
    return gameStatusOf(gameStart, first, now);
}

std::optional<Market> GammaMarketDTO::toMarket(TimePoint now) const {
    std::optional<Market> market(std::in_place);
    if (!fillMarket(readingOf(*this), now, *market)) return std::nullopt;
    return market;
}

namespace {

// The data API's rows: plain JSON fields, numbers as JSON numbers.
const auto kDataTradeFields = json::fields(
    json::field("proxy_wallet", &DataTradeDTO::proxy_wallet), json::field("side", &DataTradeDTO::side),
    json::field("token_id", &DataTradeDTO::token_id), json::field("condition_id", &DataTradeDTO::condition_id),
    json::field("size", &DataTradeDTO::size), json::field("price", &DataTradeDTO::price),
    json::field("timestamp", &DataTradeDTO::timestamp), json::field("title", &DataTradeDTO::title),
    json::field("slug", &DataTradeDTO::slug), json::field("outcome", &DataTradeDTO::outcome),
    json::field("name", &DataTradeDTO::name), json::field("pseudonym", &DataTradeDTO::pseudonym),
    json::field("transaction_hash", &DataTradeDTO::transaction_hash));

const auto kDataPositionFields = json::fields(
    json::field("proxy_wallet", &DataPositionDTO::proxy_wallet), json::field("token_id", &DataPositionDTO::token_id),
    json::field("condition_id", &DataPositionDTO::condition_id),
    json::field("current_size", &DataPositionDTO::current_size), json::field("avg_price", &DataPositionDTO::avg_price),
    json::field("current_price", &DataPositionDTO::current_price),
    json::field("current_value", &DataPositionDTO::current_value), json::field("total_pnl", &DataPositionDTO::total_pnl),
    json::field("percent_pnl", &DataPositionDTO::percent_pnl), json::field("title", &DataPositionDTO::title),
    json::field("slug", &DataPositionDTO::slug), json::field("outcome", &DataPositionDTO::outcome));

const auto kLeaderboardRowFields = json::fields(
    json::field("rank", &LeaderboardDTO::rank), json::field("user_id", &LeaderboardDTO::user_id),
    json::field("pnl", &LeaderboardDTO::pnl), json::field("volume", &LeaderboardDTO::volume),
    json::field("user_name", &LeaderboardDTO::user_name));

// A row of the data API, its members read in the table's order.
template <class Row, class Table>
Row dataRowFromJson(JsonView json, const Table& table) {
    requireObject(json);
    return json::read<Row>(json, table);
}

}  // namespace

DataTradeDTO dataTradeFromJson(JsonView json) { return dataRowFromJson<DataTradeDTO>(json, kDataTradeFields); }
DataPositionDTO dataPositionFromJson(JsonView json) {
    return dataRowFromJson<DataPositionDTO>(json, kDataPositionFields);
}
LeaderboardDTO leaderboardRowFromJson(JsonView json) {
    return dataRowFromJson<LeaderboardDTO>(json, kLeaderboardRowFields);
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
