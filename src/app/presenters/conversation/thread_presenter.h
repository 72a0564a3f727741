#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtCore/QVariant>

#include "app/presenters/shared/followed_state.h"
#include "app/state/navigation.h"
#include "core/evidence/source.h"

namespace ondrika {

class AppState;

namespace ThreadRules {
// Whether a point's quote only repeats the point: lower-cased letters, marks and digits of one
// contain the other's (false when either has none).
bool restates(std::string_view text, std::string_view quote);
// The report view shows the market's question unless the user asked exactly that.
bool showsQuestion(const std::string& prompt, const AnalysisReport& report);
// A follow-up answer's sources: the analysis itself as number 0, then the report's own.
std::vector<Source> answerSources(const AnalysisReport& report);
struct Chip {
    std::int64_t number = 0;
    std::string title;  // "Ondrika analysis", "Resolution rules" or the source's title
    std::optional<std::string> url;  // an http or https address
    friend bool operator==(const Chip&, const Chip&) = default;
};
// The chip of the first source with this id; none when no source has it.
std::optional<Chip> chip(const std::vector<Source>& sources, std::int64_t sourceID);
// "I removed 3 points I couldn't back with a quote."; empty for none.
std::string droppedNote(std::int64_t dropped);
}  // namespace ThreadRules

// What the conversation thread shows of the live analysis: the request, the progress while it
// runs, the report (with whether it shows the market's question), the failure with the markets
// offered, and the follow-up turns with their points, quotes and source chips. `turnsChanged` is
// told only when the follow-up turns change, which is when the thread scrolls to its end.
class ThreadPresenter : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* state READ state WRITE setState NOTIFY stateChanged)
    Q_PROPERTY(bool hasLive READ hasLive NOTIFY liveChanged)
    Q_PROPERTY(QString prompt READ prompt NOTIFY liveChanged)
    Q_PROPERTY(QUrl image READ image NOTIFY liveChanged)  // empty: no screenshot
    Q_PROPERTY(bool running READ running NOTIFY liveChanged)
    Q_PROPERTY(bool hasReport READ hasReport NOTIFY liveChanged)
    Q_PROPERTY(QVariant report READ report NOTIFY reportChanged)  // an AnalysisReport, or null
    Q_PROPERTY(QString reportId READ reportId NOTIFY reportChanged)
    Q_PROPERTY(bool showsQuestion READ showsQuestion NOTIFY liveChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY liveChanged)
    Q_PROPERTY(QString error READ error NOTIFY liveChanged)
    Q_PROPERTY(QVariantList suggestions READ suggestions NOTIFY liveChanged)  // Markets
    // The composer below answers the report on screen.
    Q_PROPERTY(bool followUpMode READ followUpMode NOTIFY liveChanged)
    // One map per turn: id, question, phase ("answered", "failed", "pending"), answer, error,
    // dropped (the note, or empty) and points: [{text, quote, showsQuote, hasChip, chipNumber,
    // chipTitle, chipUrl}].
    Q_PROPERTY(QVariantList turns READ turns NOTIFY turnsChanged)

public:
    explicit ThreadPresenter(QObject* parent = nullptr);

    QObject* state() const;
    void setState(QObject* state);

    bool hasLive() const { return live_.has_value(); }
    QString prompt() const;
    QUrl image() const;
    bool running() const { return live_ && live_->running(); }
    bool hasReport() const { return live_ && live_->report; }
    QVariant report() const;
    QString reportId() const;
    bool showsQuestion() const;
    bool hasError() const { return live_ && live_->error; }
    QString error() const;
    QVariantList suggestions() const;
    bool followUpMode() const { return hasReport(); }
    QVariantList turns() const;

    // An offered market was clicked: a fresh analysis of it.
    Q_INVOKABLE void askMarket(const QVariant& market) const;

Q_SIGNALS:
    void stateChanged();
    void liveChanged();
    void reportChanged();
    void turnsChanged();

private:
    void follow();

    FollowedState state_;
    std::optional<LiveAnalysis> live_;
};

}  // namespace ondrika
