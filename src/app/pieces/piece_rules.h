#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtCore/QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

#include "core/models/market.h"
#include "core/util/clock.h"

namespace ondrika {

// The rules of the shared market pieces (app/presenters/shared/market_pieces.h) as the QML pieces call them.
// A market travels through QML as an opaque value (a QVariant holding a Market); the pieces read
// it only through these functions.
class PieceRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit PieceRules(QObject* parent = nullptr);

    // The frame clock's time: the pieces' rules read the clock that tests and renders step.
    static TimePoint now();
    static std::optional<Market> marketOf(const QVariant& value);
    // One market or a list of them.
    static std::vector<Market> marketsOf(const QVariant& value);

    Q_INVOKABLE static bool isFiller(const QString& value);
    // "+9 pts", "−3 pts"; empty when the change earns no badge (absent or under half a point).
    Q_INVOKABLE static QString badgeText(const QVariant& change);
    Q_INVOKABLE static bool badgeRise(const QVariant& change);
    // "LIVE", "ENDED", "GAME DAY" or empty, now; and the help text of a tag.
    Q_INVOKABLE static QString gameTag(const QVariant& markets);
    Q_INVOKABLE static QString gameTagHelp(const QString& tag);
    Q_INVOKABLE static QString question(const QVariant& market);
    Q_INVOKABLE static QString identity(const QVariant& market);
    Q_INVOKABLE static QString symbol(const QVariant& market);
    // The picture's web address; empty when there is none that may be fetched.
    Q_INVOKABLE static QUrl picture(const QVariant& market);
};

}  // namespace ondrika
