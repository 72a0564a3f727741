#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/presenters/shared/state_presenter.h"
#include "core/analysis/analysis_report.h"
#include "core/scoring/track_record.h"
#include "core/util/clock.h"

namespace ondrika {

class AppState;

// The rules of the Picks screen, as plain functions.
namespace PicksScreen {

// Picks older than this are stale.
inline constexpr Seconds staleAfter{43200};

// The oldest pick is more than twelve hours old.
bool isStale(std::optional<TimePoint> oldest, TimePoint now);
// "Market 3 of 10…": the market being read, never past the total.
std::string progressText(std::int64_t done, std::int64_t total);
// How much of the pass is done, 0 to 1.
double progressFill(std::int64_t done, std::int64_t total);
// "+150% if it wins" for an entry of 0.40; "+0% if it wins" for an entry of 0.
std::string payoffText(double entry);

// One of the three headline tiles.
struct Tile {
    std::string label;
    std::string value;
    std::string caption;
    std::string tone;  // "mint", "yellow", "lilac"
    std::string symbol;
    friend bool operator==(const Tile&, const Tile&) = default;
};
// The calls, the high-confidence calls and the graded record.
std::vector<Tile> tiles(std::int64_t calls, std::int64_t high, std::int64_t hidden, const TrackRecord& record,
                        bool experimentalSignals);

}  // namespace PicksScreen

// The Picks screen's view of the state: header, stale banner, tiles, the progress of a running
// pass and the shortlist rows. Worked out again whenever the picks, the progress, the prediction
// log or the settings change.
//
// A row is a map: "id", "title", "subtitle", "chip", "chipTone" (a colour role: "accent",
// "lilac", "inkLine", "pink", "yellow"), "value", "market", "betTitle" (empty: no bet button).
// A tile is a map: "label", "value", "caption", "tone", "symbol".
class PicksPresenter : public StatePresenter {
    Q_OBJECT
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(QString buttonTitle READ buttonTitle NOTIFY changed)
    // A pass is running: the header button and the banner's Refresh are off.
    Q_PROPERTY(bool running READ running NOTIFY changed)
    Q_PROPERTY(bool stale READ stale NOTIFY changed)
    Q_PROPERTY(QString staleText READ staleText NOTIFY changed)
    Q_PROPERTY(QVariantList tiles READ tiles NOTIFY changed)
    Q_PROPERTY(double progressFill READ progressFill NOTIFY changed)
    Q_PROPERTY(QString progressText READ progressText NOTIFY changed)
    Q_PROPERTY(bool hasPicks READ hasPicks NOTIFY changed)
    Q_PROPERTY(QString shortlistTitle READ shortlistTitle NOTIFY changed)
    Q_PROPERTY(int liveCount READ liveCount NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)

public:
    static inline const QString intro = QStringLiteral(
        "I scan the busiest markets, read ten closely, and tell you which side to bet on each, with the price, the "
        "confidence, and why.");
    static inline const QString emptyText = QStringLiteral(
        "Find today's picks: I read the ten most active markets closely and rank them, proven edges first, then "
        "where the news clearly points one way.");
    static inline const QString footnote = QStringLiteral(
        "Each pick names the side to bet, its price, how confident the call is, and what could go wrong (open it to "
        "see). Picks are AI calls, not guarantees, and every one is graded when its market settles.");

    explicit PicksPresenter(QObject* parent = nullptr);

    QString title() const { return title_; }
    QString subtitle() const { return subtitle_; }
    QString buttonTitle() const { return buttonTitle_; }
    bool running() const { return running_; }
    bool stale() const { return stale_; }
    QString staleText() const { return staleText_; }
    const QVariantList& tiles() const { return tiles_; }
    double progressFill() const { return progressFill_; }
    QString progressText() const { return progressText_; }
    bool hasPicks() const { return hasPicks_; }
    QString shortlistTitle() const { return stale_ ? QStringLiteral("Shortlist") : QStringLiteral("Today's shortlist"); }
    int liveCount() const { return static_cast<int>(live_.size()); }
    const QVariantList& rows() const { return rows_; }

    // Starts a picks pass; nothing while one runs.
    Q_INVOKABLE void refresh();
    // Shows the pick of row `row` as the live analysis.
    Q_INVOKABLE void openPick(int row);
    // The row's bet button: the buy panel for a Polymarket market, else the market's page.
    Q_INVOKABLE void bet(int row);

Q_SIGNALS:
    void changed();

private:
    void present() override;

    std::vector<AnalysisReport> live_;  // the picks whose markets are still open, in order
    QString title_;
    QString subtitle_;
    QString buttonTitle_;
    bool running_ = false;
    bool stale_ = false;
    QString staleText_;
    QVariantList tiles_;
    double progressFill_ = 0;
    QString progressText_;
    bool hasPicks_ = false;
    QVariantList rows_;
};

}  // namespace ondrika
