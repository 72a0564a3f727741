#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/analysis/verdict.h"
#include "core/models/market.h"
#include "core/util/clock.h"

// The rules behind the small pieces that show markets the same way on every screen: the figure
// tile's placeholder test, the change badge, the game tag, the market picture's symbol and the
// verdict chip's tone.
namespace ondrika {

namespace TicketTile {
// Whether a figure is a placeholder ("0", "–", "—", "-", "", "0%", "$0", "$0.00") once Unicode
// space separators and tabs around it are trimmed; a tile with such a figure is not drawn.
bool isFiller(std::string_view value);
}  // namespace TicketTile

namespace ChangeBadge {
struct Badge {
    std::string text;  // "+9 pts", "−3 pts" (U+2212)
    bool rise = false;
    friend bool operator==(const Badge&, const Badge&) = default;
};
// A price move as a fraction (0.01 is one point); none when absent or under half a point.
std::optional<Badge> badge(std::optional<double> change);
}  // namespace ChangeBadge

namespace GameTag {
enum class Tag { live, ended, gameDay };
// The tag the markets of one event earn now; none when no game is on, over or played today.
std::optional<Tag> tag(const std::vector<Market>& markets, TimePoint now);
const char* text(Tag tag);   // "LIVE", "ENDED", "GAME DAY"
const char* help(Tag tag);
}  // namespace GameTag

namespace MarketThumb {
// The symbol of the market's subject, shown when there is no picture.
const char* symbol(const Market& market);
// The picture's address when the market has one that may be fetched (absolute http or https).
std::optional<std::string> picture(const Market& market);
}  // namespace MarketThumb

namespace VerdictChip {
// The colour role a verdict's chip takes, by the name QML reads it under: "accent" (buy), "pink"
// (a rules trap, too costly), "yellow" (news leans), "inkLine" (thin evidence), "lilac" (fair).
const char* tone(Verdict::Kind kind);
}  // namespace VerdictChip

}  // namespace ondrika
