// A Kalshi market record onto the shared Market, and the game days written in event tickers.

#include <algorithm>
#include <array>
#include <memory>

#include <fmt/printf.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include "core/util/dates.h"
#include "core/util/text.h"
#include "core/util/zoned_time.h"
#include "core/venues/kalshi_client.h"
#include "core/venues/kalshi_fees.h"

namespace ondrika {

namespace {

// The position in this array is the month number less one. gameDay turns a found position into a
// month and gameDayText indexes monthNames with it, so both arrays must stay in calendar order.
constexpr std::array<const char*, 12> monthCodes = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                    "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
constexpr std::array<const char*, 12> monthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::vector<std::string> tickerPieces(std::string_view ticker) { return Text::split(ticker, '-'); }

// The length test must come first: the sizes are unsigned, so a longer suffix would wrap the
// subtraction and make substr throw.
bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

icu::UnicodeString unicode(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string utf8(const icu::UnicodeString& text) {
    std::string result;
    text.toUTF8String(result);
    return result;
}

// Case folding does not depend on the user's locale, so two texts compare the same way on every
// system.
icu::UnicodeString folded(std::string_view text) {
    icu::UnicodeString value = unicode(text);
    value.foldCase();
    return value;
}

// Both uses in toMarket rule out an empty part beforehand, since ICU finds no match for an empty
// string.
bool containsIgnoringCase(std::string_view text, std::string_view part) {
    return folded(text).indexOf(folded(part)) >= 0;
}

bool equalIgnoringCase(std::string_view a, std::string_view b) { return folded(a) == folded(b); }

// Accepts ASCII digits alone, so "05" gives 5. Past the end charAt returns 0xFFFF, which is no
// digit and ends as none.
std::optional<int> twoDigits(const icu::UnicodeString& text, int32_t at) {
    const UChar first = text.charAt(at);
    const UChar second = text.charAt(at + 1);
    if (first < '0' || first > '9' || second < '0' || second > '9') return std::nullopt;
    return (first - '0') * 10 + (second - '0');
}

std::optional<TimePoint> earlier(std::optional<TimePoint> a, std::optional<TimePoint> b) {
    if (a && b) return std::min(*a, *b);
    return a ? a : b;
}

std::optional<TimePoint> parseText(const std::optional<std::string>& text) {
    return text ? DateParsing::parse(*text) : std::nullopt;
}

}  // namespace

std::optional<Market> KalshiMarketDTO::toMarket(const std::optional<KalshiSeries>& series,
                                                const std::optional<KalshiEventInfo>& event,
                                                const std::vector<KalshiMarketDTO>& siblings) const {
    // The price is settled first because the outcomes and the volume fallback are built on it;
    // without one there is no Market at all.
    const auto price = reliablePrice();
    if (!price) return std::nullopt;
    const double p = *price;

    const std::string sub(Text::trimSpacesAndTabs(subtitle.value_or("")));
    // Without the deprecated title, the event's title heads the question, else the Yes side's own.
    const std::string heading = !title.empty()                      ? title
                                : event && !event->title.empty()    ? event->title
                                                                    : sub;
    // When the heading fell back to the Yes side's own text, the containment test also keeps that
    // text from appearing twice.
    const std::string plain = sub.empty() || containsIgnoringCase(heading, sub) ? heading : heading + " — " + sub;

    Market market;
    market.venue = Venue::kalshi;
    market.venueID = ticker;
    market.question = plain;
    market.details = rulesPrimary.value_or("");
    market.category = series && series->category ? series->category : category;
    std::string yesName = "Yes";
    std::string noName = "No";

    // The event title is required as well as the game mark, because every question built in this
    // branch starts with it. Either the scope or the ticker's first piece can mark the game.
    const bool gameEvent = event && !event->title.empty() &&
                           (event->scope == "Game" || (eventTicker && KalshiClient::isGame(*eventTicker)));
    if (gameEvent) {
        const std::string& eventTitle = event->title;
        std::vector<const KalshiMarketDTO*> others;
        // The list may hold this market too, so it is dropped by ticker. The pointers refer into
        // siblings and are used only within this call.
        for (const auto& sibling : siblings) {
            if (sibling.ticker != ticker) others.push_back(&sibling);
        }
        // With no other market, or more than one, this stays empty and the two-sided branch below
        // is not taken.
        const std::string otherSub(
            others.size() == 1 ? Text::trimSpacesAndTabs(others.front()->subtitle.value_or("")) : std::string_view());
        market.eventTitle = eventTitle;
        if (sub.empty()) {
            market.question = title.empty() ? eventTitle : eventTitle + ": " + title;
        } else if (event->mutuallyExclusive && others.size() == 1 && !otherSub.empty() &&
                   !equalIgnoringCase(otherSub, sub)) {
            // A two-sided game: the question names this side, the outcomes are the two sides.
            market.question = eventTitle + ": will " + sub + " win?";
            // Naming the No outcome after the other side holds only because the event is mutually
            // exclusive with exactly two markets, whose texts differ.
            yesName = sub;
            noName = otherSub;
        } else {
            market.question = eventTitle + ": " + (containsIgnoringCase(eventTitle, sub) ? heading : sub);
            // Only this branch sets a group label: the side is one of several, or its opponent
            // could not be established, and the outcomes stay Yes and No.
            market.groupLabel = sub;
        }
    }

    // Yes comes first and No is its complement, so a price of 0.62 gives 0.62 and 0.38.
    market.outcomes = {Outcome{yesName, p, std::nullopt}, Outcome{noName, 1 - p, std::nullopt}};
    // The venue counts volume in contracts; at the last traded price they become the dollars
    // every other venue reports (the reliable price stands in when nothing has traded).
    const double perContract = lastPrice && *lastPrice > 0 && *lastPrice < 1 ? *lastPrice : p;
    // For example, 1000 contracts with a last price of 0.40 count as 400 dollars. A missing volume
    // counts as zero.
    market.volumeTotal = volume.value_or(0) * perContract;
    market.volume24h = volume24h.value_or(0) * perContract;
    // The venue has deprecated its liquidity figure and sends "0.0000" for every market: the dollars
    // resting at the top of the book stand in for a figure that is absent or zero.
    market.liquidity = liquidity && *liquidity > 0 ? *liquidity : topOfBookDollars().value_or(0);
    // Quotes at the ends of the range are left unset instead of being passed on as a best price.
    if (yesBid && *yesBid > 0) market.bestBid = yesBid;
    if (yesAsk && *yesAsk > 0 && *yesAsk < 1) market.bestAsk = yesAsk;
    // A zero on either side would turn the whole price into a change. The result is a difference
    // in dollars, not a percentage: 0.55 after 0.50 gives about 0.05.
    if (lastPrice && previousPrice && *lastPrice > 0 && *previousPrice > 0)
        market.priceChange24h = *lastPrice - *previousPrice;
    // If just one of the two instants is known, it is used alone; with neither, the market has no
    // end date.
    market.endDate = earlier(parseText(closeTime), parseText(expectedExpiration));
    market.takerFeeRate = series ? series->takerFeeRate() : KalshiFees::baseRate;
    market.eventSlug = eventTicker;
    return market;
}

// The series is the piece before the first dash: "ABCGAME-25JAN05XYZ" gives "ABCGAME".
std::optional<std::string> KalshiClient::seriesKey(const KalshiMarketDTO& market) {
    if (!market.eventTicker) return std::nullopt;
    auto pieces = tickerPieces(*market.eventTicker);
    if (pieces.empty()) return std::nullopt;
    return std::move(pieces.front());
}

// Only the first piece counts, and the comparison is case-sensitive, so a lower-case ticker is not
// recognised as a game.
bool KalshiClient::isGame(std::string_view eventTicker) {
    const auto pieces = tickerPieces(eventTicker);
    const std::string first = pieces.empty() ? std::string() : pieces.front();
    return endsWith(first, "GAME") || endsWith(first, "MATCH") || endsWith(first, "FIGHT");
}

// Reads the date at the start of the second piece and returns it as one number, year then month
// then day, the same form dayKey returns, so the two can be compared directly.
std::optional<int> KalshiClient::gameDay(std::string_view eventTicker) {
    const auto pieces = tickerPieces(eventTicker);
    if (pieces.size() < 2) return std::nullopt;
    icu::UnicodeString date = unicode(Text::uppercase(pieces[1]));
    // Seven characters may take more than seven UTF-16 units. Only when both counts agree, as
    // checked after the cut, do the fixed offsets 0, 2 and 5 land on year, month and day.
    if (date.countChar32() < 7) return std::nullopt;
    // The first seven characters: two of year, three of month, two of day.
    date.truncate(date.moveIndex32(0, 7));
    if (date.length() != 7) return std::nullopt;  // a character beyond ASCII reads as no date
    const auto year = twoDigits(date, 0);
    const auto day = twoDigits(date, 5);
    const std::string code = utf8(date.tempSubString(2, 3));
    const auto month = std::find(monthCodes.begin(), monthCodes.end(), code);
    // The month must be found before its position is used, as the end position would count as
    // month 13.
    if (!year || !day || month == monthCodes.end() || *day < 1 || *day > 31) return std::nullopt;
    // For "25JAN05" this is 2025 * 10000 + 1 * 100 + 5 = 20250105.
    return (2000 + *year) * 10000 + static_cast<int>(month - monthCodes.begin() + 1) * 100 + *day;
}

std::optional<std::string> KalshiClient::gameDayText(std::string_view eventTicker) {
    const auto key = gameDay(eventTicker);
    if (!key) return std::nullopt;
    // Takes the key apart again: 20250105 gives day 5 and month 1, so index 0 and the text "5
    // Jan". The index stays in range because gameDay returns only months it found in monthCodes.
    return fmt::sprintf("%d %s", *key % 100, monthNames[static_cast<std::size_t>(*key / 100 % 100 - 1)]);
}

// The day is the New York calendar day, not the UTC one: 02:00 UTC on 6 January 2025 is still the
// evening before there and gives 20250105.
int KalshiClient::dayKey(TimePoint time) {
    auto date = ZonedTime::civilDate(time, "America/New_York");
    if (!date) {
        // Without that zone in the time-zone data, the system's own zone stands in.
        std::unique_ptr<icu::TimeZone> system(icu::TimeZone::createDefault());
        icu::UnicodeString id;
        date = ZonedTime::civilDate(time, utf8(system->getID(id)));
    }
    // Zero cannot equal a key from gameDay, whose smallest value is 20000101.
    if (!date) return 0;
    return date->year * 10000 + date->month * 100 + date->day;
}

// The two dot names consist of allowed characters but would change the path's meaning, so they are
// refused before the character test. Anything else outside ASCII letters, digits, dot, underscore
// and dash, such as a slash or a percent sign, gives none, so a returned segment needs no
// escaping.
std::optional<std::string> KalshiClient::pathSegment(std::string_view ticker) {
    if (ticker.empty() || ticker == "." || ticker == "..") return std::nullopt;
    const bool plain = std::all_of(ticker.begin(), ticker.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
               c == '_' || c == '-';
    });
    if (!plain) return std::nullopt;
    return std::string(ticker);
}

}  // namespace ondrika
