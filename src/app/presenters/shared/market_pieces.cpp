/*
 * Turns prices, games, market subjects and verdicts into the short texts, symbol names and colour
 * names that screens show. The functions here keep no state and work from their arguments alone,
 * the current time included, so they can be called in any order. Where there is nothing to show,
 * the badge, tag and picture come back as an empty optional, while the symbol and the tone fall
 * back to a default name.
 */
#include "app/presenters/shared/market_pieces.h"

#include <fmt/printf.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "app/state/fmt.h"
#include "core/discovery/explore.h"
#include "core/discovery/explore_topic.h"
#include "core/util/tolerance.h"
#include "core/util/web_address.h"

namespace ondrika {

namespace {

// The Unicode space separators (general category Zs) as UTF-8, and the tab.
constexpr std::array<std::string_view, 18> blanks = {
    "\t",           " ",            "\u00A0", "\u1680", "\u2000", "\u2001", "\u2002",
    "\u2003",       "\u2004",       "\u2005", "\u2006", "\u2007", "\u2008", "\u2009",
    "\u200A",       "\u202F",       "\u205F", "\u3000"};

// Passes over the whole list repeat until one cuts nothing, because blanks of different kinds can
// be mixed. For " \t5" the first pass tries the tab too early and cuts only the space; the second
// cuts the tab. The result is a view into the caller's text, so it must not outlive it.
std::string_view trimmed(std::string_view text) {
    for (bool cut = true; cut;) {
        cut = false;
        for (const auto blank : blanks) {
            if (text.starts_with(blank)) {
                // Cuts the blank's whole UTF-8 length, two bytes for U+00A0 and three for U+3000,
                // so no half character is left behind.
                text.remove_prefix(blank.size());
                cut = true;
            }
            if (text.ends_with(blank)) {
                text.remove_suffix(blank.size());
                cut = true;
            }
        }
    }
    return text;
}

}  // namespace

namespace TicketTile {

// The match is exact after trimming: " 0% " is a filler, but "0.0%" is not in the list and counts
// as a figure.
bool isFiller(std::string_view value) {
    static constexpr std::string_view fillers[] = {"0", "\u2013", "\u2014", "-", "", "0%", "$0", "$0.00"};
    const auto text = trimmed(value);
    return std::find(std::begin(fillers), std::end(fillers), text) != std::end(fillers);
}

}  // namespace TicketTile

namespace ChangeBadge {

std::optional<Badge> badge(std::optional<double> change) {
    // A change is the difference of two prices: 0.535 - 0.53 is half a point though it lands a
    // hair below 0.005.
    if (!change || !std::isfinite(*change) || Tolerance::below(std::abs(*change), 0.005)) return std::nullopt;
    const bool rise = *change > 0;
    // The sign is taken off before rounding and written back as text, so a fall gets U+2212 and
    // not a hyphen: -0.034 becomes 3 and reads "−3 pts". The plural is chosen from the rounded
    // figure, so it agrees with the number printed.
    const double points = std::nearbyint(std::abs(*change) * 100);
    return Badge{fmt::sprintf("%s%.0f %s", rise ? "+" : "\u2212", points, Fmt::plural(points, "pt", "pts")), rise};
}

}  // namespace ChangeBadge

namespace GameTag {

// One live market decides the tag wherever it stands in the list, so {ended, live} gives live. An
// ended game is only noted until the loop has seen them all, and the game day is tried last. An
// empty list gives no tag.
std::optional<Tag> tag(const std::vector<Market>& markets, TimePoint now) {
    bool ended = false;
    for (const auto& market : markets) {
        const auto phase = Explore::gamePhase(market, now);
        if (phase == GameStatus::live) return Tag::live;
        ended = ended || phase == GameStatus::ended;
    }
    if (ended) return Tag::ended;
    const bool today = std::any_of(markets.begin(), markets.end(),
                                   [now](const Market& market) { return Explore::isGameDay(market, now); });
    return today ? std::optional(Tag::gameDay) : std::nullopt;
}

// The switch has no default, so a compiler that checks enum switches can point out a tag added
// later; the return after it serves gameDay.
const char* text(Tag tag) {
    switch (tag) {
        case Tag::live: return "LIVE";
        case Tag::ended: return "ENDED";
        case Tag::gameDay: break;
    }
    return "GAME DAY";
}

const char* help(Tag tag) {
    switch (tag) {
        case Tag::live: return "Being played now: the price follows the score.";
        case Tag::ended: return "The game is over; the market hasn't settled yet.";
        case Tag::gameDay: break;
    }
    return "Played today; Kalshi doesn't say when it starts.";
}

}  // namespace GameTag

namespace MarketThumb {

// A market without a subject and a topic with no case of its own share the same chart symbol, so
// the result is never null.
const char* symbol(const Market& market) {
    const auto topic = ExploreTopicInfo::subject(market);
    if (!topic) return "chart.bar";
    switch (*topic) {
        case ExploreTopic::politics: return "building.columns";
        case ExploreTopic::sports: return "sportscourt";
        case ExploreTopic::crypto: return "bitcoinsign.circle";
        case ExploreTopic::economy: return "chart.line.uptrend.xyaxis";
        case ExploreTopic::world: return "globe";
        case ExploreTopic::culture: return "sparkles.tv";
        default: return "chart.bar";
    }
}

std::optional<std::string> picture(const Market& market) {
    // Markets decoded from a venue keep only web addresses, but one read back from elsewhere (a
    // stored report) may carry anything: file:, data: and qrc: are never fetched.
    if (!market.imageURL || !isWebAddress(*market.imageURL)) return std::nullopt;
    return market.imageURL;
}

}  // namespace MarketThumb

namespace VerdictChip {

// The names must match those QML reads the colours under. A kind with no case gets the same tone
// as fair.
const char* tone(Verdict::Kind kind) {
    switch (kind) {
        case Verdict::Kind::buy: return "accent";
        case Verdict::Kind::rulesTrap:
        case Verdict::Kind::tooCostly: return "pink";
        case Verdict::Kind::newsLeans: return "yellow";
        case Verdict::Kind::thinEvidence: return "inkLine";
        case Verdict::Kind::fair: return "lilac";
    }
    return "lilac";
}

}  // namespace VerdictChip

}  // namespace ondrika
