/*
 * Turns the app state's settings into properties a window can bind to, and each edit back into a
 * write on that state. Settings are not cached here: getters read the state's current record, or
 * defaults when there is no state, and setters go through change, which hands an edited copy back
 * only if it differs. The state's signals are passed on as this object's own, which makes bindings
 * reread. Storing a key, refreshing the model status and deleting a model bypass the settings
 * record and call the state directly.
 */
#include "app/presenters/settings/settings_presenter.h"

#include <cmath>

#include "app/state/app_state.h"
#include "app/presenters/settings/settings_texts.h"
#include "app/state/changed_value.h"
#include "core/storage/keychain.h"

namespace ondrika {

namespace {

QString settingsText(const std::string& text) { return QString::fromStdString(text); }

QStringList settingsTextList(const std::vector<std::string>& texts) {
    QStringList list;
    list.reserve(static_cast<qsizetype>(texts.size()));
    for (const auto& text : texts) list.append(QString::fromStdString(text));
    return list;
}

}  // namespace

SettingsPresenter::SettingsPresenter(QObject* parent) : QObject(parent) {}

// Connects before emitting, so nothing the new state reports during the emits is missed. The five
// signals then make bindings reread from the new state at once, without waiting for it to change.
void SettingsPresenter::setState(AppState* state) {
    if (!state_.moveTo(state)) return;
    state_.follow(&AppState::settingsChanged, this, &SettingsPresenter::settingsChanged);
    // Four sources feed tradingChanged because its properties mix the connection, the balance and
    // the copy rules. A settings change therefore raises both settingsChanged and tradingChanged.
    state_.follow({&AppState::settingsChanged, &AppState::tradingConnectedChanged, &AppState::tradingBalanceChanged,
                   &AppState::copyRulesChanged},
                  this, &SettingsPresenter::tradingChanged);
    state_.follow({&AppState::aiKeysChanged, &AppState::hasRelayerKeyChanged}, this, &SettingsPresenter::keysChanged);
    state_.follow(&AppState::modelStatusChanged, this, &SettingsPresenter::modelChanged);
    Q_EMIT stateChanged();
    Q_EMIT settingsChanged();
    Q_EMIT tradingChanged();
    Q_EMIT keysChanged();
    Q_EMIT modelChanged();
}

AppSettings SettingsPresenter::current() const { return state_ ? state_->settings() : AppSettings(); }

// The edit runs before this call returns, so lambdas may capture their arguments by reference. The
// comparison stops a control that writes back the value it has just read from causing another
// save.
void SettingsPresenter::change(const std::function<void(AppSettings&)>& edit) {
    if (!state_) return;
    AppSettings settings = state_->settings();
    edit(settings);
    if (settings == state_->settings()) return;
    state_->setSettings(std::move(settings));
}

void SettingsPresenter::changeRules(const std::function<void(CopyRules&)>& edit) {
    if (!state_) return;
    CopyRules rules = state_->copyRules();
    edit(rules);
    if (rules == state_->copyRules()) return;
    state_->setCopyRules(std::move(rules));
}

// The locale as a name such as "de_DE", the form the text helpers take; without a state it is the
// application's default locale.
std::string SettingsPresenter::localeName() const {
    return (state_ ? state_->locale() : QLocale()).name().toStdString();
}

std::optional<double> SettingsPresenter::readNumber(const QString& typed) const {
    const QLocale locale = state_ ? state_->locale() : QLocale();
    bool ok = false;
    const double value = locale.toDouble(typed.trimmed(), &ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

// Whole amounts drop their decimals and others get two: in an English locale 250 shows as "250"
// and 12.5 as "12.50". The tolerance lets a value that rounding error has put a hair off a whole
// number still count as whole.
QString SettingsPresenter::numberText(double value) const {
    const QLocale locale = state_ ? state_->locale() : QLocale();
    const bool whole = std::abs(value - std::round(value)) < 1e-9;
    return locale.toString(value, 'f', whole ? 0 : 2);
}

void SettingsPresenter::changeMoney(const QString& typed, double AppSettings::*amount) {
    const auto value = readNumber(typed);
    if (value) change([&value, amount](AppSettings& s) { s.*amount = SettingsTexts::clampedMoney(*value); });
    // Emitted even when nothing was stored, because the field still holds the typed text. Typing
    // "250.00" over a stored 250 changes no setting, yet the field must go back to "250".
    Q_EMIT settingsChanged();
}

void SettingsPresenter::setMessage(QString& message, const QString& text) {
    if (changeValue(message, text)) Q_EMIT messagesChanged();
}

// ---- AI tab

QStringList SettingsPresenter::providers() const {
    QStringList rows;
    for (const AIProviderChoice choice : allAIProviderChoices) rows.append(settingsText(SettingsTexts::providerText(choice)));
    return rows;
}

// The row is the choice's position in allAIProviderChoices, the order providers() lists them in,
// so both must keep using the same array. A choice missing from it falls back to row 0.
int SettingsPresenter::provider() const {
    const AIProviderChoice chosen = current().provider;
    for (int i = 0; i < static_cast<int>(std::size(allAIProviderChoices)); ++i) {
        if (allAIProviderChoices[i] == chosen) return i;
    }
    return 0;
}

void SettingsPresenter::setProvider(int index) {
    if (index < 0 || index >= static_cast<int>(std::size(allAIProviderChoices))) return;
    change([index](AppSettings& s) { s.provider = allAIProviderChoices[index]; });
}

QString SettingsPresenter::providerHelp() const { return settingsText(SettingsTexts::providerHelp(current().provider)); }

bool SettingsPresenter::providerAvailable() const { return SettingsTexts::providerAvailable(current().provider); }

QStringList SettingsPresenter::modelRows() const {
    QStringList rows;
    if (!state_) return rows;
    for (const auto& model : state_->catalogue()) rows.append(settingsText(SettingsTexts::modelRow(model)));
    return rows;
}

// The id to mark is worked out from the stored id, the catalogue and this computer, not simply
// taken as stored. No row is marked when the catalogue lacks it.
int SettingsPresenter::modelIndex() const {
    if (!state_) return -1;
    const std::string id =
        SettingsTexts::shownModelID(state_->settings().builtInModelID, state_->catalogue(), state_->computer());
    const auto& catalogue = state_->catalogue();
    for (std::size_t i = 0; i < catalogue.size(); ++i) {
        if (catalogue[i].id == id) return static_cast<int>(i);
    }
    return -1;
}

// The choice is saved before the refresh, so the status is worked out for the new id. Picking the
// row already stored saves nothing but still refreshes the status.
void SettingsPresenter::chooseModel(int index) {
    if (!state_ || index < 0 || index >= static_cast<int>(state_->catalogue().size())) return;
    const std::string id = state_->catalogue()[static_cast<std::size_t>(index)].id;
    change([&id](AppSettings& s) { s.builtInModelID = id; });
    // Runs on by itself: the status row follows the state's status as it is worked out.
    state_->refreshModelStatus(false);
}

QString SettingsPresenter::ollamaModel() const { return settingsText(current().ollamaModel); }
void SettingsPresenter::setOllamaModel(const QString& name) {
    change([&name](AppSettings& s) { s.ollamaModel = name.toStdString(); });
}
QString SettingsPresenter::localServerURL() const { return settingsText(current().localServerURL); }
void SettingsPresenter::setLocalServerURL(const QString& address) {
    change([&address](AppSettings& s) { s.localServerURL = address.toStdString(); });
}
QString SettingsPresenter::serverWarning() const {
    return settingsText(SettingsTexts::remoteServerWarning(current().localServerURL).value_or(""));
}
QString SettingsPresenter::claudeModel() const { return settingsText(current().claudeModel); }
void SettingsPresenter::setClaudeModel(const QString& name) {
    change([&name](AppSettings& s) { s.claudeModel = name.toStdString(); });
}
QString SettingsPresenter::claudeKeyPlaceholder() const {
    return settingsText(SettingsTexts::claudeKeyPlaceholder(state_ && state_->hasClaudeKey()));
}
bool SettingsPresenter::dozEnabled() const { return current().dozEnabled; }
void SettingsPresenter::setDozEnabled(bool on) {
    change([on](AppSettings& s) { s.dozEnabled = on; });
}
QString SettingsPresenter::dozKeyPlaceholder() const {
    return settingsText(SettingsTexts::dozKeyPlaceholder(state_ && state_->hasDozKey()));
}

// Both AI keys share one message, so a success with either key clears the sentence that a refusal
// of the other left behind.
bool SettingsPresenter::submitKey(const char* account, const QString& typed) {
    if (!state_) return false;
    try {
        state_->setAIKey(account, typed.toStdString());
    } catch (const KeychainError& error) {
        setMessage(keyringMessage_, QString::fromStdString(error.what()));
        return false;
    }
    setMessage(keyringMessage_, {});
    return true;
}

bool SettingsPresenter::submitClaudeKey(const QString& typed) { return submitKey(KeychainAccount::claudeAPIKey, typed); }
bool SettingsPresenter::submitDozKey(const QString& typed) { return submitKey(KeychainAccount::dozAPIKey, typed); }

// ---- Alerts tab

bool SettingsPresenter::backgroundWatch() const { return current().backgroundWatch; }
void SettingsPresenter::setBackgroundWatch(bool on) {
    change([on](AppSettings& s) { s.backgroundWatch = on; });
}
QString SettingsPresenter::whaleThreshold() const { return numberText(current().whaleMinNotional); }
void SettingsPresenter::setWhaleThreshold(const QString& typed) { changeMoney(typed, &AppSettings::whaleMinNotional); }
bool SettingsPresenter::includeKalshi() const { return current().includeKalshi; }
void SettingsPresenter::setIncludeKalshi(bool on) {
    change([on](AppSettings& s) { s.includeKalshi = on; });
}
bool SettingsPresenter::experimentalSignals() const { return current().experimentalSignals; }
void SettingsPresenter::setExperimentalSignals(bool on) {
    change([on](AppSettings& s) { s.experimentalSignals = on; });
}

QString SettingsPresenter::deleteModelTitle() const {
    if (!state_) return {};
    return settingsText(SettingsTexts::deleteModelTitle(state_->modelStatus()).value_or(""));
}

// Needs a ready model, because runDelete dereferences the status's model without checking it, and
// ignores a second call while a deletion runs.
void SettingsPresenter::deleteModel() {
    if (!state_ || deleting_ || state_->modelStatus().kind() != ModelStatus::Kind::ready) return;
    // Raised before runDelete starts: the coroutine runs at once up to its first wait and could
    // even finish inside the call. A flag set afterwards would then stay up.
    deleting_ = true;
    Q_EMIT deletingChanged();
    runDelete();
}

QCoro::Task<> SettingsPresenter::runDelete() {
    QPointer<SettingsPresenter> self(this);
    // Copied into the coroutine's frame, so the model to delete stays the same if the status
    // changes during the wait.
    const LocalModel model = *state_->modelStatus().model();
    co_await state_->deleteModel(model);
    // The presenter may be destroyed during the wait; the guard pointer is then null and no member
    // may be touched.
    if (!self) co_return;
    deleting_ = false;
    Q_EMIT deletingChanged();
    Q_EMIT deleteFinished();
}

// ---- Privacy tab

bool SettingsPresenter::readArticles() const { return current().readArticles; }
void SettingsPresenter::setReadArticles(bool on) {
    change([on](AppSettings& s) { s.readArticles = on; });
}
bool SettingsPresenter::includePolymarketUS() const { return current().includePolymarketUS; }
void SettingsPresenter::setIncludePolymarketUS(bool on) {
    change([on](AppSettings& s) { s.includePolymarketUS = on; });
}
QString SettingsPresenter::polymarketUSHelp() const { return settingsText(SettingsTexts::polymarketUSHelp()); }
QStringList SettingsPresenter::connectionParagraphs() const {
    const std::filesystem::path folder = state_ ? state_->store().directory() : LocalStore::defaultDirectory();
    return settingsTextList(SettingsTexts::connectionParagraphs(folder));
}

}  // namespace ondrika
