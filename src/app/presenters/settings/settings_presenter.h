#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <qcoro/qcorotask.h>

#include "app/presenters/shared/followed_state.h"
#include "app/state/app_settings.h"
#include "core/trading/copy_rules.h"
#include "core/trading/signature_type.h"

namespace ondrika {

class AppState;

// The settings window over the state: every control reads a property here and writes through a
// setter that assigns the whole settings record (or the copy rules) back to the state, which saves
// it at once. Secrets arrive only through the explicit actions (a key's Return, Connect, Save key)
// and are never kept here. Operations that wait (Connect, Delete model) report their end through
// a signal; the window never waits itself.
class SettingsPresenter : public QObject {
    Q_OBJECT
    Q_PROPERTY(ondrika::AppState* state READ state WRITE setState NOTIFY stateChanged)
    Q_MOC_INCLUDE("app/state/app_state.h")

    // ---- AI tab
    Q_PROPERTY(QStringList providers READ providers CONSTANT)
    Q_PROPERTY(int provider READ provider WRITE setProvider NOTIFY settingsChanged)
    Q_PROPERTY(QString providerHelp READ providerHelp NOTIFY settingsChanged)
    Q_PROPERTY(bool providerAvailable READ providerAvailable NOTIFY settingsChanged)
    Q_PROPERTY(QStringList modelRows READ modelRows NOTIFY stateChanged)
    Q_PROPERTY(int modelIndex READ modelIndex NOTIFY settingsChanged)
    Q_PROPERTY(QString ollamaModel READ ollamaModel WRITE setOllamaModel NOTIFY settingsChanged)
    Q_PROPERTY(QString localServerURL READ localServerURL WRITE setLocalServerURL NOTIFY settingsChanged)
    Q_PROPERTY(QString serverWarning READ serverWarning NOTIFY settingsChanged)
    Q_PROPERTY(QString claudeModel READ claudeModel WRITE setClaudeModel NOTIFY settingsChanged)
    Q_PROPERTY(QString claudeKeyPlaceholder READ claudeKeyPlaceholder NOTIFY keysChanged)
    Q_PROPERTY(bool dozEnabled READ dozEnabled WRITE setDozEnabled NOTIFY settingsChanged)
    Q_PROPERTY(QString dozKeyPlaceholder READ dozKeyPlaceholder NOTIFY keysChanged)
    // The keyring's sentence after it refused a key; empty otherwise.
    Q_PROPERTY(QString keyringMessage READ keyringMessage NOTIFY messagesChanged)

    // ---- Trading tab
    Q_PROPERTY(bool tradingConnected READ tradingConnected NOTIFY tradingChanged)
    Q_PROPERTY(QString connectedRow READ connectedRow NOTIFY tradingChanged)
    Q_PROPERTY(QStringList accountKinds READ accountKinds CONSTANT)
    Q_PROPERTY(int eoaIndex READ eoaIndex CONSTANT)
    Q_PROPERTY(bool connecting READ connecting NOTIFY connectingChanged)
    Q_PROPERTY(QString tradeMessage READ tradeMessage NOTIFY messagesChanged)
    Q_PROPERTY(QString perTradeLabel READ perTradeLabel NOTIFY tradingChanged)
    Q_PROPERTY(QString dailyCapLabel READ dailyCapLabel NOTIFY tradingChanged)
    Q_PROPERTY(QString slippageLabel READ slippageLabel NOTIFY tradingChanged)
    Q_PROPERTY(QString minTradeLabel READ minTradeLabel NOTIFY tradingChanged)
    Q_PROPERTY(bool liveOrders READ liveOrders NOTIFY tradingChanged)
    Q_PROPERTY(QString liveOrdersMessage READ liveOrdersMessage NOTIFY tradingChanged)
    Q_PROPERTY(bool realTrading READ realTrading WRITE setRealTrading NOTIFY settingsChanged)
    Q_PROPERTY(QString maxTradeLabel READ maxTradeLabel NOTIFY settingsChanged)
    Q_PROPERTY(QString checklistTitle READ checklistTitle CONSTANT)
    Q_PROPERTY(QString checklistIntro READ checklistIntro CONSTANT)
    Q_PROPERTY(QStringList checklistSteps READ checklistSteps NOTIFY stateChanged)
    Q_PROPERTY(QString checklistIfFails READ checklistIfFails CONSTANT)
    Q_PROPERTY(QString bankroll READ bankroll NOTIFY settingsChanged)

    // ---- Collecting winnings
    Q_PROPERTY(bool collectWinnings READ collectWinnings WRITE setCollectWinnings NOTIFY settingsChanged)
    Q_PROPERTY(QString collectHelp READ collectHelp NOTIFY settingsChanged)
    Q_PROPERTY(bool showsRelayerBlock READ showsRelayerBlock NOTIFY tradingChanged)
    Q_PROPERTY(bool hasRelayerKey READ hasRelayerKey NOTIFY keysChanged)
    Q_PROPERTY(QString savedRelayerRow READ savedRelayerRow NOTIFY keysChanged)
    Q_PROPERTY(QString relayerHelp READ relayerHelp NOTIFY stateChanged)
    Q_PROPERTY(QString relayerLinkTitle READ relayerLinkTitle NOTIFY stateChanged)
    Q_PROPERTY(QString relayerMessage READ relayerMessage NOTIFY messagesChanged)
    Q_PROPERTY(QString polygonRPC READ polygonRPC WRITE setPolygonRPC NOTIFY settingsChanged)
    Q_PROPERTY(QString rpcHelp READ rpcHelp CONSTANT)
    Q_PROPERTY(bool showsDefaultRPC READ showsDefaultRPC NOTIFY settingsChanged)

    // ---- Alerts tab
    Q_PROPERTY(bool backgroundWatch READ backgroundWatch WRITE setBackgroundWatch NOTIFY settingsChanged)
    Q_PROPERTY(QString whaleThreshold READ whaleThreshold NOTIFY settingsChanged)
    Q_PROPERTY(bool includeKalshi READ includeKalshi WRITE setIncludeKalshi NOTIFY settingsChanged)
    Q_PROPERTY(bool experimentalSignals READ experimentalSignals WRITE setExperimentalSignals NOTIFY settingsChanged)
    // Empty while the model is not ready: then there is no button.
    Q_PROPERTY(QString deleteModelTitle READ deleteModelTitle NOTIFY modelChanged)
    Q_PROPERTY(bool deleting READ deleting NOTIFY deletingChanged)

    // ---- Privacy tab
    Q_PROPERTY(bool readArticles READ readArticles WRITE setReadArticles NOTIFY settingsChanged)
    Q_PROPERTY(bool includePolymarketUS READ includePolymarketUS WRITE setIncludePolymarketUS NOTIFY settingsChanged)
    Q_PROPERTY(QString polymarketUSHelp READ polymarketUSHelp CONSTANT)
    Q_PROPERTY(QStringList connectionParagraphs READ connectionParagraphs NOTIFY stateChanged)

public:
    // The copy-rule steppers, as QML names them.
    enum Stepper { PerTrade, DailyCap, Slippage, MinTrade };
    Q_ENUM(Stepper)

    explicit SettingsPresenter(QObject* parent = nullptr);

    AppState* state() const { return state_; }
    void setState(AppState* state);

    // AI tab
    QStringList providers() const;
    int provider() const;
    void setProvider(int index);
    QString providerHelp() const;
    bool providerAvailable() const;
    QStringList modelRows() const;
    int modelIndex() const;  // -1: no row selected
    // Saves the chosen model and works its status out again, never starting a download.
    Q_INVOKABLE void chooseModel(int index);
    QString ollamaModel() const;
    void setOllamaModel(const QString& name);
    QString localServerURL() const;
    void setLocalServerURL(const QString& address);
    QString serverWarning() const;
    QString claudeModel() const;
    void setClaudeModel(const QString& name);
    QString claudeKeyPlaceholder() const;
    bool dozEnabled() const;
    void setDozEnabled(bool on);
    QString dozKeyPlaceholder() const;
    // A key field's Return: stores the trimmed text, or removes the key for an empty one. False
    // when the keyring refused; its sentence is then in keyringMessage.
    Q_INVOKABLE bool submitClaudeKey(const QString& typed);
    Q_INVOKABLE bool submitDozKey(const QString& typed);
    QString keyringMessage() const { return keyringMessage_; }

    // Trading tab
    bool tradingConnected() const;
    QString connectedRow() const;
    QStringList accountKinds() const;
    int eoaIndex() const;
    bool connecting() const { return connecting_; }
    QString tradeMessage() const { return tradeMessage_; }
    // Connect with the kind at `kindIndex` of accountKinds; a plain wallet key sends no address.
    // Ignored while a connect runs. Ends with connectFinished.
    Q_INVOKABLE void connectAccount(const QString& privateKey, int kindIndex, const QString& funder);
    Q_INVOKABLE void disconnectAccount();
    QString perTradeLabel() const;
    QString dailyCapLabel() const;
    QString slippageLabel() const;
    QString minTradeLabel() const;
    Q_INVOKABLE void stepCopyRule(int stepper, int direction);
    bool liveOrders() const;
    QString liveOrdersMessage() const;
    // "Yes, use real money" (true), or the switch turned off (false).
    Q_INVOKABLE void setLiveOrders(bool live);
    bool realTrading() const;
    void setRealTrading(bool on);
    QString maxTradeLabel() const;
    Q_INVOKABLE void stepMaxTrade(int direction);
    QString checklistTitle() const;
    QString checklistIntro() const;
    QStringList checklistSteps() const;
    QString checklistIfFails() const;
    // The bankroll as the locale writes it; setBankroll reads text the same way, leaves the value
    // as it was for text that does not read, and stores nothing below zero.
    QString bankroll() const;
    Q_INVOKABLE void setBankroll(const QString& typed);

    // Collecting winnings
    bool collectWinnings() const;
    void setCollectWinnings(bool on);
    QString collectHelp() const;
    bool showsRelayerBlock() const;
    bool hasRelayerKey() const;
    QString savedRelayerRow() const;
    QString relayerHelp() const;
    QString relayerLinkTitle() const;
    Q_INVOKABLE void openRelayerLink() const;
    QString relayerMessage() const { return relayerMessage_; }
    // True when the key was stored (its warning, if any, in relayerMessage); false when refused.
    Q_INVOKABLE bool saveRelayerKey(const QString& apiKey, const QString& address);
    Q_INVOKABLE void removeRelayerKey();
    QString polygonRPC() const;
    void setPolygonRPC(const QString& address);
    QString rpcHelp() const;
    bool showsDefaultRPC() const;
    Q_INVOKABLE void useDefaultRPC();

    // Alerts tab
    bool backgroundWatch() const;
    void setBackgroundWatch(bool on);
    QString whaleThreshold() const;
    Q_INVOKABLE void setWhaleThreshold(const QString& typed);
    bool includeKalshi() const;
    void setIncludeKalshi(bool on);
    bool experimentalSignals() const;
    void setExperimentalSignals(bool on);
    QString deleteModelTitle() const;
    bool deleting() const { return deleting_; }
    // Deletes the ready model shown; ends with deleteFinished.
    Q_INVOKABLE void deleteModel();

    // Privacy tab
    bool readArticles() const;
    void setReadArticles(bool on);
    bool includePolymarketUS() const;
    void setIncludePolymarketUS(bool on);
    QString polymarketUSHelp() const;
    QStringList connectionParagraphs() const;

Q_SIGNALS:
    void stateChanged();
    void settingsChanged();
    void tradingChanged();
    void keysChanged();
    void modelChanged();
    void messagesChanged();
    void connectingChanged();
    void deletingChanged();
    void connectFinished(bool connected);
    void deleteFinished();

private:
    AppSettings current() const;
    void change(const std::function<void(AppSettings&)>& edit);
    void changeRules(const std::function<void(CopyRules&)>& edit);
    std::string localeName() const;
    // Reads a number as the locale writes it; none for text that does not read.
    std::optional<double> readNumber(const QString& typed) const;
    QString numberText(double value) const;
    // Keeps a typed dollar amount held to what a money setting allows; text that does not read
    // (or reads as the old value) shows the stored value again.
    void changeMoney(const QString& typed, double AppSettings::*amount);
    bool submitKey(const char* account, const QString& typed);
    void setMessage(QString& message, const QString& text);
    QCoro::Task<> runConnect(std::string privateKey, SignatureType kind, std::string funder);
    QCoro::Task<> runDelete();

    FollowedState state_;
    bool connecting_ = false;
    bool deleting_ = false;
    QString keyringMessage_;
    QString tradeMessage_;
    QString relayerMessage_;
};

}  // namespace ondrika
