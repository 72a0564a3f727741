/*
 * Works out what the home page shows from the state and passes its actions back to it. HomeRules
 * holds the selection and wording as functions of their arguments; HomePresenter follows the
 * state's signals and applies them. Suggestions and recent reports are kept in members and rebuilt
 * when their source lists change, while the figures, row texts and live prices are computed on
 * each read. A signal for those therefore only has to tell the page to read again.
 */
#include "app/presenters/conversation/home_presenter.h"

#include <algorithm>
#include <cmath>
#include <set>

#include <fmt/printf.h>

#include "app/state/app_state.h"
#include "app/state/changed_value.h"
#include "app/state/fmt.h"
#include "core/analysis/bet_call.h"
#include "core/analysis/display_title.h"
#include "core/analysis/verdict.h"
#include "core/scoring/track_record.h"
#include "core/util/date_text.h"
#include "core/util/text.h"
#include "core/util/tolerance.h"

namespace ondrika {

namespace {

// Shared by shownRecent() and showAllTitle(), so the toggle has a title exactly when there are
// more rows than the short list holds.
constexpr std::size_t homeRecentCap = 8;

// Rounds to a whole percent: 0.456 becomes "46%".
std::string homePercent(double price) { return fmt::sprintf("%.0f%%", price * 100); }

}  // namespace

std::vector<Market> HomeRules::suggestions(const std::vector<Market>& markets) {
    // Pointers into the caller's list, so sorting moves no markets and only the picked ones are
    // copied. The list must stay unchanged until the function returns.
    std::vector<const Market*> busiest;
    for (const auto& market : markets) busiest.push_back(&market);
    std::stable_sort(busiest.begin(), busiest.end(),
                     [](const Market* a, const Market* b) { return a->volume24h > b->volume24h; });
    std::vector<Market> picked;
    // Filled last, after the other tests, so a market rejected for its price or an ended game does
    // not block a less busy one with the same opening.
    std::set<std::string> openings;
    for (const Market* market : busiest) {
        // Comes before the price is read, because front() needs an outcome to exist.
        if (!market->isBinary()) continue;
        const double price = market->outcomes.front().price;
        if (!Tolerance::above(price, 0.12) || !Tolerance::below(price, 0.88)) continue;
        if (market->gameStatus == GameStatus::ended) continue;
        // Two dates of one question share their opening: only the busier one is offered.
        if (!openings.insert(Text::graphemePrefix(DisplayTitle::shortTitle(market->question), 14)).second) continue;
        picked.push_back(*market);
        if (picked.size() == 3) break;
    }
    return picked;
}

// Keeps the first report met for each market, so the result is the newest only because the reports
// arrive newest first. Reports A2, B1, A1 give A2, B1.
std::vector<AnalysisReport> HomeRules::recent(const std::vector<AnalysisReport>& reports) {
    std::vector<AnalysisReport> listed;
    std::set<std::string> seen;
    for (const auto& report : reports)
        if (seen.insert(report.market.id()).second) listed.push_back(report);
    return listed;
}

std::string HomeRules::analysesCaption(const std::vector<AnalysisReport>& reports,
                                       const std::vector<LoggedPrediction>& log) {
    // A set, because the caption counts distinct markets while analysesValue() counts reports:
    // three reports on two markets show 3 above "2 markets".
    std::set<std::string> markets;
    for (const auto& report : reports) markets.insert(report.market.id());
    const auto record = TrackRecord::compute(log);
    return Fmt::counted(static_cast<long long>(markets.size()), "market", "markets") + " · " +
           Fmt::number(static_cast<double>(record.resolved), 0) + " graded · " +
           Fmt::number(static_cast<double>(record.pending), 0) + " waiting";
}

// With 0.40 stored, a live 0.405 gives no line, 0.43 gives a muted "was 40%", 0.46 the same text
// toned up and 0.34 toned down. The comparisons go through Tolerance because differences of
// decimal prices are rarely exact in floating point.
std::optional<HomeRules::Was> HomeRules::was(double stored, std::optional<double> live) {
    if (!live || Tolerance::below(std::abs(*live - stored), 0.01)) return std::nullopt;
    Was line{"was " + homePercent(stored), Was::Tone::muted};
    if (Tolerance::atLeast(std::abs(*live - stored), 0.05)) line.tone = *live > stored ? Was::Tone::up : Was::Tone::down;
    return line;
}

std::size_t HomeRules::shownRecent(std::size_t count, bool showAll) {
    return showAll ? count : std::min(count, homeRecentCap);
}

std::string HomeRules::showAllTitle(std::size_t count, bool showAll) {
    if (count <= homeRecentCap) return {};
    return showAll ? "Show fewer" : "Show all " + Fmt::number(static_cast<double>(count), 0) + " markets";
}

// ---- The presenter

HomePresenter::HomePresenter(QObject* parent) : QObject(parent) {}

QObject* HomePresenter::state() const { return state_.data(); }

void HomePresenter::setState(QObject* state) {
    // The signals below are connected only when moveTo() reports a new state, so setting the same
    // one again does not connect them twice.
    if (!state_.moveTo(qobject_cast<AppState*>(state))) return;
    state_.follow(&AppState::marketsChanged, this, &HomePresenter::rebuildSuggestions);
    state_.follow(&AppState::picksProgressChanged, this, &HomePresenter::picksChanged);
    state_.follow(&AppState::reportsChanged, this, &HomePresenter::rebuildRecent);
    // Live prices need no rebuild: they are not stored in recent_, and recentRows() looks them up
    // on each read.
    state_.follow(&AppState::livePricesChanged, this, &HomePresenter::recentChanged);
    state_.follow({&AppState::predictionLogChanged, &AppState::ledgerChanged, &AppState::priceBookChanged}, this,
                  &HomePresenter::figuresChanged);
    Q_EMIT stateChanged();
    // The cached lists still belong to the previous state at this point, so both are rebuilt at
    // once instead of waiting for the new state's first signal. rebuildRecent() also announces the
    // figures.
    rebuildSuggestions();
    rebuildRecent();
    Q_EMIT picksChanged();
}

void HomePresenter::rebuildSuggestions() {
    auto suggested = state_ ? HomeRules::suggestions(state_->markets()) : std::vector<Market>{};
    // Counts runs, including those whose result equals the previous list and so sends no signal.
    ++suggestionRuns_;
    if (changeValue(suggestions_, std::move(suggested))) Q_EMIT suggestionsChanged();
}

void HomePresenter::rebuildRecent() {
    // Signals without comparing, since a new report can change a row or the figures while the
    // number of rows stays the same. The figures are included because they count the reports.
    recent_ = state_ ? HomeRules::recent(state_->reports()) : std::vector<AnalysisReport>{};
    Q_EMIT recentChanged();
    Q_EMIT figuresChanged();
}

QVariantList HomePresenter::suggestions() const {
    QVariantList markets;
    for (const auto& market : suggestions_) markets.push_back(QVariant::fromValue(market));
    return markets;
}

// False while the state has picks in progress, so a second search is not offered during the first.
bool HomePresenter::canFindBet() const { return state_ && !state_->picksProgress(); }

QString HomePresenter::analysesValue() const {
    return QString::fromStdString(Fmt::number(state_ ? static_cast<double>(state_->reports().size()) : 0, 0));
}

QString HomePresenter::analysesCaption() const {
    if (!state_) return {};
    return QString::fromStdString(HomeRules::analysesCaption(state_->reports(), state_->predictionLog()));
}

QString HomePresenter::paperValue() const {
    if (!state_) return {};
    return QString::fromStdString(
        Fmt::usd(state_->ledger().equity(state_->priceBook()), state_->locale().name().toStdString()));
}

QVariantList HomePresenter::recentRows() const {
    QVariantList rows;
    if (!state_) return rows;
    // Read once so that the ages in the subtitles are measured from the same moment.
    const TimePoint now = state_->clock().now();
    // Never more than the size of recent_, which keeps the index below in range.
    const std::size_t shown = HomeRules::shownRecent(recent_.size(), showAllRecent_);
    for (std::size_t i = 0; i < shown; ++i) {
        const AnalysisReport& report = recent_[i];
        const Market& market = report.market;
        const double stored = market.leadPrice();
        // Stays empty when the state has no live price for the market; the row then shows the
        // stored price and no "was" line.
        std::optional<double> live;
        if (const auto found = state_->livePrices().find(market.id()); found != state_->livePrices().end())
            live = found->second;
        const auto call = BetCall::of(report, state_->clock());
        // The bet call names the row when the report yields one; otherwise the verdict's short tag
        // does.
        const std::string tag = call ? call->title() : Verdict::of(report, state_->clock()).shortTag();
        // A report with a pick is accented whatever its call says, even without a call.
        const bool accent = (call && call->confidence == BetCall::Confidence::high) || report.pick.has_value();
        const auto was = HomeRules::was(stored, live);
        // Indexed by the value of Was::Tone, so the order must match the enumerators: muted, up,
        // down.
        static const char* tones[] = {"muted", "up", "down"};
        rows.push_back(QVariantMap{
            {QStringLiteral("report"), QVariant::fromValue(report)},
            {QStringLiteral("id"), QString::fromStdString(report.id)},
            {QStringLiteral("market"), QVariant::fromValue(market)},
            {QStringLiteral("title"), QString::fromStdString(DisplayTitle::shortTitle(market.question))},
            {QStringLiteral("subtitle"), QString::fromStdString(std::string(VenueInfo::displayName(market.venue)) +
                                                                " · " + DateText::relative(report.createdAt, now))},
            {QStringLiteral("tag"), QString::fromStdString(tag)},
            {QStringLiteral("tagAccent"), accent},
            {QStringLiteral("price"), QString::fromStdString(homePercent(live.value_or(stored)))},
            {QStringLiteral("was"), was ? QString::fromStdString(was->text) : QString()},
            {QStringLiteral("wasTone"), was ? QString::fromUtf8(tones[static_cast<int>(was->tone)]) : QString()},
        });
    }
    return rows;
}

void HomePresenter::setShowAllRecent(bool show) {
    if (changeValue(showAllRecent_, show)) Q_EMIT recentChanged();
}

QString HomePresenter::showAllTitle() const {
    return QString::fromStdString(HomeRules::showAllTitle(recent_.size(), showAllRecent_));
}

void HomePresenter::askMarket(const QVariant& market) const {
    // Another type is refused here, because value() could turn it into a default Market.
    if (!state_ || market.metaType() != QMetaType::fromType<Market>()) return;
    state_->ask(market.value<Market>());
}

void HomePresenter::open(const QString& reportID) const {
    if (!state_) return;
    // Searches the state's full list rather than recent_, so an older report of a market can be
    // opened by its ID too. An unknown ID does nothing.
    for (const auto& report : state_->reports())
        if (report.id == reportID.toStdString()) return state_->open(report);
}

void HomePresenter::findMeABet() const {
    if (state_) state_->findMeABet();
}

void HomePresenter::showTrackRecord() const {
    if (state_) state_->setRoute(Route::engine());
}

void HomePresenter::showPortfolio() const {
    if (state_) state_->setRoute(Route::portfolio());
}

bool HomePresenter::dropped(const QList<QUrl>& urls) const {
    // Looks at the front address alone: a web address followed by a local file returns false.
    if (!state_ || urls.isEmpty() || !urls.front().isLocalFile()) return false;
    state_->askImage(urls.front().toLocalFile().toStdString());
    return true;
}

}  // namespace ondrika
