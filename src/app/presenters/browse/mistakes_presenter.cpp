/*
 * Shows the price mistakes the state has found and asks it for new scans. Data goes one way:
 * appeared() and checkAgain() just start a scan, and present() rebuilds the rows, count, mode and
 * text from what the state then holds. The MistakesPanel functions work out the figures and
 * wording from their arguments alone.
 */
#include "app/presenters/browse/mistakes_presenter.h"

#include <fmt/printf.h>

#include <algorithm>

#include "app/state/app_state.h"
#include "app/state/fmt.h"
#include "core/analysis/display_title.h"
#include "core/util/date_text.h"

namespace ondrika {

namespace MistakesPanel {

// Without an earlier scan one is due at once. The comparison is strict, so a scan exactly
// rescanAfter old is not yet due.
bool needsRescan(std::optional<TimePoint> lastScan, TimePoint now) {
    return !lastScan || now - *lastScan > rescanAfter;
}

std::string returnText(double cost, double minPayout) {
    // The return is measured against the cost: paying 0.95 for at least 1.00 gives 0.05 / 0.95,
    // shown as "+5.3%". A cost of zero or less would break the division and gives "+0.0%" instead.
    const double percent = cost > 0 ? (minPayout - cost) / cost * 100 : 0;
    return fmt::sprintf("+%.1f%%", percent);
}

std::string lockInText(const Opportunity& opportunity) {
    // The profit is a fraction of a dollar, so 0.05 reads "5.0¢". The text ends in a space because
    // the caution follows directly.
    return fmt::sprintf("Locks in %.1f¢ per set if every leg fills at these prices. ", opportunity.profit() * 100) +
           opportunity.caution;
}

std::string moreLegsText(std::size_t legs) {
    // Also guards the subtraction below: the sizes are unsigned, and fewer legs than the cap would
    // wrap to a huge number.
    if (legs <= legCap) return {};
    const std::size_t more = legs - legCap;
    return "…and " + Fmt::number(static_cast<double>(more), 0) + " more " +
           std::string(Fmt::plural(static_cast<double>(more), "leg", "legs"));
}

std::string legName(const Market& market) {
    return market.groupLabel ? *market.groupLabel : DisplayTitle::shortTitle(market.question);
}

}  // namespace MistakesPanel

namespace {

QString mtext(const std::string& value) {
    return QString::fromStdString(value);
}

QVariantMap rowMap(const Opportunity& opportunity) {
    QVariantList legs;
    // Lists the first legCap legs; "moreLegs" below is given the full number, so the two together
    // account for every leg.
    for (std::size_t i = 0; i < std::min(opportunity.legs.size(), MistakesPanel::legCap); ++i) {
        const auto& leg = opportunity.legs[i];
        // The whole market goes along so that the screen can pass it to analyse(). The price turns
        // a fraction into cents: 0.631 becomes "63.1¢".
        legs.append(QVariantMap{{"market", QVariant::fromValue(leg.market)},
                                {"badge", mtext("Buy " + leg.sideName())},
                                {"tone", leg.side == 0 ? QStringLiteral("mint") : QStringLiteral("pink")},
                                {"name", mtext(MistakesPanel::legName(leg.market))},
                                {"venue", QString::fromUtf8(VenueInfo::displayName(leg.market.venue))},
                                {"price", mtext(fmt::sprintf("%.1f¢", leg.cost * 100))}});
    }
    // The badge uses the smallest payout, so it shows the return of the least favourable result.
    return {{"id", mtext(opportunity.id())},
            {"title", mtext(opportunity.title)},
            {"detail", mtext(opportunity.detail)},
            {"badge", mtext(MistakesPanel::returnText(opportunity.cost, opportunity.minPayout))},
            {"legs", legs},
            {"moreLegs", mtext(MistakesPanel::moreLegsText(opportunity.legs.size()))},
            {"lockIn", mtext(MistakesPanel::lockInText(opportunity))}};
}

}  // namespace

// Three signals are followed because present() reads all three: the list found, the record of the
// last scan and whether one is running.
MistakesPresenter::MistakesPresenter(QObject* parent)
    : StatePresenter(
          {&AppState::opportunitiesChanged, &AppState::oppScanChanged, &AppState::scanningOpportunitiesChanged}, parent) {}

void MistakesPresenter::present() {
    rows_.clear();
    if (!state_) {
        Q_EMIT changed();
        return;
    }
    const auto& found = state_->opportunities();
    const auto& scan = state_->oppScan();
    scanning_ = state_->scanningOpportunities();
    // The full number found, which may be more than the rows shown; -1 and not 0 when there is
    // none.
    count_ = found.empty() ? -1 : static_cast<int>(found.size());
    for (std::size_t i = 0; i < std::min(found.size(), MistakesPanel::rowCap); ++i) rows_.append(rowMap(found[i]));

    // A rescan keeps the old rows until the new list comes.
    text_.clear();
    // The order of the tests matters: "loading" needs an empty list, so a scan with rows in hand
    // falls through to "rows".
    if (scanning_ && found.empty()) {
        mode_ = QStringLiteral("loading");
        text_ = loadingText;
    } else if (!found.empty()) {
        mode_ = QStringLiteral("rows");
    } else if (!scan) {
        mode_ = QStringLiteral("intro");
        text_ = introText;
    } else {
        // Reached only with a finished scan on record and nothing found, so scan can be read here.
        mode_ = QStringLiteral("after");
        text_ = mtext("Checked " + Fmt::counted(static_cast<long long>(scan->events), "event", "events") + " and " +
                      Fmt::counted(static_cast<long long>(scan->markets), "market", "markets") + " " + DateText::relative(scan->at, state_->clock().now()) +
                      ": no price mistakes right now. They're rare on busy markets and close fast, so this re-checks "
                      "whenever you open Picks.");
    }
    Q_EMIT changed();
}

void MistakesPresenter::appeared() {
    if (!state_) return;
    const auto& scan = state_->oppScan();
    // Opening the screen again soon after a scan starts nothing; checkAgain() has no such wait.
    if (MistakesPanel::needsRescan(scan ? std::optional(scan->at) : std::nullopt, state_->clock().now()))
        state_->scanOpportunities();
}

void MistakesPresenter::checkAgain() {
    // The scan returns at once while one runs, so a press during a scan starts nothing.
    if (state_) state_->scanOpportunities();
}

void MistakesPresenter::analyse(const QVariant& market) {
    // value<Market>() would turn a variant of another type into a default-made market, so the type
    // is tested first.
    if (!state_ || market.metaType() != QMetaType::fromType<Market>()) return;
    state_->ask(market.value<Market>());
}

}  // namespace ondrika
