#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QVariantList>

#include "core/engine/backtest.h"
#include "core/engine/engine_params.h"
#include "core/scoring/prediction_log.h"
#include "core/scoring/track_record.h"
#include "core/util/clock.h"

#include "app/presenters/shared/followed_state.h"

namespace ondrika {

class AppState;

// The texts and selections of the track-record page, apart from the object that publishes them.
namespace TrackRecordText {

// Whether a stored result can be shown as a verdict: enough unseen samples to judge, and
// figures that are numbers (a run over empty histories stored none).
bool conclusive(const Backtest::Result& result);
// The engine check's result: trusted when validated globally or by horizon group.
bool trusted(const Backtest::Result& result);
// Empty for a result that is not conclusive.
std::string headline(const Backtest::Result& result);
std::string explanation(const Backtest::Result& result);
// "<markets> resolved markets  ·  <samples> price points  ·  checked <date and time>", the date
// abbreviated and the time short, in `locale` (an ICU name such as "en_US").
std::string statsLine(const Backtest::Result& result, const std::string& locale);
// "10–25%": both ends truncated to whole percent.
std::string rangeLabel(const Backtest::Bucket& bucket);
// "it happened 13%": rounded half away from zero.
std::string happened(double yesRate);
// The graded-analyses panel's first sentence.
std::string summary(const TrackRecord& record);
// None without settled picks: "Picks: 3 settled, 2 won, +12% average return per $1."
std::optional<std::string> picksLine(const TrackRecord& record);
// The graded rows listed: the latest graded row of each market (the earlier in the log on a
// tie), newest first, at most 20. Unlike the record it keeps rows at any price.
std::vector<LoggedPrediction> gradedList(const std::vector<LoggedPrediction>& log);
// How many of the three forecasting signals may move prices (the rules check is not one).
int signalsInUse(const EngineParams& params);

}  // namespace TrackRecordText

// The track-record page: the figures, the signals on trial, the engine check and its progress,
// the graded analyses and the signals allowed to move a price. The record is computed once for
// each change of the prediction log, never per frame.
class TrackRecordPresenter : public QObject {
    Q_OBJECT
    Q_PROPERTY(ondrika::AppState* state READ state WRITE setState NOTIFY stateChanged)
    // Three {label, value, caption} figures.
    Q_PROPERTY(QVariantList tiles READ tiles NOTIFY recordChanged)
    // Two {name, chip, chipFill, bar, caption} rows: news, then big money.
    Q_PROPERTY(QVariantList trials READ trials NOTIFY recordChanged)
    Q_PROPERTY(QString summary READ summary NOTIFY recordChanged)
    // {question, price, resolved} rows of the graded list; empty before the first graded market.
    Q_PROPERTY(QVariantList graded READ graded NOTIFY recordChanged)
    Q_PROPERTY(QString picksLine READ picksLine NOTIFY recordChanged)
    // The engine check
    Q_PROPERTY(bool checking READ checking NOTIFY checkChanged)
    Q_PROPERTY(double checkFraction READ checkFraction NOTIFY checkChanged)
    Q_PROPERTY(QString checkStage READ checkStage NOTIFY checkChanged)
    Q_PROPERTY(QString checkTitle READ checkTitle NOTIFY checkChanged)
    Q_PROPERTY(bool checkProminent READ checkProminent NOTIFY checkChanged)
    Q_PROPERTY(bool hasResult READ hasResult NOTIFY checkChanged)
    Q_PROPERTY(bool showInvitation READ showInvitation NOTIFY checkChanged)
    Q_PROPERTY(bool trusted READ trusted NOTIFY checkChanged)
    Q_PROPERTY(QString headline READ headline NOTIFY checkChanged)
    Q_PROPERTY(QString explanation READ explanation NOTIFY checkChanged)
    Q_PROPERTY(QString statsLine READ statsLine NOTIFY checkChanged)
    // {label, avgPrice, yesRate, happened} per bucket, in order.
    Q_PROPERTY(QVariantList buckets READ buckets NOTIFY checkChanged)
    // "Check for resolved markets": not while a grading pass runs.
    Q_PROPERTY(bool canCheckResolved READ canCheckResolved NOTIFY gradingChanged)
    // Four {name, validated, tag, note} rows, and the experimental switch.
    Q_PROPERTY(QVariantList signalRows READ signalRows NOTIFY paramsChanged)
    Q_PROPERTY(bool experimental READ experimental WRITE setExperimental NOTIFY paramsChanged)

public:
    explicit TrackRecordPresenter(QObject* parent = nullptr);

    AppState* state() const { return state_; }
    void setState(AppState* state);
    const TrackRecord& record() const { return record_; }
    // How many times the record was computed (it follows the log, not the frames).
    int computations() const { return computations_; }

    QVariantList tiles() const;
    QVariantList trials() const;
    QString summary() const;
    QVariantList graded() const;
    QString picksLine() const;
    bool checking() const;
    double checkFraction() const;
    QString checkStage() const;
    QString checkTitle() const { return hasResult() ? QStringLiteral("Run again") : QStringLiteral("Run the check"); }
    bool checkProminent() const { return !hasResult(); }
    bool hasResult() const;
    bool showInvitation() const { return !hasResult() && !checking(); }
    bool trusted() const;
    QString headline() const;
    QString explanation() const;
    QString statsLine() const;
    QVariantList buckets() const;
    bool canCheckResolved() const;
    QVariantList signalRows() const;
    bool experimental() const;
    void setExperimental(bool on);

    // The check button: nothing while a check runs.
    Q_INVOKABLE void runCheck();
    // "Check for resolved markets": nothing while grading.
    Q_INVOKABLE void checkResolved();

Q_SIGNALS:
    void stateChanged();
    void recordChanged();
    void checkChanged();
    void gradingChanged();
    void paramsChanged();

private:
    void recompute();

    FollowedState state_;
    TrackRecord record_;
    std::vector<LoggedPrediction> graded_;
    int computations_ = 0;
};

}  // namespace ondrika
