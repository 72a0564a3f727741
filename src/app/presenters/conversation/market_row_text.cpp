/*
 * Builds the short texts of a market row. The plain functions work on std::string, with ICU
 * formatting the date. The QObject wrappers take a QVariant, unwrap it through one helper and
 * convert the result to QString, so a value that holds no Market gives an empty string rather than
 * an error.
 */
#include "app/presenters/conversation/market_row_text.h"

#include <memory>
#include <vector>

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <fmt/printf.h>

#include "app/state/fmt.h"

namespace ondrika {

namespace {

std::string rowMonthDay(TimePoint time, const std::string& locale) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale chosen = locale.empty() ? icu::Locale::getDefault() : icu::Locale(locale.c_str());
    // The skeleton names just the fields; ICU picks their order and punctuation for the locale, so
    // one date may read "Jun 30" or "30 Jun". No time zone is set, so ICU's default zone decides
    // the day.
    std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createInstanceForSkeleton("MMMd", chosen, status));
    if (U_FAILURE(status) || !format) return {};
    const double ms = static_cast<double>(
        std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count());
    icu::UnicodeString text;
    format->format(ms, text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::optional<Market> rowMarket(const QVariant& value) {
    // The type is checked first because value<Market>() on another type could return a default
    // Market, whose texts would look real.
    if (value.metaType() != QMetaType::fromType<Market>()) return std::nullopt;
    return value.value<Market>();
}

}  // namespace

std::string MarketRowText::detail(const Market& market, const std::string& locale) {
    std::vector<std::string> parts{VenueInfo::displayName(market.venue)};
    if (market.venue != Venue::polymarketUS) parts.push_back(Fmt::compactUSD(market.volume24h) + " today");
    if (market.endDate) parts.push_back("ends " + rowMonthDay(*market.endDate, locale));
    std::string joined;
    // The separator goes in front of a part once something has been joined, so a lone venue name
    // carries no dot.
    for (const auto& part : parts) joined += (joined.empty() ? "" : "  \u00B7  ") + part;
    return joined;
}

std::string MarketRowText::firstPercent(const Market& market) {
    // 0.374 becomes 37.4 and prints as "37%".
    return fmt::sprintf("%.0f%%", market.leadPrice() * 100);
}

std::string MarketRowText::trendingLine(const Market& market) {
    return (market.outcomes.empty() ? std::string("Yes") : market.outcomes.front().name) + " \u00B7 " +
           VenueInfo::displayName(market.venue);
}

ConversationText::ConversationText(QObject* parent) : QObject(parent) {}

QString ConversationText::detail(const QVariant& market) {
    const auto found = rowMarket(market);
    return found ? QString::fromStdString(MarketRowText::detail(*found)) : QString();
}

QString ConversationText::firstPercent(const QVariant& market) {
    const auto found = rowMarket(market);
    return found ? QString::fromStdString(MarketRowText::firstPercent(*found)) : QString();
}

QString ConversationText::firstOutcome(const QVariant& market) {
    const auto found = rowMarket(market);
    // The emptiness check must come before front(), which is undefined on an empty vector.
    return found && !found->outcomes.empty() ? QString::fromStdString(found->outcomes.front().name) : QString();
}

QString ConversationText::trendingLine(const QVariant& market) {
    const auto found = rowMarket(market);
    return found ? QString::fromStdString(MarketRowText::trendingLine(*found)) : QString();
}

QString ConversationText::question(const QVariant& market) {
    const auto found = rowMarket(market);
    return found ? QString::fromStdString(found->question) : QString();
}

}  // namespace ondrika
