#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QVariantList>

#include <qcoro/qcorotask.h>

#include "core/models/trades.h"

#include "app/presenters/shared/followed_state.h"

namespace ondrika {

class AppState;

// The rules of the watched wallet's panel, apart from the object that publishes them.
namespace WalletRows {

inline constexpr std::size_t shown = 20;  // rows drawn, however many positions there are

// The address typed, trimmed of spaces and tabs at both ends.
std::string trimmed(const std::string& address);
// "0x" and 40 hex digits, once trimmed.
bool validAddress(const std::string& address);
// "0%" within half a percent of nothing, else the signed whole percent ("+0%" for exactly 0.5).
std::string chip(double percentPnL);
// "inkLine" for "0%", "accent" above 0, "pink" below.
std::string chipColor(double percentPnL);
// "Yes · bought at 42¢ · now 55¢".
std::string subtitle(const WalletPosition& position);

}  // namespace WalletRows

// "Your Polymarket positions": the watched public wallet's positions, each checked with a full
// analysis on a click; Collect and Sell only on the connected account's own wallet.
class WalletPanel : public QObject {
    Q_OBJECT
    Q_PROPERTY(ondrika::AppState* state READ state WRITE setState NOTIFY stateChanged)
    Q_PROPERTY(QString address READ address WRITE setAddress NOTIFY addressChanged)
    Q_PROPERTY(bool canWatch READ canWatch NOTIFY addressChanged)
    Q_PROPERTY(bool watching READ watching NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)  // -1 without positions
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool showGhosts READ showGhosts NOTIFY changed)
    Q_PROPERTY(bool showEmpty READ showEmpty NOTIFY changed)
    // {id, title, subtitle, chip, chipColor, value, buttonTitle} for the first 20 positions.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)

public:
    explicit WalletPanel(QObject* parent = nullptr);
    ~WalletPanel() override;

    AppState* state() const { return state_; }
    void setState(AppState* state);
    QString address() const { return address_; }
    void setAddress(const QString& address);
    bool canWatch() const;
    bool watching() const;
    bool loading() const { return loading_ > 0; }
    int count() const;
    QString error() const;
    bool showGhosts() const;
    bool showEmpty() const;
    QVariantList rows() const;
    // The watched wallet is the connected account's: its rows may collect and sell.
    bool ownWallet() const;

    // The panel came on screen: the positions when none are loaded, and the winnings.
    Q_INVOKABLE void shown();
    Q_INVOKABLE void watch();
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void changeWallet();
    // A row's click: a full analysis of its market (by its slug, else its title).
    Q_INVOKABLE void check(const QString& positionID);
    // A row's button: the collect panel for its winnings, else the real sell panel.
    Q_INVOKABLE void trailing(const QString& positionID);

    // Ends when every task this panel started has ended (tests wait on it).
    QCoro::Task<> settled();

Q_SIGNALS:
    void stateChanged();
    void addressChanged();
    void changed();

private:
    QCoro::Task<> reread(bool positions, bool winnings);
    QCoro::Task<> analyse(WalletPosition position);
    const WalletPosition* find(const QString& positionID) const;
    void updateFunder();

    FollowedState state_;
    QString address_;
    int loading_ = 0;
    std::string funder_;  // the connected account's, lower-cased; empty when not connected
    std::vector<QCoro::Task<>> tasks_;
};

}  // namespace ondrika
