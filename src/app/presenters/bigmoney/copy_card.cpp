/*
 * Turns the copy-trading state into the texts, tints and log rows of one card, and gates the
 * switch that starts copying. The static functions compute from plain values; the getters read the
 * current AppState at each call, pass it to them and convert the result to Qt types, so no shown
 * text is stored here. Besides the state, the object remembers just whether the real-orders
 * question is open. A start either switches copying on at once or opens that question, and then
 * answer() finishes or drops it.
 */
#include "app/presenters/bigmoney/copy_card.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include <QtCore/QVariantMap>

#include "app/presenters/shared/copy_texts.h"
#include "app/state/app_state.h"
#include "app/state/changed_value.h"
#include "app/state/fmt.h"
#include "core/trading/copy_trader.h"
#include "core/util/date_text.h"

namespace ondrika {

namespace {

QString copyCardText(const std::string& text) { return QString::fromStdString(text); }

// Whole dollars, grouped as every figure is: "$1,000".
// Appended, not `"$" + …`: g++ 12 at -O3 wrongly warns (-Wrestrict) about that form here.
std::string copyCardDollars(double amount) {
    std::string text = "$";
    text += Fmt::number(amount, 0);
    return text;
}

}  // namespace

bool CopyCard::live(const CopyRules& rules, bool connected) { return rules.liveOrders && connected; }

CopyCard::Mode CopyCard::mode(const CopyRules& rules, bool connected) {
    // Tested before live(), so a card with live orders set but copying off still reads "Off",
    // while startTitle() already announces real orders.
    if (!rules.enabled) return {"Off", "faint"};
    if (live(rules, connected)) return {"Live: real orders", "negative"};
    return {"Practice: no real orders", "caution"};
}

std::string CopyCard::summary(const CopyRules& rules, const std::vector<CopyLogEntry>& log, bool connected,
                              const std::optional<double>& balance, TimePoint now) {
    if (!rules.enabled) {
        return "Copies the buys of wallets you choose, inside limits you set. Starts in practice mode.";
    }
    const std::size_t wallets = rules.wallets.size();
    // The same live() verdict that picks the mode text goes into the spend, so the two must keep
    // sharing one rule.
    const double spent = CopyTrader::spentToday(log, live(rules, connected), now);
    std::string text = Fmt::counted(static_cast<long long>(wallets), "wallet", "wallets");
    text += " \u00b7 " + copyCardDollars(rules.perTradeUSD) + " per trade";
    text += " \u00b7 " + copyCardDollars(spent) + " of " + copyCardDollars(rules.dailyCapUSD) + " used today";
    // The optional is tested, not its value: a balance of zero is still shown, and a missing one
    // drops this part.
    if (balance) text += " \u00b7 balance $" + Fmt::number(*balance, 2);
    return text;
}

std::string CopyCard::startTitle(const CopyRules& rules, bool connected) {
    return live(rules, connected) ? "Start (real orders)" : "Start (practice)";
}

std::vector<CopyCard::LogRow> CopyCard::logRows(const std::vector<CopyLogEntry>& log, TimePoint now,
                                                const std::string& locale) {
    std::vector<LogRow> rows;
    // Rows come from the front of the log, so it has to arrive newest first. With 12 entries,
    // indexes 0 to 4 are shown; with 3, all three are.
    for (std::size_t i = 0; i < std::min(log.size(), rowsShown); ++i) {
        const CopyLogEntry& entry = log[i];
        LogRow row;
        row.id = entry.id;
        row.line = entry.walletLabel + " \u2192 " + entry.outcome + " \u00b7 " + entry.market;
        row.detail = std::string(entry.live ? "Real" : "Practice") + " \u00b7 " + entry.result + " \u00b7 " +
                     DateText::relative(entry.date, now);
        row.amount = Fmt::usd(entry.usd, locale);
        // This test must stay first: an unanswered entry would otherwise fall through to the
        // branches below and be shown as a plain failure or success.
        if (entry.unanswered != CopyLogEntry::Unanswered::no) {
            // It may or may not have gone through: neither a tick nor a failure.
            row.symbol = "exclamationmark.triangle.fill";
            row.tint = "negative";
        } else if (!entry.ok) {
            // Failures look the same in practice and live mode; the word in the detail line tells
            // them apart.
            row.symbol = "exclamationmark.circle";
            row.tint = "negative";
        } else if (entry.live) {
            row.symbol = "checkmark.circle.fill";
            row.tint = "positive";
        } else {
            row.symbol = "circle.dashed";
            row.tint = "faint";
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string CopyCard::confirmMessage(const CopyRules& rules) {
    // The same question, word for word, as the trading settings ask when live orders are switched on.
    return CopyTexts::liveOrdersMessage(rules);
}

CopyCard::CopyCard(QObject* parent) : QObject(parent) {}

void CopyCard::setState(AppState* state) {
    // When no move took place, nothing is emitted and an open question stays open.
    if (!state_.moveTo(state)) return;
    // All four signals are forwarded as the single changed(), which the properties use as their
    // NOTIFY. A getter that reads something else from the state needs its signal added to this
    // list.
    state_.follow({&AppState::copyRulesChanged, &AppState::copyLogChanged, &AppState::tradingConnectedChanged,
                   &AppState::tradingBalanceChanged},
                  this, &CopyCard::changed);
    // An open question was asked about the previous state's rules, so a late yes must not start
    // copying on the new one.
    setConfirming(false);
    Q_EMIT stateChanged();
    Q_EMIT changed();
}

bool CopyCard::enabled() const { return state_ && state_->copyRules().enabled; }

QString CopyCard::modeText() const {
    return state_ ? copyCardText(mode(state_->copyRules(), state_->tradingConnected()).text) : QString();
}

QString CopyCard::modeTint() const {
    return state_ ? copyCardText(mode(state_->copyRules(), state_->tradingConnected()).tint) : QString();
}

QString CopyCard::summary() const {
    if (!state_) return {};
    return copyCardText(summary(state_->copyRules(), state_->copyLog(), state_->tradingConnected(),
                                state_->tradingBalance(), state_->clock().now()));
}

QString CopyCard::startTitle() const {
    return state_ ? copyCardText(startTitle(state_->copyRules(), state_->tradingConnected())) : QString();
}

bool CopyCard::canStart() const { return state_ && !state_->copyRules().wallets.empty(); }

QString CopyCard::startHelp() const {
    // Without a state canStart() is false too, so the hint also appears then.
    return canStart() ? QString() : QStringLiteral("Turn on Copy for at least one wallet below");
}

QVariantList CopyCard::logRows() const {
    QVariantList list;
    if (!state_) return list;
    // The three-argument call picks the static overload. The keys below are the names by which the
    // view reads each row, so they must match the list in the header.
    for (const LogRow& row : logRows(state_->copyLog(), state_->clock().now(), state_->locale().name().toStdString())) {
        list.append(QVariantMap{{"id", copyCardText(row.id)},
                                {"line", copyCardText(row.line)},
                                {"detail", copyCardText(row.detail)},
                                {"amount", copyCardText(row.amount)},
                                {"symbol", copyCardText(row.symbol)},
                                {"tint", copyCardText(row.tint)}});
    }
    return list;
}

QString CopyCard::confirmMessage() const { return state_ ? copyCardText(confirmMessage(state_->copyRules())) : QString(); }

void CopyCard::start() {
    // Also keeps the question from opening when copying is already on.
    if (!canStart() || enabled()) return;
    // Real money never starts from one click: the same question the trading settings ask.
    if (live(state_->copyRules(), state_->tradingConnected())) {
        setConfirming(true);
        return;
    }
    state_->setCopying(true);
}

void CopyCard::answer(bool yes) {
    // An answer counts once, and just while the question is open; a second yes, or one after
    // stop(), ends here.
    if (!confirming_) return;
    // Closed before copying is switched on, so whoever reacts to that change no longer finds the
    // question open.
    setConfirming(false);
    if (yes && state_) state_->setCopying(true);
}

void CopyCard::stop() {
    // Stopping also withdraws a pending question, so a later yes is ignored.
    setConfirming(false);
    if (state_) state_->setCopying(false);
}

void CopyCard::setConfirming(bool confirming) {
    if (changeValue(confirming_, confirming)) Q_EMIT confirmingChanged();
}

}  // namespace ondrika
