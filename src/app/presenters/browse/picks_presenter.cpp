/*
 * Turns the state's picks into what the Picks screen shows. present() does the whole rebuild: it
 * reads AppState, refills live_, rows_ and tiles_, and emits changed() last. Within one pass live_
 * and rows_ grow together, so a row number from the view means the same pick in both, and
 * openPick() and bet() look it up in live_. The wording and the arithmetic sit in PicksScreen as
 * functions of their arguments alone, with the time passed in.
 */
#include "app/presenters/browse/picks_presenter.h"

#include <fmt/printf.h>

#include <algorithm>

#include "app/presenters/shared/market_pieces.h"
#include "app/state/app_state.h"
#include "app/state/fmt.h"
#include "core/analysis/bet_call.h"
#include "core/analysis/display_title.h"
#include "core/analysis/verdict.h"
#include "core/util/date_text.h"

namespace ondrika {

namespace PicksScreen {

// The comparison is strict, so a pick exactly 43200 s old is still fresh. Without picks there is
// no oldest time and the answer is false.
bool isStale(std::optional<TimePoint> oldest, TimePoint now) {
    return oldest && now - *oldest > staleAfter;
}

// done counts the markets already finished, so the one being read is done + 1. With 10 of 10 done
// the minimum keeps the text at 10 instead of 11.
std::string progressText(std::int64_t done, std::int64_t total) {
    return "Market " + Fmt::number(static_cast<double>(std::min(total, done + 1)), 0) + " of " +
           Fmt::number(static_cast<double>(total), 0) + "…";
}

// The divisor is at least 1, so a pass of 0 markets gives 0 and not a division by zero. Nothing
// clamps the top: the result stays within 1 only while done is no more than total.
double progressFill(std::int64_t done, std::int64_t total) {
    return static_cast<double>(done) / static_cast<double>(std::max<std::int64_t>(total, 1));
}

// A winning share pays 1, so the gain is 1 - entry on a stake of entry: 0.80 gives 0.20 / 0.80,
// shown as +25%.
std::string payoffText(double entry) {
    const double payoff = entry > 0 ? (1 - entry) / entry * 100 : 0;
    return fmt::sprintf("+%.0f%% if it wins", payoff);
}

std::vector<Tile> tiles(std::int64_t calls, std::int64_t high, std::int64_t hidden, const TrackRecord& record,
                        bool experimentalSignals) {
    std::string callsCaption;
    // Zero calls wins over the hidden count, so the prompt to find picks shows even when some have
    // ended. Otherwise 1 hidden reads "1 more has ended since, hidden" and 3 reads "3 more have
    // ended since, hidden".
    if (calls == 0) callsCaption = "Find today's picks to see which side to bet";
    else if (hidden < 1) callsCaption = "Each names the side, the price and the risks";
    else callsCaption = Fmt::number(static_cast<double>(hidden), 0) + (hidden == 1 ? " more has" : " more have") + " ended since, hidden";
    // With no graded call a score would read 0/0, so the tile shows a dash and a waiting caption
    // instead.
    const bool graded = record.calls > 0;
    const auto count = [](std::int64_t n) { return Fmt::number(static_cast<double>(n), 0); };
    return {
        {experimentalSignals ? "Picks (experimental signals on)" : "Picks", count(calls), callsCaption, "mint", "scope"},
        {"High confidence", count(high),
         high > 0 ? "The strongest calls today" : "None today: the rest are medium or low", "yellow", "chart.bar.fill"},
        {"Picks won on this computer",
         graded ? count(record.callWins) + "/" + count(record.calls) : std::string("–"),
         graded ? Fmt::signedNumber(record.callROI * 100, 0) + "% per $1 staked" : std::string("Graded as markets settle"),
         "lilac", "checkmark.seal"},
    };
}

}  // namespace PicksScreen

namespace {

QString qtext(const std::string& value) {
    return QString::fromStdString(value);
}

const char* confidenceTone(BetCall::Confidence confidence) {
    switch (confidence) {
    case BetCall::Confidence::high: return "accent";
    case BetCall::Confidence::medium: return "lilac";
    case BetCall::Confidence::low: break;
    }
    return "inkLine";
}


}  // namespace

// present() reads the picks, the progress, the prediction log and the settings, and these signals
// announce their changes. A further input read there needs its own signal in this list.
PicksPresenter::PicksPresenter(QObject* parent)
    : StatePresenter({&AppState::picksChanged, &AppState::picksProgressChanged, &AppState::predictionLogChanged,
                      &AppState::settingsChanged},
                     parent) {}

void PicksPresenter::present() {
    // Cleared before the state is checked, so a presenter without a state shows no rows or tiles.
    live_.clear();
    rows_.clear();
    tiles_.clear();
    if (!state_) {
        Q_EMIT changed();
        return;
    }
    const AppState& state = *state_;
    // Read once, so the stale flag, the relative age and the end-date filter all judge by the same
    // instant.
    const TimePoint now = state.clock().now();
    const auto& picks = state.picks();

    // Taken over every pick, ended ones included, and set exactly when there is at least one pick.
    std::optional<TimePoint> oldest;
    for (const auto& pick : picks)
        if (!oldest || pick.createdAt < *oldest) oldest = pick.createdAt;
    hasPicks_ = !picks.empty();
    stale_ = PicksScreen::isStale(oldest, now);
    title_ = stale_ || !hasPicks_ ? QStringLiteral("Picks") : QStringLiteral("Today's picks");
    if (oldest) {
        subtitle_ = qtext("Picked " + DateText::abbreviatedDate(*oldest, state.locale().name().toStdString()) + ", " +
                          DateText::shortTime(*oldest) +
                          ". For each market I read closely: the side to bet, its price, how confident the call is, "
                          "and why.");
        // Filled whenever there are picks, fresh ones too, so stale_ and not this text says
        // whether the banner applies.
        staleText_ = qtext("These picks are from " + DateText::relative(*oldest, now) +
                           ". Prices have moved since. Refresh to read today's markets.");
    } else {
        subtitle_ = intro;
        staleText_.clear();
    }
    buttonTitle_ = hasPicks_ ? QStringLiteral("Refresh") : QStringLiteral("Find today's picks");

    const auto& progress = state.picksProgress();
    running_ = progress.has_value();
    progressFill_ = progress ? PicksScreen::progressFill(progress->first, progress->second) : 0;
    progressText_ = progress ? qtext(PicksScreen::progressText(progress->first, progress->second)) : QString();

    std::int64_t calls = 0;
    std::int64_t high = 0;
    // A market whose end date equals now already counts as ended. A skipped pick gets no row and
    // adds to neither calls nor high.
    for (const auto& pick : picks) {
        // A market without an end date counts as open.
        if (pick.market.endDate && *pick.market.endDate <= now) continue;
        // Must stay in the same iteration as the append to rows_, or row numbers would point at
        // the wrong report.
        live_.push_back(pick);
        const Verdict verdict = Verdict::of(pick, state.clock());
        const auto call = BetCall::of(pick, state.clock());
        QVariantMap row{{"id", qtext(pick.id)},
                        {"title", qtext(DisplayTitle::shortTitle(pick.market.question))},
                        {"market", QVariant::fromValue(pick.market)}};
        if (call) {
            ++calls;
            if (call->confidence == BetCall::Confidence::high) ++high;
            // The first reason of the call is shown; a call without reasons falls back to the
            // verdict's title.
            const std::string why = call->why.empty() ? verdict.title : call->why.front();
            row.insert("subtitle", qtext(call->title() + " at " + fmt::sprintf("%.0f¢", call->entry * 100) + " · " +
                                         BetCallInfo::label(call->confidence) + " confidence · " + why));
            row.insert("chip", qtext(call->title()));
            row.insert("chipTone", QString::fromUtf8(confidenceTone(call->confidence)));
            row.insert("value", qtext(PicksScreen::payoffText(call->entry)));
            QString betTitle;
            // Venue::other keeps the title empty, which means no button; bet() refuses the same
            // venue.
            if (pick.market.venue == Venue::polymarket) betTitle = QStringLiteral("Bet");
            else if (pick.market.venue != Venue::other)
                betTitle = QStringLiteral("Bet on ") + QString::fromUtf8(VenueInfo::displayName(pick.market.venue)) +
                           QStringLiteral(" ↗");
            row.insert("betTitle", betTitle);
        } else {
            // Without a call the row shows the verdict, and still carries the same keys, with
            // value and betTitle empty.
            row.insert("subtitle", qtext(verdict.title));
            row.insert("chip", qtext(verdict.shortTag()));
            row.insert("chipTone", QString::fromUtf8(VerdictChip::tone(verdict.kind)));
            row.insert("value", QString());
            row.insert("betTitle", QString());
        }
        rows_.append(row);
    }
    // live_ is a subset of the picks, so this can't go below zero: 10 picks with 7 still open give
    // 3.
    const auto hidden = static_cast<std::int64_t>(picks.size() - live_.size());
    for (const auto& tile : PicksScreen::tiles(calls, high, hidden, TrackRecord::compute(state.predictionLog()),
                                               state.settings().experimentalSignals))
        tiles_.append(QVariantMap{{"label", qtext(tile.label)},
                                  {"value", qtext(tile.value)},
                                  {"caption", qtext(tile.caption)},
                                  {"tone", qtext(tile.tone)},
                                  {"symbol", qtext(tile.symbol)}});
    Q_EMIT changed();
}

void PicksPresenter::refresh() {
    // The header button and the stale banner both land here; a pass already running is left alone.
    if (!state_ || state_->picksProgress()) return;
    state_->runDailyPicks();
}

void PicksPresenter::openPick(int row) {
    if (!state_ || row < 0 || static_cast<std::size_t>(row) >= live_.size()) return;
    state_->open(live_[static_cast<std::size_t>(row)]);
}

void PicksPresenter::bet(int row) {
    if (!state_ || row < 0 || static_cast<std::size_t>(row) >= live_.size()) return;
    // A copy, because present() clears live_ and a reference into it would dangle if the state
    // changed during openBuy().
    const AnalysisReport report = live_[static_cast<std::size_t>(row)];
    // The call is worked out again at the time of the tap, so a row whose call no longer holds
    // opens nothing.
    if (report.market.venue == Venue::other || !BetCall::of(report, state_->clock())) return;
    state_->openBuy(report.market, std::nullopt, report);
}

}  // namespace ondrika
