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
#include "core/discovery/opportunity.h"
#include "core/util/clock.h"

namespace ondrika {

class AppState;

// The rules of the price-mistakes panel, as plain functions.
namespace MistakesPanel {

// Showing the panel checks the prices again once the last scan is older than this.
inline constexpr Seconds rescanAfter{600};
// Rows shown, and legs shown in one row.
inline constexpr std::size_t rowCap = 8;
inline constexpr std::size_t legCap = 6;

// No scan yet, or the last one is more than 600 s old.
bool needsRescan(std::optional<TimePoint> lastScan, TimePoint now);
// "+2.4%" of the return on one set; "+0.0%" when it costs nothing.
std::string returnText(double cost, double minPayout);
// "Locks in 3.0¢ per set if every leg fills at these prices. " and the caution.
std::string lockInText(const Opportunity& opportunity);
// "…and 2 more legs" past the sixth leg; empty up to six.
std::string moreLegsText(std::size_t legs);
// The leg's market as a leg names it: its group label, else its short question.
std::string legName(const Market& market);

}  // namespace MistakesPanel

// The price-mistakes panel's view of the state's last scan. Worked out again whenever the list,
// the scan or the scanning flag change.
//
// A row is a map: "id", "title", "detail", "badge", "legs" [{market, badge, tone ("mint" or
// "pink"), name, venue, price}], "moreLegs" (empty: none), "lockIn".
class MistakesPresenter : public StatePresenter {
    Q_OBJECT
    Q_PROPERTY(bool scanning READ scanning NOTIFY changed)
    // The number of mistakes found; -1 (no count) when there are none.
    Q_PROPERTY(int count READ count NOTIFY changed)
    // "loading", "rows", "intro" or "after".
    Q_PROPERTY(QString mode READ mode NOTIFY changed)
    // The sentence of "intro" and "after".
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)

public:
    static inline const QString loadingText = QStringLiteral(
        "Loading the busiest events in full and checking every price against the others…");
    static inline const QString introText = QStringLiteral(
        "Looks for prices that contradict each other: levels out of order, outcomes that add up to less than $1, "
        "and the same question priced differently on two venues.");

    explicit MistakesPresenter(QObject* parent = nullptr);

    bool scanning() const { return scanning_; }
    int count() const { return count_; }
    QString mode() const { return mode_; }
    QString text() const { return text_; }
    const QVariantList& rows() const { return rows_; }

    // The panel came on screen: scans when there was none yet or the last one is too old.
    Q_INVOKABLE void appeared();
    // "Check again": scans whatever the last scan's age.
    Q_INVOKABLE void checkAgain();
    // A leg was tapped: analyses its market.
    Q_INVOKABLE void analyse(const QVariant& market);

Q_SIGNALS:
    void changed();

private:
    void present() override;

    bool scanning_ = false;
    int count_ = -1;
    QString mode_ = QStringLiteral("intro");
    QString text_ = introText;
    QVariantList rows_;
};

}  // namespace ondrika
