/*
 * Bridges QML's opaque values to the shared market rules: a QVariant is unpacked into a Market or
 * a list of them, a rule is asked, and the answer goes back as a Qt string, URL or boolean.
 * Unpacking runs through marketOf, so a value of another type counts as no market and gives an
 * empty answer or the fallback symbol. No state is kept between calls; the game tag alone depends
 * on the time, which it takes from now().
 */
#include "app/pieces/piece_rules.h"

#include <QtCore/QSequentialIterable>

#include "app/design/frame_clock.h"
#include "app/design/motion_rules.h"
#include "app/presenters/shared/market_pieces.h"

namespace ondrika {

PieceRules::PieceRules(QObject* parent) : QObject(parent) {}

TimePoint PieceRules::now() {
    const double unixSeconds = FrameClock::instance().now() + motionReferenceUnixSeconds;
    return TimePoint(std::chrono::duration_cast<TimePoint::duration>(std::chrono::duration<double>(unixSeconds)));
}

// The type must match exactly. Calling value<Market>() on some other type would give a
// default-built Market that callers could not tell from a real one.
std::optional<Market> PieceRules::marketOf(const QVariant& value) {
    if (value.metaType() != QMetaType::fromType<Market>()) return std::nullopt;
    return value.value<Market>();
}

std::vector<Market> PieceRules::marketsOf(const QVariant& value) {
    if (auto market = marketOf(value)) return {*market};
    std::vector<Market> markets;
    // Items that hold no market are skipped, so the result may be shorter than the list, and it is
    // empty for a value that is neither a market nor a list.
    if (value.canConvert<QVariantList>())
        for (const auto& item : value.value<QVariantList>())
            if (auto market = marketOf(item)) markets.push_back(*market);
    return markets;
}

bool PieceRules::isFiller(const QString& value) {
    return TicketTile::isFiller(value.toStdString());
}

QString PieceRules::badgeText(const QVariant& change) {
    const auto badge = ChangeBadge::badge(change.isValid() && !change.isNull() ? std::optional(change.toDouble())
                                                                               : std::nullopt);
    return badge ? QString::fromStdString(badge->text) : QString();
}

bool PieceRules::badgeRise(const QVariant& change) {
    return change.isValid() && !change.isNull() && change.toDouble() > 0;
}

QString PieceRules::gameTag(const QVariant& markets) {
    const auto tag = GameTag::tag(marketsOf(markets), now());
    return tag ? QString::fromUtf8(GameTag::text(*tag)) : QString();
}

QString PieceRules::gameTagHelp(const QString& tag) {
    // QML keeps just the tag's text, so the tag is found again by comparing texts; an empty or
    // unknown text has no help.
    for (const auto known : {GameTag::Tag::live, GameTag::Tag::ended, GameTag::Tag::gameDay})
        if (tag == QString::fromUtf8(GameTag::text(known))) return QString::fromUtf8(GameTag::help(known));
    return {};
}

QString PieceRules::question(const QVariant& market) {
    const auto found = marketOf(market);
    return found ? QString::fromStdString(found->question) : QString();
}

QString PieceRules::identity(const QVariant& market) {
    const auto found = marketOf(market);
    return found ? QString::fromStdString(found->id()) : QString();
}

QString PieceRules::symbol(const QVariant& market) {
    const auto found = marketOf(market);
    return QString::fromUtf8(found ? MarketThumb::symbol(*found) : "chart.bar");
}

QUrl PieceRules::picture(const QVariant& market) {
    const auto found = marketOf(market);
    const auto address = found ? MarketThumb::picture(*found) : std::nullopt;
    return address ? QUrl(QString::fromStdString(*address)) : QUrl();
}

}  // namespace ondrika
