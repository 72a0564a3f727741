#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtCore/QVariant>

#include "core/analysis/analysis_report.h"
#include "core/models/market.h"
#include "core/scoring/prediction_log.h"
#include "core/util/clock.h"

#include "app/presenters/shared/followed_state.h"

namespace ondrika {

class AppState;

namespace HomeRules {
// Up to three busy two-outcome markets worth a look: by 24-hour volume (ties keep the list's
// order), first outcome strictly between 0.12 and 0.88, no ended game, one per opening of the
// short title (its first 14 characters).
std::vector<Market> suggestions(const std::vector<Market>& markets);
// The stored reports, newest first, one per market (its newest).
std::vector<AnalysisReport> recent(const std::vector<AnalysisReport>& reports);
// "2 markets · 1 graded · 2 waiting" under the count of analyses run.
std::string analysesCaption(const std::vector<AnalysisReport>& reports, const std::vector<LoggedPrediction>& log);

// The line under a recent row's price when the live price has moved off the stored one.
struct Was {
    enum class Tone { muted, up, down };
    std::string text;  // "was 40%"
    Tone tone = Tone::muted;
    friend bool operator==(const Was&, const Was&) = default;
};
// None unless a live price is known and at least 0.01 off; coloured from 0.05 on.
std::optional<Was> was(double stored, std::optional<double> live);

// How many recent rows show: all when asked or when there are 8 or fewer, else 8.
std::size_t shownRecent(std::size_t count, bool showAll);
// "Show all 9 markets" or "Show fewer"; empty when 8 or fewer are listed.
std::string showAllTitle(std::size_t count, bool showAll);
}  // namespace HomeRules

// What the home page shows of the state: the trending markets (worked out once per market list),
// the two figure tiles, the recent analyses with their live prices, and whether "Find me a bet"
// may run; and the page's actions, each a call on the state.
class HomePresenter : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* state READ state WRITE setState NOTIFY stateChanged)
    // Markets (opaque values) for the trending cards.
    Q_PROPERTY(QVariantList suggestions READ suggestions NOTIFY suggestionsChanged)
    Q_PROPERTY(bool canFindBet READ canFindBet NOTIFY picksChanged)
    Q_PROPERTY(QString analysesValue READ analysesValue NOTIFY figuresChanged)
    Q_PROPERTY(QString analysesCaption READ analysesCaption NOTIFY figuresChanged)
    Q_PROPERTY(QString paperValue READ paperValue NOTIFY figuresChanged)
    // One map per row shown: report (the AnalysisReport), id, market, title, subtitle, tag,
    // tagAccent, price, was, wasTone ("muted", "up", "down"; empty without a was line).
    Q_PROPERTY(QVariantList recentRows READ recentRows NOTIFY recentChanged)
    Q_PROPERTY(int recentCount READ recentCount NOTIFY recentChanged)
    Q_PROPERTY(bool showAllRecent READ showAllRecent WRITE setShowAllRecent NOTIFY recentChanged)
    Q_PROPERTY(QString showAllTitle READ showAllTitle NOTIFY recentChanged)

public:
    explicit HomePresenter(QObject* parent = nullptr);

    QObject* state() const;
    void setState(QObject* state);

    QVariantList suggestions() const;
    const std::vector<Market>& suggestedMarkets() const { return suggestions_; }
    bool canFindBet() const;
    QString analysesValue() const;
    QString analysesCaption() const;
    QString paperValue() const;
    QVariantList recentRows() const;
    int recentCount() const { return static_cast<int>(recent_.size()); }
    bool showAllRecent() const { return showAllRecent_; }
    void setShowAllRecent(bool show);
    QString showAllTitle() const;
    // How many times the trending list was worked out (once per market list).
    int suggestionRuns() const { return suggestionRuns_; }

    Q_INVOKABLE void askMarket(const QVariant& market) const;
    Q_INVOKABLE void open(const QString& reportID) const;
    Q_INVOKABLE void findMeABet() const;
    Q_INVOKABLE void showTrackRecord() const;
    Q_INVOKABLE void showPortfolio() const;
    // A dropped file: only the first local file address is asked about.
    Q_INVOKABLE bool dropped(const QList<QUrl>& urls) const;

Q_SIGNALS:
    void stateChanged();
    void suggestionsChanged();
    void picksChanged();
    void figuresChanged();
    void recentChanged();

private:
    void rebuildSuggestions();
    void rebuildRecent();

    FollowedState state_;
    std::vector<Market> suggestions_;
    std::vector<AnalysisReport> recent_;
    bool showAllRecent_ = false;
    int suggestionRuns_ = 0;
};

}  // namespace ondrika
