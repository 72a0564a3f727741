/*
 * Turns the state's winnings into the card's texts and rows, and hands clicks to the state as
 * lists of condition IDs. Nothing is cached: a state signal becomes one changed signal, and the
 * getters work their values out again when read. The count and the rows both depend on shown(), so
 * a hidden card reports zero and an empty list.
 */
#include "app/presenters/collect/winnings_card.h"

#include <fmt/printf.h>

#include <QtCore/QVariantMap>

#include "app/state/app_state.h"
#include "app/state/fmt.h"
#include "core/collect/redeem_positions.h"

namespace ondrika {

const QString WinningsCard::note = QStringLiteral(
    "These markets have resolved in your favour. Collecting moves the money into your Polymarket balance.");

WinningsCard::WinningsCard(QObject* parent) : QObject(parent) {}

void WinningsCard::setState(AppState* state) {
    if (!state_.moveTo(state)) return;
    state_.follow({&AppState::settingsChanged, &AppState::tradingConnectedChanged, &AppState::winningsChanged}, this,
                  &WinningsCard::changed);
    Q_EMIT stateChanged();
    Q_EMIT changed();
}

bool WinningsCard::shown() const {
    return state_ && state_->tradingConnected() && state_->settings().collectWinnings && !state_->winnings().empty();
}

// shown() is false without a state, so the winnings are not reached through a null pointer.
int WinningsCard::count() const { return shown() ? static_cast<int>(state_->winnings().size()) : 0; }

QString WinningsCard::collectAllTitle() const {
    if (!state_) return {};
    return QString::fromStdString("Collect all " + Redeem::money(state_->winningsTotal()));
}

// Positions of 10 Yes at 1, 5 No at 0 and 2.5 Yes at 1 give the outcome Yes and 12.5 shares: the
// worthless No adds neither name nor shares.
std::string WinningsCard::subtitle(const WinningMarket& market) {
    std::string outcome;
    bool named = false;
    double shares = 0;
    for (const RedeemablePosition& position : market.positions) {
        // Written as a negated comparison so that a product that is not a number is skipped as
        // well as zero and negative ones.
        if (!(position.size * position.price > 0)) continue;
        if (!named) {
            outcome = position.outcome;
            named = true;
        }
        shares += position.size;
    }
    return "Won · " + outcome + " · " + Fmt::number(shares, 2) + " shares at $1";
}

QVariantList WinningsCard::rows() const {
    QVariantList list;
    if (!shown()) return list;
    for (const WinningMarket& market : state_->winnings()) {
        const QString value = QString::fromStdString(Redeem::money(market.value()));
        list.push_back(QVariantMap{{QStringLiteral("conditionID"), QString::fromStdString(market.conditionID)},
                                   {QStringLiteral("title"), QString::fromStdString(market.title)},
                                   {QStringLiteral("subtitle"), QString::fromStdString(subtitle(market))},
                                   {QStringLiteral("value"), value},
                                   {QStringLiteral("buttonTitle"), QStringLiteral("Collect ") + value}});
    }
    return list;
}

void WinningsCard::collect(const QString& conditionID) {
    if (state_ && !conditionID.isEmpty()) state_->openCollect({conditionID.toStdString()});
}

// Passes the IDs in the state's order, and does not open an empty panel when there are no
// winnings.
void WinningsCard::collectAll() {
    if (!state_ || state_->winnings().empty()) return;
    std::vector<std::string> ids;
    for (const WinningMarket& market : state_->winnings()) ids.push_back(market.conditionID);
    state_->openCollect(ids);
}

}  // namespace ondrika
