/*
 * Handles the money side of the settings: the trading account, the copy-rule limits, real buying
 * and the collecting of winnings. Edits take three routes: copy rules go through changeRules,
 * plain settings through change, and account or relayer key actions call the state directly.
 * Connecting is split in two: connectAccount checks the input and raises the busy flag, then
 * runConnect waits, lowers the flag, sets the message and signals the end. Without a state, the
 * copy-rule labels show the default rules and the actions do nothing.
 */
#include "app/presenters/settings/settings_presenter.h"

#include <QtCore/QUrl>

#include "app/presenters/shared/copy_texts.h"
#include "app/state/app_state.h"
#include "app/state/fmt.h"
#include "app/presenters/settings/settings_texts.h"
#include "core/storage/keychain.h"
#include "core/trading/real_money_checklist.h"

namespace ondrika {

namespace {

QString tradingText(const std::string& text) { return QString::fromStdString(text); }

// Translates the number QML sends: 1, 2 and 3 become dailyCap, slippage and minTrade, while 0 and
// any number outside the enum become perTrade. A new entry in Stepper needs its own case here, or
// its buttons would step the perTrade rule.
SettingsTexts::CopyStepper tradingStepper(int stepper) {
    switch (stepper) {
        case SettingsPresenter::DailyCap: return SettingsTexts::CopyStepper::dailyCap;
        case SettingsPresenter::Slippage: return SettingsTexts::CopyStepper::slippage;
        case SettingsPresenter::MinTrade: return SettingsTexts::CopyStepper::minTrade;
        default: return SettingsTexts::CopyStepper::perTrade;
    }
}

// A copy-rule stepper's label over the state's rules, or over the default rules without a state.
QString stepperText(const AppState* state, SettingsTexts::CopyStepper stepper, const std::string& locale) {
    return tradingText(SettingsTexts::stepperLabel(state ? state->copyRules() : CopyRules(), stepper, locale));
}

}  // namespace

// ---- Account

bool SettingsPresenter::tradingConnected() const { return state_ && state_->tradingConnected(); }

QString SettingsPresenter::connectedRow() const {
    if (!state_ || !state_->tradingConnected()) return {};
    return tradingText(SettingsTexts::connectedRow(state_->accountType(), state_->tradingBalance()));
}

QStringList SettingsPresenter::accountKinds() const {
    QStringList kinds;
    for (const SignatureType kind : SettingsTexts::accountKindsInPickerOrder()) {
        kinds.append(tradingText(SettingsTexts::accountTypeText(kind)));
    }
    return kinds;
}

// Looked up in the picker's order instead of being fixed, so reordering the kinds cannot leave it
// pointing at another one. It is -1 if the picker does not offer eoa.
int SettingsPresenter::eoaIndex() const {
    const auto kinds = SettingsTexts::accountKindsInPickerOrder();
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        if (kinds[i] == SignatureType::eoa) return static_cast<int>(i);
    }
    return -1;
}

// The index counts in the order accountKinds lists, so both methods must read the same picker
// order.
void SettingsPresenter::connectAccount(const QString& privateKey, int kindIndex, const QString& funder) {
    const auto kinds = SettingsTexts::accountKindsInPickerOrder();
    // One connect at a time: two would race to store their keys.
    if (!state_ || connecting_ || kindIndex < 0 || kindIndex >= static_cast<int>(kinds.size())) return;
    const SignatureType kind = kinds[static_cast<std::size_t>(kindIndex)];
    connecting_ = true;
    Q_EMIT connectingChanged();
    // The texts go over as owned strings, because runConnect can outlive this call and references
    // to the arguments would dangle after its first wait.
    runConnect(privateKey.toStdString(), kind, SettingsTexts::funderToSend(kind, funder.toStdString()));
}

QCoro::Task<> SettingsPresenter::runConnect(std::string privateKey, SignatureType kind, std::string funder) {
    QPointer<SettingsPresenter> self(this);
    std::optional<std::string> failure;
    try {
        co_await state_->connectTrading(std::move(privateKey), kind, std::move(funder));
    } catch (const std::exception& error) {
        // The text is copied out because the exception ends with the catch block. Success and
        // failure then share the steps below.
        failure = error.what();
    }
    // Members are off limits until this check, since the presenter may have been destroyed while
    // the connect ran.
    if (!self) co_return;
    // Flag and message are settled before connectFinished, so a handler of that signal reads the
    // final values and may start another connect at once. A success also clears the message of an
    // earlier failure.
    connecting_ = false;
    Q_EMIT connectingChanged();
    setMessage(tradeMessage_, failure ? tradingText(*failure) : QString());
    Q_EMIT connectFinished(!failure);
}

void SettingsPresenter::disconnectAccount() {
    if (state_) state_->disconnectTrading();
}

// ---- Copy rules

QString SettingsPresenter::perTradeLabel() const {
    return stepperText(state_, SettingsTexts::CopyStepper::perTrade, localeName());
}
QString SettingsPresenter::dailyCapLabel() const {
    return stepperText(state_, SettingsTexts::CopyStepper::dailyCap, localeName());
}
QString SettingsPresenter::slippageLabel() const {
    return stepperText(state_, SettingsTexts::CopyStepper::slippage, localeName());
}
QString SettingsPresenter::minTradeLabel() const {
    return stepperText(state_, SettingsTexts::CopyStepper::minTrade, localeName());
}

// A step that leaves the rules equal is dropped by changeRules, so it causes no save.
void SettingsPresenter::stepCopyRule(int stepper, int direction) {
    changeRules([&](CopyRules& rules) { rules = SettingsTexts::stepped(rules, tradingStepper(stepper), direction); });
}

bool SettingsPresenter::liveOrders() const { return state_ && state_->copyRules().liveOrders; }

QString SettingsPresenter::liveOrdersMessage() const {
    return tradingText(CopyTexts::liveOrdersMessage(state_ ? state_->copyRules() : CopyRules()));
}

// This flag belongs to the copy rules, while realTrading below belongs to the settings record;
// setting one here does not write the other.
void SettingsPresenter::setLiveOrders(bool live) {
    changeRules([live](CopyRules& rules) { rules.liveOrders = live; });
}

// ---- Buying on Polymarket

bool SettingsPresenter::realTrading() const { return current().realTrading; }
void SettingsPresenter::setRealTrading(bool on) {
    change([on](AppSettings& s) { s.realTrading = on; });
}
QString SettingsPresenter::maxTradeLabel() const {
    return tradingText("Most per real buy: " + Fmt::usd(current().maxTradeUSD, localeName()));
}
// Reduces the direction to a single step: -5 becomes -1, while 3 becomes 1. Zero also becomes 1,
// so it counts as a step up.
void SettingsPresenter::stepMaxTrade(int direction) {
    change([direction](AppSettings& s) { s.maxTradeUSD = steppedMaxTrade(s.maxTradeUSD, direction < 0 ? -1 : 1); });
}
QString SettingsPresenter::checklistTitle() const { return RealMoneyChecklist::title; }
QString SettingsPresenter::checklistIntro() const { return RealMoneyChecklist::intro; }
QStringList SettingsPresenter::checklistSteps() const {
    QStringList steps;
    for (const auto& step : RealMoneyChecklist::steps()) steps.append(tradingText(step));
    return steps;
}
QString SettingsPresenter::checklistIfFails() const {
    return tradingText(RealMoneyChecklist::ifSomethingFails(SettingsTexts::supportAddress()));
}

QString SettingsPresenter::bankroll() const { return numberText(current().bankroll); }
// Held to what money settings allow: a negative bankroll would size negative stakes.
void SettingsPresenter::setBankroll(const QString& typed) { changeMoney(typed, &AppSettings::bankroll); }

// ---- Collecting winnings

bool SettingsPresenter::collectWinnings() const { return current().collectWinnings; }
void SettingsPresenter::setCollectWinnings(bool on) {
    change([on](AppSettings& s) { s.collectWinnings = on; });
}
QString SettingsPresenter::collectHelp() const { return tradingText(SettingsTexts::collectHelp(current().collectWinnings)); }
bool SettingsPresenter::showsRelayerBlock() const {
    return SettingsTexts::showsRelayerBlock(state_ ? state_->accountType() : std::nullopt);
}
bool SettingsPresenter::hasRelayerKey() const { return state_ && state_->hasRelayerKey(); }
QString SettingsPresenter::savedRelayerRow() const {
    const auto address = state_ ? state_->relayerAddress() : std::nullopt;
    return address ? tradingText(SettingsTexts::savedRelayerRow(*address)) : QString();
}
QString SettingsPresenter::relayerHelp() const { return tradingText(SettingsTexts::relayerHelp()); }
QString SettingsPresenter::relayerLinkTitle() const { return tradingText(SettingsTexts::relayerLinkTitle()); }
void SettingsPresenter::openRelayerLink() const {
    if (state_) state_->openPage(QUrl(tradingText(SettingsTexts::relayerLinkAddress())));
}

// A warning is not a refusal: the key is stored, the warning goes into relayerMessage and the
// result is still true. An exception gives false with its own text in the same property, so a
// caller must go by the result, not the message, to tell the two apart.
bool SettingsPresenter::saveRelayerKey(const QString& apiKey, const QString& address) {
    if (!state_) return false;
    try {
        const auto warning = state_->saveRelayerKey(apiKey.toStdString(), address.toStdString());
        setMessage(relayerMessage_, warning ? tradingText(*warning) : QString());
        return true;
    } catch (const std::exception& error) {
        setMessage(relayerMessage_, tradingText(error.what()));
        return false;
    }
}

// Passing no credentials is how the state is told to drop the saved ones. A success clears any
// message left by an earlier save, and a keyring refusal replaces it.
void SettingsPresenter::removeRelayerKey() {
    if (!state_) return;
    try {
        state_->setRelayerCredentials(std::nullopt);
        setMessage(relayerMessage_, {});
    } catch (const KeychainError& error) {
        setMessage(relayerMessage_, tradingText(error.what()));
    }
}

QString SettingsPresenter::polygonRPC() const { return tradingText(current().polygonRPC); }
void SettingsPresenter::setPolygonRPC(const QString& address) {
    change([&address](AppSettings& s) { s.polygonRPC = address.toStdString(); });
}
QString SettingsPresenter::rpcHelp() const { return tradingText(SettingsTexts::rpcHelp()); }
bool SettingsPresenter::showsDefaultRPC() const { return SettingsTexts::showsDefaultRPCButton(current().polygonRPC); }
// Stores the default address itself, not an empty value. Going through change means that nothing
// is saved when the default is already set.
void SettingsPresenter::useDefaultRPC() {
    change([](AppSettings& s) { s.polygonRPC = PolygonRPC::defaultURL(); });
}

}  // namespace ondrika
