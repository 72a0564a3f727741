#include "core/facts/screenshot_market.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <vector>

#include "core/facts/screenshot_reader.h"
#include "core/util/text.h"
#include "core/util/tolerance.h"

namespace ondrika::ScreenshotMarket {
namespace {

// A question reaches back at most this many lines above the one holding its "?".
constexpr std::size_t kQuestionReach = 4;
// Two prices that add up to within this of a dollar are the two sides of one market.
constexpr double kPairAllowance = 0.06;

bool isLineBreak(char32_t c) {
    return c == U'\n' || c == U'\r' || c == U'\v' || c == U'\f' || c == U'\u0085' || c == U'\u2028' ||
           c == U'\u2029';
}

// The text's lines, empty ones dropped, each trimmed of spaces and tabs (a line of only spaces
// stays, empty).
std::vector<std::string> lines(std::string_view text) {
    std::vector<std::string> result;
    std::size_t start = 0;
    const auto take = [&](std::size_t end) {
        if (end > start) result.emplace_back(Text::trimSpacesAndTabs(text.substr(start, end - start)));
    };
    Text::forEachCodePoint(text, [&](const Text::CodePoint& point) {
        if (!isLineBreak(point.value)) return;
        take(point.start);
        start = point.end;
    });
    take(text.size());
    return result;
}

// The pieces of a line between spaces, empty ones dropped.
std::vector<std::string> pieces(std::string_view line) { return Text::split(line, ' '); }

bool hasLetter(std::string_view piece) {
    bool found = false;
    Text::forEachCodePoint(piece, [&](const Text::CodePoint& point) { found = found || Text::isLetter(point.value); });
    return found;
}

std::size_t wordCount(std::string_view text) {
    const auto all = pieces(text);
    return static_cast<std::size_t>(std::count_if(all.begin(), all.end(), hasLetter));
}

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

bool hasPriceSign(std::string_view line) { return contains(line, "¢") || contains(line, "%"); }

// A line above the question that belongs to something else: a price, a volume or another question.
bool stopsWalk(const std::string& line) {
    return hasPriceSign(line) || contains(Text::lowercase(line), " vol") || line.ends_with('?');
}

bool opensQuestion(std::string_view line) {
    const auto all = pieces(line);
    if (all.empty()) return false;
    const std::string first = Text::lowercase(all.front());
    return std::find(questionWords.begin(), questionWords.end(), first) != questionWords.end();
}

// The question ending on line `last`: the lines from one that opens a question through `last`.
std::string candidateEndingAt(const std::vector<std::string>& all, std::size_t last) {
    const std::size_t lowest = last >= kQuestionReach ? last - kQuestionReach : 0;
    for (std::size_t line = last + 1; line-- > lowest;) {
        if (line < last && stopsWalk(all[line])) break;
        if (opensQuestion(all[line])) {
            std::string joined = all[line];
            for (std::size_t next = line + 1; next <= last; ++next) joined += " " + all[next];
            return joined;
        }
    }
    return all[last];
}

// The longest text by characters; the first of several equally long.
std::optional<std::string> longest(const std::vector<std::string>& texts) {
    std::optional<std::string> best;
    std::size_t bestLength = 0;
    for (const auto& text : texts) {
        const std::size_t length = Text::graphemeCount(text);
        if (!best || length > bestLength) {
            best = text;
            bestLength = length;
        }
    }
    return best;
}

}  // namespace

std::optional<std::string> venueName(std::string_view text) {
    const std::string lower = Text::lowercase(text);
    for (const std::string_view name : knownVenues) {
        if (contains(lower, Text::lowercase(name))) return std::string(name);
    }
    return std::nullopt;
}

std::optional<std::string> question(std::string_view text) {
    const std::vector<std::string> all = lines(text);
    std::vector<std::string> candidates;
    for (std::size_t line = 0; line < all.size(); ++line) {
        if (!all[line].ends_with('?')) continue;
        std::string candidate = candidateEndingAt(all, line);
        if (wordCount(candidate) > 2) candidates.push_back(std::move(candidate));
    }
    if (!candidates.empty()) return longest(candidates);

    std::vector<std::string> plain;
    for (const auto& line : all) {
        if (wordCount(line) > 3 && !hasPriceSign(line)) plain.push_back(line);
    }
    return longest(plain);
}

std::optional<SearchMarket> build(std::string_view text) {
    const auto asked = question(text);
    if (!asked) return std::nullopt;

    std::vector<double> prices = ScreenshotReader::visiblePrices(text);
    std::erase_if(prices, [](double price) { return !(price > 0 && price < 1); });
    if (prices.empty()) return std::nullopt;
    double yes = prices[0];
    if (prices.size() >= 2 && Tolerance::atMost(std::abs(prices[0] + prices[1] - 1), kPairAllowance)) {
        yes = prices[0] / (prices[0] + prices[1]);
    }

    SearchMarket found;
    found.venueName = venueName(text).value_or(std::string(unknownVenue));
    Market& market = found.market;
    market.venue = Venue::other;
    market.venueID = "screenshot-" + std::to_string(std::hash<std::string>{}(*asked));
    market.question = *asked;
    market.category = found.venueName;
    market.outcomes = {Outcome{"Yes", yes, std::nullopt}, Outcome{"No", 1 - yes, std::nullopt}};
    return found;
}

}  // namespace ondrika::ScreenshotMarket
