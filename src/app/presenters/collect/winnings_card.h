#pragma once

#include <string>

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QVariantList>

#include "core/collect/redeemable_position.h"

#include "app/presenters/shared/followed_state.h"

namespace ondrika {

class AppState;

// The portfolio's card of winnings to collect: the connected account's resolved winning markets,
// each with its own Collect, and Collect all from two markets. It keeps nothing of its own; every
// property follows the state.
class WinningsCard : public QObject {
    Q_OBJECT
    Q_PROPERTY(ondrika::AppState* state READ state WRITE setState NOTIFY stateChanged)
    // Connected, collecting switched on and something to collect: otherwise the card is absent.
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(bool showCollectAll READ showCollectAll NOTIFY changed)
    Q_PROPERTY(QString collectAllTitle READ collectAllTitle NOTIFY changed)
    // One {conditionID, title, subtitle, value, buttonTitle} per market, in the state's order.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)

public:
    static const QString note;

    explicit WinningsCard(QObject* parent = nullptr);

    AppState* state() const { return state_; }
    void setState(AppState* state);

    bool shown() const;
    int count() const;
    bool showCollectAll() const { return shown() && count() >= 2; }
    QString collectAllTitle() const;
    QVariantList rows() const;

    // "Won · <outcome> · <shares> shares at $1": the outcome of the first position worth anything,
    // and the shares of all those positions.
    static std::string subtitle(const WinningMarket& market);

    // Opens the collect panel for one market, or for every market listed (nothing when none is).
    Q_INVOKABLE void collect(const QString& conditionID);
    Q_INVOKABLE void collectAll();

Q_SIGNALS:
    void stateChanged();
    void changed();

private:
    FollowedState state_;
};

}  // namespace ondrika
