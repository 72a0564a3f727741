/*
 * Turns markets and events into ready-to-draw card data: hero tiles, bar cards, ring cards and the
 * short lines of text beneath them. The functions hold no card state and take the current time and
 * locale as arguments, so the texts depend on what the caller passes in. Card builders call the
 * meta functions, which join venue, volume or outcome count with the text from whenText(), and
 * that in turn falls back to endsText(). A part that has nothing to say is an empty optional and
 * drops out of the line. metaStandsUntil() tells how long such a line remains correct.
 */
#include "app/presenters/browse/explore_cards.h"

#include <fmt/printf.h>
#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <memory>

#include "app/state/fmt.h"
#include "core/analysis/display_title.h"
#include "core/venues/kalshi_client.h"
#include "core/util/text.h"

namespace ondrika::ExploreCards {
namespace {

constexpr double cardsMinVolume = Explore::minMoverVolume;  // before a card shows a 24-hour change
// Height of a bar at price 1, so a price of 0.5 gives 75.
constexpr double barArea = 150;

// Signed: negative when the second moment lies before the first, which callers use to detect
// passed dates.
double secondsBetween(TimePoint from, TimePoint to) {
    return std::chrono::duration<double>(to - from).count();
}

// A missing end date counts as the distant future.
TimePoint endOrFar(const Market& market) {
    // Meant for comparisons. Adding to this value would overflow, so the callers add their spans
    // to now instead.
    return market.endDate.value_or(TimePoint::max());
}

// Exactly two outcomes, the first named "yes" in any case.
bool yesNo(const Market& market) {
    return market.isBinary() && Text::lowercase(market.outcomes[0].name) == "yes";
}

// Kalshi counts its volume in contracts: a contract's price makes it dollars.
double dollarVolume(const Market& market) {
    // For example, 1,000 contracts at a lead price of 0.40 count as $400, which makes venues
    // comparable.
    return market.venue == Venue::kalshi ? market.volume24h * market.leadPrice() : market.volume24h;
}

// ICU builds a formatter from its pattern data in about a tenth of a millisecond: one per locale
// and thread is kept, as every card of a long list may name a month.
std::string monthAndYear(TimePoint time, std::string_view locale) {
    // The transparent std::less<> lets find() take the string_view without building a string. An
    // empty locale is a key of its own and keeps the default locale that was in force when its
    // formatter was built.
    thread_local std::map<std::string, std::unique_ptr<icu::DateFormat>, std::less<>> formats;
    auto found = formats.find(locale);
    if (found == formats.end()) {
        UErrorCode status = U_ZERO_ERROR;
        // icu::Locale needs a terminated C string, which a string_view doesn't promise, hence the
        // temporary string.
        const icu::Locale chosen =
            locale.empty() ? icu::Locale::getDefault() : icu::Locale(std::string(locale).c_str());
        // A skeleton names the wanted fields and leaves their order and punctuation to the locale.
        std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createInstanceForSkeleton("yMMM", chosen, status));
        // A failed formatter isn't stored, so the next call tries again.
        if (U_FAILURE(status) || !format) return {};
        found = formats.emplace(std::string(locale), std::move(format)).first;
    }
    // ICU takes dates as a double of milliseconds since the Unix epoch.
    const double millis = std::chrono::duration<double, std::milli>(time.time_since_epoch()).count();
    icu::UnicodeString text;
    found->second->format(millis, text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::string joined(const std::vector<std::optional<std::string>>& parts) {
    std::string line;
    for (const auto& part : parts) {
        if (!part) continue;
        // The separator depends on text already being there, so a missing first or middle part
        // leaves no stray dot.
        if (!line.empty()) line += " · ";
        line += *part;
    }
    return line;
}

std::string rungLabel(const Market& market) {
    return market.groupLabel ? *market.groupLabel : DisplayTitle::shortTitle(market.question);
}

}  // namespace

// The colours repeat after six: index 7 gives "pastel1".
std::string pastel(std::size_t index) {
    return "pastel" + std::to_string(index % 6);
}

std::string percentText(double fraction) {
    return std::to_string(Explore::wholePercent(fraction)) + "%";
}

std::optional<std::string> tradedToday(const std::vector<Market>& markets, bool shortForm) {
    // The first market's venue speaks for the whole list, so the list has to come from one venue.
    if (markets.empty() || markets.front().venue == Venue::polymarketUS) return std::nullopt;
    double sum = 0;
    for (const auto& market : markets) sum += market.volume24h;
    std::string text = Fmt::compactUSD(sum);
    if (markets.front().venue == Venue::kalshi) {
        // The dollar formatter is reused for its compact form, but these sums count contracts, so
        // its sign is removed.
        text.erase(std::remove(text.begin(), text.end(), '$'), text.end());
        text += " contracts";
    }
    return text + (shortForm ? " today" : " traded today");
}

std::string hiddenText(std::int64_t count) {
    return Fmt::counted(count, "almost-decided market", "almost-decided markets") +
           " hidden (above 97% or below 3%). Show them";
}

// Picks the unit by the time left and rounds down, so 7,199 seconds read "ends in 1 h". An empty
// result means there is no end date, whereas a passed date has its own text.
std::optional<std::string> endsText(std::optional<TimePoint> end, TimePoint now, std::string_view locale) {
    if (!end) return std::nullopt;
    const double s = secondsBetween(now, *end);
    if (s < 0) return "end date passed, awaiting result";
    // The last minute would round down to 0, so it is held at 1.
    if (s < 3600) return "ends in " + std::to_string(std::max<std::int64_t>(1, static_cast<std::int64_t>(s / 60))) + " min";
    if (s < 86400) return "ends in " + std::to_string(static_cast<std::int64_t>(s / 3600)) + " h";
    const auto days = static_cast<std::int64_t>(s / 86400);
    // Days are spans of 24 hours, not calendar days: 47 hours left still read "ends tomorrow".
    // From 60 days on, the month is named instead.
    if (days == 1) return "ends tomorrow";
    if (days > 59) return "ends " + monthAndYear(*end, locale);
    return "ends in " + std::to_string(days) + " days";
}

// The market that ends first speaks for the list; on equal dates, or when none has a date, it is
// the earliest in the list. Game status is tested before the start time and the start time before
// the end date, since a reported status outranks the clock. An empty result leaves the timing out
// of the meta line.
std::optional<std::string> whenText(const std::vector<Market>& markets, TimePoint now, std::string_view locale) {
    if (markets.empty()) return std::nullopt;
    const Market* first = &markets.front();
    for (const auto& market : markets)
        if (endOrFar(market) < endOrFar(*first)) first = &market;
    const Market& market = *first;

    if (market.gameStatus == GameStatus::live) return std::nullopt;
    if (market.gameStatus == GameStatus::ended) return "game over, awaiting result";
    if (market.gameStartTime) {
        const double s = secondsBetween(now, *market.gameStartTime);
        // The start time has passed without a live status, so no countdown is given.
        if (s <= 0) return std::nullopt;
        if (s < 3600) return "starts in " + std::to_string(std::max<std::int64_t>(1, static_cast<std::int64_t>(s / 60))) + " min";
        if (s < 86400) return "starts in " + std::to_string(static_cast<std::int64_t>(s / 3600)) + " h";
        // With a day or more until the start, the line speaks of the end date rather than the
        // start.
        return endsText(market.endDate, now, locale);
    }
    // A reported upcoming game skips the game-day test below, which would suppress its text.
    if (market.gameStatus == GameStatus::upcoming) return endsText(market.endDate, now, locale);
    if (Explore::isGameDay(market, now)) return std::nullopt;
    return endsText(market.endDate, now, locale);
}

// Gives the moment up to which the texts of whenText() hold: the next full minute of the clock, or
// sooner if a countdown drops a minute first. At 12:00:20 with an end at 12:45:50, 45 min 30 s
// remain, so the text changes at 12:00:50, before 12:01:00. With whole minutes left the result is
// now itself, so a caller must accept a zero wait.
TimePoint metaStandsUntil(const std::vector<Market>& markets, TimePoint now) {
    constexpr auto minute = std::chrono::minutes(1);
    TimePoint until = std::chrono::floor<std::chrono::minutes>(now) + minute;
    const auto countTo = [&](const std::optional<TimePoint>& moment) {
        // Past moments are skipped because their negative remainder would put the result before
        // now.
        if (moment && *moment >= now) until = std::min(until, now + (*moment - now) % minute);
    };
    for (const auto& market : markets) {
        countTo(market.endDate);
        countTo(market.gameStartTime);
    }
    return until;
}

// One market with a status, a start time or a Kalshi game slug is enough; an empty list gives
// false.
bool mayShowGameTag(const std::vector<Market>& markets) {
    return std::any_of(markets.begin(), markets.end(), [](const Market& market) {
        return market.gameStatus || market.gameStartTime ||
               (market.venue == Venue::kalshi && market.eventSlug && KalshiClient::isGame(*market.eventSlug));
    });
}

// One pass finds three winners, and a market can win more than one tile. Comparisons are strict,
// so the earlier market keeps a tie. The pointers refer into the pool, and each tile then takes
// its own copy of the market. A category without a winner gets no tile.
std::vector<HeroTile> heroTiles(const std::vector<Market>& pool, TimePoint now, std::string_view locale) {
    const Market* busiest = nullptr;
    const Market* riser = nullptr;
    const Market* ending = nullptr;
    for (const auto& market : pool) {
        if (Explore::isDecided(market)) continue;
        if (!busiest || dollarVolume(market) > dollarVolume(*busiest)) busiest = &market;

        const bool inPlay = Explore::isInPlay(market, now);
        const double change = market.priceChange24h.value_or(0);
        const TimePoint end = endOrFar(market);
        // A jump of 40 points or more on a market ending within the week is news, not a trend.
        const bool rises = Explore::isSolidMover(market) && !inPlay && change > 0 &&
                           end > now + std::chrono::seconds(172800) &&
                           (change < 0.4 || end >= now + std::chrono::seconds(604800));
        // The spans are two and seven days. A rise of 0.45 ending in 5 days is dropped, in 8 days
        // it is kept, and a rise of 0.30 passes in both cases. Markets without an end date count
        // as far off and pass. As change is above 0, the riser surely has a priceChange24h, which
        // the tile below dereferences.
        if (rises && (!riser || change > riser->priceChange24h.value_or(0))) riser = &market;

        // A candidate must have an end date, so dereferencing the current winner's date is valid.
        if (market.endDate && *market.endDate > now && !inPlay && (!ending || *market.endDate < *ending->endDate))
            ending = &market;
    }

    std::vector<HeroTile> tiles;
    const auto tile = [&](const char* label, std::string value, const Market& market, const char* tone) {
        tiles.push_back({label, std::move(value), DisplayTitle::shortTitle(Explore::cardTitle(market)), tone, market});
    };
    if (busiest) {
        const Market& market = *busiest;
        std::string value;
        if (yesNo(market)) {
            value = percentText(market.outcomes[0].price) + " Yes";
        } else {
            const Outcome& lead = market.outcomes[static_cast<std::size_t>(Explore::leadIndex(market))];
            value = percentText(lead.price) + " " + lead.name;
        }
        tile("Busiest today", std::move(value), market, "mint");
    }
    if (riser) {
        // Rounded before the plural is chosen, so that the word fits the figure shown: 1.2 points
        // become "+1 pt".
        const double points = std::nearbyint(*riser->priceChange24h * 100);
        tile("Biggest riser", fmt::sprintf("+%.0f %s", points, Fmt::plural(points, "pt", "pts")), *riser, "yellow");
    }
    if (ending) {
        std::string value = endsText(ending->endDate, now, locale).value_or("");
        // The label already says it is ending, so "ends in 3 h" shrinks to "3 h"; 8 is the length
        // of the removed words. "ends tomorrow" has no match and stays whole.
        for (std::size_t at; (at = value.find("ends in ")) != std::string::npos;) value.erase(at, 8);
        tile("Ending soonest", value.empty() ? "—" : value, *ending, "lilac");
    }
    return tiles;
}

double barHeight(double price, bool grown) {
    // At price 0.5 a grown bar is 75 high; at 0.05 the 7.5 is raised to 16 so it stays visible.
    // Ungrown, a price up to 1 gives at most 150 * 0.08 = 12, so these bars all start at the same
    // 12.
    return std::max(std::max(price * barArea, 16.0) * (grown ? 1.0 : 0.08), 12.0);
}

BarsCard barsCard(const ExploreItem& event, TimePoint now, std::string_view locale) {
    const auto& markets = event.markets;
    BarsCard card;
    card.title = event.title;
    card.markets = markets;
    // At most five rungs are drawn, but the meta line and the lead below use the full market list.
    const auto shown = Explore::shownRungs(markets, 5, event.ladder);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const double p = shown[i].leadPrice();
        card.rungs.push_back({shown[i], rungLabel(shown[i]), percentText(p), barHeight(p, true), barHeight(p, false),
                              pastel(i)});
    }
    card.meta = barsMeta(markets, now, locale);

    const Market* lead = nullptr;
    for (const auto& market : markets)
        if (!lead || market.leadPrice() > lead->leadPrice()) lead = &market;
    // Changes under half a point are left out, as are those of thinly traded markets.
    if (lead && lead->priceChange24h && lead->volume24h >= cardsMinVolume && std::abs(*lead->priceChange24h) >= 0.005) {
        card.change = lead->priceChange24h;
        card.changeLabel = lead->groupLabel.value_or("");
    }
    return card;
}

std::string barsMeta(const std::vector<Market>& markets, TimePoint now, std::string_view locale) {
    std::optional<std::string> venue;
    if (!markets.empty()) venue = VenueInfo::displayName(markets.front().venue);
    return joined({venue, std::to_string(markets.size()) + " outcomes", whenText(markets, now, locale)});
}

std::string ringMeta(const Market& market, TimePoint now, std::string_view locale) {
    return joined({std::string(VenueInfo::displayName(market.venue)), tradedToday({market}, true),
                   whenText({market}, now, locale)});
}

RingCard ringCard(const Market& market, TimePoint now, std::string_view locale) {
    RingCard card;
    card.title = Explore::cardTitle(market);
    card.market = market;
    const bool binary = yesNo(market);
    // In a yes/no market the first outcome is the Yes, which yesNo() has checked; other markets
    // take pastels by position. Segments and outcome rows share this function, so their colours
    // match.
    const auto tone = [binary](std::size_t i) { return binary ? std::string(i == 0 ? "accent" : "lavender") : pastel(i); };

    double total = 0;
    for (const auto& outcome : market.outcomes) total += outcome.price;
    // Keeps the division below defined when all prices are 0 or there are no outcomes.
    total = std::max(total, 0.0001);
    double start = 0;
    for (std::size_t i = 0; i < market.outcomes.size(); ++i) {
        // Prices need not add up to 1, so each is scaled by the total: 0.55 and 0.50 become about
        // 0.524 and 0.476, and the ring closes exactly once.
        const double share = market.outcomes[i].price / total;
        card.segments.push_back({start, start + share, tone(i)});
        start += share;
    }

    const auto percents = Explore::percents(market);
    // Falls back to 0 should there be fewer percents than outcomes.
    const auto percentOf = [&percents](std::size_t i) { return i < percents.size() ? percents[i] : 0; };
    for (std::size_t i = 0; i < std::min<std::size_t>(4, market.outcomes.size()); ++i)
        card.outcomes.push_back({market.outcomes[i].name, std::to_string(percentOf(i)) + "%", tone(i)});

    if (market.outcomes.empty()) {
        // Nothing leads: no ring, no name, no price to quote.
        card.leadFigure = "—";
    } else {
        const auto lead = static_cast<std::size_t>(Explore::leadIndex(market));
        // Taken from the whole percent, not the raw price, so that the ring's value and the figure
        // beside it agree.
        card.leadValue = static_cast<double>(percentOf(lead)) / 100;
        card.leadFigure = std::to_string(percentOf(lead)) + "%";
        // Must be set before the cost line, which quotes it.
        card.leadName = binary ? (lead == 0 ? "Yes" : "No") : market.outcomes[lead].name;
        const double cost = Explore::costAfterFees(market, static_cast<std::int64_t>(lead), 1);
        card.costLine = fmt::sprintf("%s: %.1f¢ a share after fees", card.leadName, cost * 100);
        if (market.priceChange24h && market.volume24h >= cardsMinVolume)
            card.change = Explore::change(market, static_cast<std::int64_t>(lead));
    }
    card.meta = ringMeta(market, now, locale);
    return card;
}

}  // namespace ondrika::ExploreCards
