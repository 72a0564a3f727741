#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QtCore/QLocale>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QVariantList>

#include "app/presenters/shared/followed_state.h"
#include "core/trading/copy_rules.h"
#include "core/util/clock.h"


namespace ondrika {

class AppState;

// The copy-trading card: whether copying is off, practising or placing real orders, its limits
// with today's spend, the newest five lines of the copy log, and the start and stop of copying.
// Starting when the start would place real orders asks first (`confirming`); only the user's yes
// switches copying on. Everything follows the state's rules, log, connection and balance.
class CopyCard : public QObject {
    Q_OBJECT
    Q_PROPERTY(ondrika::AppState* state READ state WRITE setState NOTIFY stateChanged)
    Q_PROPERTY(bool enabled READ enabled NOTIFY changed)
    Q_PROPERTY(QString modeText READ modeText NOTIFY changed)
    Q_PROPERTY(QString modeTint READ modeTint NOTIFY changed)  // "faint", "negative" or "caution"
    Q_PROPERTY(QString summary READ summary NOTIFY changed)
    Q_PROPERTY(QString startTitle READ startTitle NOTIFY changed)
    Q_PROPERTY(bool canStart READ canStart NOTIFY changed)
    Q_PROPERTY(QString startHelp READ startHelp NOTIFY changed)
    // Each {id, line, detail, amount, symbol, tint}.
    Q_PROPERTY(QVariantList logRows READ logRows NOTIFY changed)
    // The real-orders question is up.
    Q_PROPERTY(bool confirming READ confirming NOTIFY confirmingChanged)
    Q_PROPERTY(QString confirmMessage READ confirmMessage NOTIFY changed)
    Q_MOC_INCLUDE("app/state/app_state.h")

public:
    static constexpr std::size_t rowsShown = 5;

    struct Mode {
        std::string text;
        std::string tint;
        friend bool operator==(const Mode&, const Mode&) = default;
    };
    struct LogRow {
        std::string id;
        std::string line;    // "Whale → Yes · Market"
        std::string detail;  // "Real · Filled · 5 minutes ago"
        std::string amount;
        std::string symbol;
        std::string tint;
        friend bool operator==(const LogRow&, const LogRow&) = default;
    };

    // Copies become real orders: live orders switched on with a connected account.
    static bool live(const CopyRules& rules, bool connected);
    static Mode mode(const CopyRules& rules, bool connected);
    static std::string summary(const CopyRules& rules, const std::vector<CopyLogEntry>& log, bool connected,
                               const std::optional<double>& balance, TimePoint now);
    // Named by the mode a start gives: "Start (real orders)" when it would go live.
    static std::string startTitle(const CopyRules& rules, bool connected);
    static std::vector<LogRow> logRows(const std::vector<CopyLogEntry>& log, TimePoint now, const std::string& locale);
    // The real-orders question, with the limits in whole dollars.
    static std::string confirmMessage(const CopyRules& rules);

    explicit CopyCard(QObject* parent = nullptr);

    AppState* state() const { return state_; }
    void setState(AppState* state);

    bool enabled() const;
    QString modeText() const;
    QString modeTint() const;
    QString summary() const;
    QString startTitle() const;
    bool canStart() const;
    QString startHelp() const;
    QVariantList logRows() const;
    bool confirming() const { return confirming_; }
    QString confirmMessage() const;

    // Switches copying on, or asks first when that means real orders.
    Q_INVOKABLE void start();
    // The user's answer to the real-orders question: yes switches copying on, no leaves it off.
    Q_INVOKABLE void answer(bool yes);
    Q_INVOKABLE void stop();

Q_SIGNALS:
    void stateChanged();
    void changed();
    void confirmingChanged();

private:
    void setConfirming(bool confirming);

    FollowedState state_;
    bool confirming_ = false;
};

}  // namespace ondrika
