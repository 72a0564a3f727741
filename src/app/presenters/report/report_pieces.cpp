/*
 * Holds the arithmetic and wording behind the report's small visual pieces, and hands them to QML.
 * The plain functions work on fractions of 1 and standard strings, and ReportPieces wraps them,
 * converting Qt values on the way in and packing results into maps on the way out. For the price
 * bar, QML takes lo and hi from priceBar() and gives them back to barX() for each mark, so marks
 * and scale agree. No state is kept between calls.
 */
#include "app/presenters/report/report_pieces.h"

#include <algorithm>
#include <cmath>

#include <fmt/printf.h>

#include "app/state/fmt.h"
#include "core/util/date_text.h"

namespace ondrika {

// ---- Price bar

double PriceBar::Scale::x(double value, double width) const { return (value - lo) / (hi - lo) * width; }

// A market of 0.40, cost of 0.42 and fair value of 0.50 give 0.28 to 0.62; across a width of 340,
// Scale::x() then puts the market at 0.12 / 0.34 * 340 = 120. The cost is left out of the lower
// end and the market out of the upper, which covers all three prices as long as the cost is not
// below the market. Prices within 0 to 1 keep hi above lo, which x() needs for its division.
PriceBar::Scale PriceBar::scale(double market, double cost, double fair) {
    return {std::max(0.0, std::min(fair, market) - 0.12), std::min(1.0, std::max(cost, fair) + 0.12)};
}

// On a bar 340 wide, a mark at 10 is labelled at 48 and one at 330 at 292. Under a width of 96 the
// two limits cross and the right one wins; std::clamp would not allow that.
double PriceBar::labelCentre(double x, double width) { return std::min(std::max(x, 48.0), width - 48.0); }

// Strict: a cost equal to the fair value is no edge.
bool PriceBar::showsEdge(double cost, double fair, bool buy) { return buy && cost < fair; }

std::string PriceBar::marketLabel(double market) { return "Market " + fmt::sprintf("%.0f¢", market * 100); }

std::string PriceBar::fairLabel(double fair) { return "Ondrika " + fmt::sprintf("%.0f%%", fair * 100); }

// A cost below the market price counts as 0, so the legend shows no negative spread.
std::string PriceBar::costLegend(double market, double cost, bool hasFee) {
    const double cents = std::max(0.0, cost - market) * 100;
    return hasFee ? fmt::sprintf("Fee and spread: %.1f¢ a share", cents)
                  : fmt::sprintf("Spread: %.1f¢ a share (no fee)", cents);
}

// Asks showsEdge() so the legend and the drawn segment cannot disagree. A fair value of 0.50 and a
// cost of 0.42 give 8.0 pts.
std::string PriceBar::edgeLegend(double cost, double fair, bool buy, bool hasFee) {
    if (showsEdge(cost, fair, buy)) return fmt::sprintf("Edge after fees: %.1f pts", (fair - cost) * 100);
    return hasFee ? "No edge after fees" : "No edge";
}

std::string PriceBar::accessibleName(double market, double cost, double fair) {
    return fmt::sprintf("Market price %.0f cents, cost after fees %.1f cents, Ondrika fair value %.0f percent.",
                        market * 100, cost * 100, fair * 100);
}

// ---- Price line

PriceLine::Span PriceLine::span(const std::vector<double>& values) {
    // The default Span, 0 to 1, keeps the divisor in ReportPieces::priceLine() at 1 when there is
    // nothing to draw.
    if (values.empty()) return {};
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    const double lo = std::max(0.0, *low - 0.03);
    const double hi = std::min(1.0, *high + 0.03);
    // Values of 0.38 to 0.47 give 0.35 to 0.50 and a span of 0.15. Values within 0 to 1 leave at
    // least 0.03 even for a flat line, so the floor of 0.02 takes hold for values outside that
    // range, where hi - lo could reach zero or below.
    return {lo, hi, std::max(hi - lo, 0.02)};
}

std::string PriceLine::accessibleName(const std::vector<double>& values) {
    const auto pct = [](double value) { return fmt::sprintf("%.0f%%", value * 100); };
    // Returns before minmax_element(), whose iterators could not be dereferenced for an empty
    // list.
    if (values.empty()) return "Price chart from 0% to 0%, low 0%, high 0%.";
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    return "Price chart from " + pct(values.front()) + " to " + pct(values.back()) + ", low " + pct(*low) +
           ", high " + pct(*high) + ".";
}

// ---- Fresh-news banner

bool FreshNewsText::freshUnpriced(const FreshNews& news, bool actionable) { return news.unpriced() && actionable; }

std::string FreshNewsText::storySide(const FreshNews& news, const std::string& outcome,
                                     const std::optional<std::string>& other) {
    // A pointsUp that is not true names the other side, or "against" the outcome when the caller
    // has no second name.
    if (news.pointsUp == true) return outcome;
    if (other) return *other;
    return "against " + outcome;
}

std::string FreshNewsText::title(const FreshNews& news, bool actionable) {
    // The tests run in the same order as in tail(), so the title and the second line describe the
    // same case.
    if (freshUnpriced(news, actionable)) return "Fresh news, and the price hasn't moved";
    if (news.movedAgainst()) return "The price moved against this story";
    if (!news.moved()) return "Latest quoted story";
    // Rounded before the plural is chosen: 1.4 becomes 1 and reads "point". The absolute value
    // lets -1 read "point" as well.
    const double points = std::nearbyint(news.movedPoints());
    return "The price has moved " + Fmt::signedNumber(points, 0) + " " + std::string(Fmt::plural(std::fabs(points), "point", "points")) +
           " since this story";
}

// Starts with its own full stop, because detail() places it straight after the publishing time.
std::string FreshNewsText::tail(const FreshNews& news, bool actionable, const std::string& outcome,
                                const std::optional<std::string>& other) {
    if (freshUnpriced(news, actionable)) {
        return fmt::sprintf(". Still %.0f%%: the market may not have priced it in yet, so check what it means for the rules.",
                            news.priceNow * 100);
    }
    if (news.movedAgainst()) {
        const double points = news.movedPoints();
        // The sign is told by "risen" or "fallen", so the number is printed without it.
        // movedPoints() is already in points, unlike priceNow, which needs the factor of 100.
        return fmt::sprintf(
            ". It points to %s, but %s has %s %.0f points since, so something else is moving the price. Look for "
            "newer news before you trade.",
            storySide(news, outcome, other), outcome, points > 0 ? "risen" : "fallen", std::abs(points));
    }
    if (news.pricedIn()) return ". It moved the way the story points, so it's likely priced in already.";
    return ".";
}

std::string FreshNewsText::detail(const FreshNews& news, bool actionable, const std::string& outcome,
                                  const std::optional<std::string>& other, TimePoint now) {
    return "\u201C" + news.headline + "\u201D \u00B7 " + news.source + ", " + DateText::relative(news.publishedAt, now) +
           tail(news, actionable, outcome, other);
}

// ---- Confidence chip

int ConfidenceChipText::level(BetCall::Confidence confidence) { return static_cast<int>(confidence); }

std::string ConfidenceChipText::text(BetCall::Confidence confidence, bool compact) {
    const std::string label = BetCallInfo::label(confidence);
    return compact ? label : label + " confidence";
}

// ---- For QML

ReportPieces::ReportPieces(QObject* parent) : QObject(parent) {}

QVariantMap ReportPieces::priceBar(double market, double cost, double fair, bool buy, bool hasFee) {
    const auto scale = PriceBar::scale(market, cost, fair);
    return {
        {QStringLiteral("lo"), scale.lo},
        {QStringLiteral("hi"), scale.hi},
        {QStringLiteral("showsEdge"), PriceBar::showsEdge(cost, fair, buy)},
        {QStringLiteral("marketLabel"), QString::fromStdString(PriceBar::marketLabel(market))},
        {QStringLiteral("fairLabel"), QString::fromStdString(PriceBar::fairLabel(fair))},
        {QStringLiteral("costLegend"), QString::fromStdString(PriceBar::costLegend(market, cost, hasFee))},
        {QStringLiteral("edgeLegend"), QString::fromStdString(PriceBar::edgeLegend(cost, fair, buy, hasFee))},
        {QStringLiteral("accessibleName"), QString::fromStdString(PriceBar::accessibleName(market, cost, fair))},
    };
}

// The caller passes the lo and hi it got from priceBar(); equal values would divide by zero.
double ReportPieces::barX(double value, double lo, double hi, double width) {
    return PriceBar::Scale{lo, hi}.x(value, width);
}

double ReportPieces::labelCentre(double x, double width) { return PriceBar::labelCentre(x, width); }

QVariantMap ReportPieces::priceLine(const QVariantList& values, double width, double height) {
    std::vector<double> prices;
    for (const auto& value : values) prices.push_back(value.toDouble());
    const auto span = PriceLine::span(prices);
    QVariantList points;
    // One point has no line, and prices.size() - 1 would be a division by zero. Points are spaced
    // by their place in the list, not by time.
    if (prices.size() >= 2) {
        for (std::size_t i = 0; i < prices.size(); ++i) {
            const double x = width * static_cast<double>(i) / static_cast<double>(prices.size() - 1);
            // Turned over because y grows downwards in QML: with lo 0.35 and span 0.15, a price of
            // 0.47 on a height of 100 lies at (1 - 0.8) * 100 = 20.
            const double y = (1 - (prices[i] - span.lo) / span.span) * height;
            points.push_back(QVariantMap{{QStringLiteral("x"), x}, {QStringLiteral("y"), y}});
        }
    }
    return {
        {QStringLiteral("lo"), span.lo},
        {QStringLiteral("hi"), span.hi},
        {QStringLiteral("span"), span.span},
        {QStringLiteral("points"), points},
        {QStringLiteral("accessibleName"), QString::fromStdString(PriceLine::accessibleName(prices))},
    };
}

QVariantMap ReportPieces::banner(const QVariant& news, bool actionable, const QString& outcome, const QVariant& other,
                                 const QDateTime& now) {
    // Asks for exactly a FreshNews, with no conversion, so an undefined value from QML gives an
    // empty map instead of a banner of blanks.
    if (news.metaType() != QMetaType::fromType<FreshNews>()) return {};
    const auto f = news.value<FreshNews>();
    const std::string first = outcome.toStdString();
    const TimePoint at = now.isValid() ? TimePoint(std::chrono::milliseconds(now.toMSecsSinceEpoch()))
                                       : SystemClock::shared().now();
    // Null and undefined both mean no second name; otherwise storySide() would return an empty
    // string as the side.
    const std::optional<std::string> second =
        other.isValid() && !other.isNull() ? std::optional(other.toString().toStdString()) : std::nullopt;
    return {
        {QStringLiteral("fresh"), FreshNewsText::freshUnpriced(f, actionable)},
        {QStringLiteral("title"), QString::fromStdString(FreshNewsText::title(f, actionable))},
        {QStringLiteral("detail"),
         QString::fromStdString(FreshNewsText::detail(f, actionable, first, second, at))},
        {QStringLiteral("storySide"), QString::fromStdString(FreshNewsText::storySide(f, first, second))},
    };
}

QVariantMap ReportPieces::chip(int confidence, bool compact) {
    // A number that stands for no confidence is shown as low, the most cautious chip.
    const auto level = BetCallInfo::confidenceFromRaw(confidence).value_or(BetCall::Confidence::low);
    return {
        {QStringLiteral("level"), ConfidenceChipText::level(level)},
        {QStringLiteral("text"), QString::fromStdString(ConfidenceChipText::text(level, compact))},
    };
}

}  // namespace ondrika
