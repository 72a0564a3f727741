#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QtCore/QDateTime>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include "core/analysis/bet_call.h"
#include "core/analysis/fresh_news.h"
#include "core/util/clock.h"

// The small pieces of the report: the price bar of the cost panel, the price line of the chart,
// the fresh-news banner's texts and the confidence chip. Each is a pure function of its inputs.
namespace ondrika {

namespace PriceBar {
// The bar's scale: 0.12 beyond the lowest and highest of the three prices, within 0 to 1.
struct Scale {
    double lo = 0;
    double hi = 1;
    // x of a price across `width`.
    double x(double value, double width) const;
    friend bool operator==(const Scale&, const Scale&) = default;
};
Scale scale(double market, double cost, double fair);
// A label's centre for a mark at x: held 48 inside both ends of the bar.
double labelCentre(double x, double width);
// The edge segment and its legend show only for a bought side that costs less than it is worth.
bool showsEdge(double cost, double fair, bool buy);
std::string marketLabel(double market);  // "Market 40¢"
std::string fairLabel(double fair);      // "Ondrika 50%"
// "Spread: 2.0¢ a share (no fee)" or "Fee and spread: 2.0¢ a share".
std::string costLegend(double market, double cost, bool hasFee);
// "Edge after fees: 8.0 pts", else "No edge after fees" (fee) or "No edge".
std::string edgeLegend(double cost, double fair, bool buy, bool hasFee);
std::string accessibleName(double market, double cost, double fair);
}  // namespace PriceBar

namespace PriceLine {
// The line's scale: 0.03 beyond the lowest and highest value within 0 to 1, at least 0.02 tall.
struct Span {
    double lo = 0;
    double hi = 1;
    double span = 1;
    friend bool operator==(const Span&, const Span&) = default;
};
Span span(const std::vector<double>& values);
// "Price chart from 40% to 45%, low 38%, high 47%." (every number 0 without values)
std::string accessibleName(const std::vector<double>& values);
}  // namespace PriceLine

namespace FreshNewsText {
// The news has not moved the price and the report acts on news: the banner calls for attention.
bool freshUnpriced(const FreshNews& news, bool actionable);
std::string storySide(const FreshNews& news, const std::string& outcome, const std::optional<std::string>& other);
std::string title(const FreshNews& news, bool actionable);
std::string tail(const FreshNews& news, bool actionable, const std::string& outcome,
                 const std::optional<std::string>& other);
// The banner's second line: the quoted headline, the outlet, when it was published and the tail.
std::string detail(const FreshNews& news, bool actionable, const std::string& outcome,
                   const std::optional<std::string>& other, TimePoint now);
}  // namespace FreshNewsText

namespace ConfidenceChipText {
int level(BetCall::Confidence confidence);  // bars filled minus one: low 0, medium 1, high 2
std::string text(BetCall::Confidence confidence, bool compact);  // "High", "Low confidence"
}  // namespace ConfidenceChipText

// The pieces' rules as the QML pieces call them (import Ondrika.State, singleton ReportPieces).
// A FreshNews travels as an opaque value.
class ReportPieces : public QObject {
    Q_OBJECT

public:
    explicit ReportPieces(QObject* parent = nullptr);

    // The price bar: {lo, hi, showsEdge, marketLabel, fairLabel, costLegend, edgeLegend, accessibleName}.
    Q_INVOKABLE static QVariantMap priceBar(double market, double cost, double fair, bool buy, bool hasFee);
    Q_INVOKABLE static double barX(double value, double lo, double hi, double width);
    Q_INVOKABLE static double labelCentre(double x, double width);
    // The price line: {lo, hi, span, accessibleName, points: [{x, y}]} for a `width` by `height` area.
    Q_INVOKABLE static QVariantMap priceLine(const QVariantList& values, double width, double height);
    // The banner: {fresh, title, detail, storySide}, its publishing time told relative to `now`
    // (invalid: the system clock's); empty for a value that holds no FreshNews.
    Q_INVOKABLE static QVariantMap banner(const QVariant& news, bool actionable, const QString& outcome,
                                          const QVariant& other, const QDateTime& now);
    // The chip: {level, text} for a confidence 0 (low), 1 (medium) or 2 (high).
    Q_INVOKABLE static QVariantMap chip(int confidence, bool compact);
};

}  // namespace ondrika
