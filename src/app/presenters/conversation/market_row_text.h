#pragma once

#include <string>

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include "core/models/market.h"

// The texts of the compact market rows (the composer's matches, the thread's "Did you mean" list)
// and of the home page's trending cards.
namespace ondrika {

namespace MarketRowText {
// "Polymarket  ·  $1.2K today  ·  ends Jun 30": the venue, the day's volume (never on Polymarket
// US) and the end date as month and day in `locale` (an ICU locale id; empty: the default).
std::string detail(const Market& market, const std::string& locale = {});
// The first outcome's price as a whole percent, "0%" without outcomes.
std::string firstPercent(const Market& market);
// "Yes · Polymarket": the first outcome's name ("Yes" without one) and the venue.
std::string trendingLine(const Market& market);
}  // namespace MarketRowText

// The same for QML (singleton ConversationText under Ondrika.State); a market is an opaque value.
class ConversationText : public QObject {
    Q_OBJECT

public:
    explicit ConversationText(QObject* parent = nullptr);

    Q_INVOKABLE static QString detail(const QVariant& market);
    Q_INVOKABLE static QString firstPercent(const QVariant& market);
    Q_INVOKABLE static QString firstOutcome(const QVariant& market);  // empty without outcomes
    Q_INVOKABLE static QString trendingLine(const QVariant& market);
    Q_INVOKABLE static QString question(const QVariant& market);
};

}  // namespace ondrika
