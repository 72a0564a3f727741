/*
 * Holds the state behind one report view: the rules that derive it from a report, and the object
 * that publishes it through Qt properties. A new state or report goes through derive, which
 * settles the lead outcome, banner and sections, and then fetch, which reads the lead outcome's
 * price history on a worker. The finished read comes back through a watcher, becomes the chart
 * state in window, and runs derive again because the chart section depends on the history's
 * length. The report id and a generation number keep reads from repeating and late answers from
 * landing on another report.
 */
#include "app/presenters/report/report_frame.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QFutureWatcher>
#include <QtCore/QUrl>

#include "app/state/app_state.h"
#include "app/state/changed_value.h"
#include "app/state/workers.h"
#include "core/analysis/bet_call.h"
#include "core/analysis/verdict.h"
#include "core/engine/edge_engine.h"
#include "core/models/polymarket_us_links.h"
#include "core/util/tolerance.h"
#include "core/venues/polymarket_history.h"

namespace ondrika {

namespace {

// Fixed spans of 30, 1, 7 and 10 days in seconds, counted back from the analysis time and so
// independent of calendar months and clock changes.
constexpr std::chrono::seconds frameMonth{2'592'000};
constexpr std::chrono::seconds frameDay{86'400};
constexpr std::chrono::seconds frameWeek{604'800};
constexpr std::chrono::seconds frameTenDays{864'000};

// The pointer leads into the report's own outcomes, so it is good only while that report lives
// unchanged. The sign is tested before the cast, since a negative index would become a huge
// unsigned one.
const Outcome* leadOutcome(const AnalysisReport& report, std::int64_t lead) {
    const auto& outcomes = report.market.outcomes;
    if (lead < 0 || lead >= static_cast<std::int64_t>(outcomes.size())) return nullptr;
    return &outcomes[static_cast<std::size_t>(lead)];
}

QDateTime frameDate(TimePoint at) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count();
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

}  // namespace

// ---- Lead outcome

std::int64_t ReportLead::index(const AnalysisReport& report, const Clock& clock) {
    // The index is passed on without a range check; name, marketP and fairP each handle one that
    // lies outside the outcomes.
    if (report.pick) return report.pick->outcomeIndex;
    if (const auto call = BetCall::of(report, clock)) return call->side;
    return 0;
}

std::string ReportLead::name(const AnalysisReport& report, std::int64_t lead) {
    const Outcome* outcome = leadOutcome(report, lead);
    return outcome ? outcome->name : "Yes";
}

double ReportLead::marketP(const AnalysisReport& report, std::int64_t lead) {
    const Outcome* outcome = leadOutcome(report, lead);
    return outcome ? outcome->price : 0;
}

double ReportLead::fairP(const AnalysisReport& report, std::int64_t lead) {
    const auto& fair = report.fair.probabilities;
    if (lead >= 0 && lead < static_cast<std::int64_t>(fair.size())) return fair[static_cast<std::size_t>(lead)];
    // Without an estimate for this outcome the fair value equals the market price, so the two show
    // no difference.
    return marketP(report, lead);
}

// ---- Rules

ReportHistory ReportFrameRules::window(const std::vector<PricePoint>& points, const AnalysisReport& report,
                                       double marketP) {
    ReportHistory result;
    const TimePoint created = report.createdAt;
    // Both ends count: a point exactly 30 days old or exactly at the analysis is kept, and later
    // ones are left for priceNow below.
    std::vector<PricePoint> inWindow;
    for (const auto& point : points)
        if (point.t >= created - frameMonth && point.t <= created) inWindow.push_back(point);

    for (const auto& point : inWindow) result.history.push_back(point.p);
    // The analysed price always closes the line, so the history has at least one value even when
    // no point is in the window.
    result.history.push_back(marketP);
    if (!inWindow.empty()) result.historyStart = inWindow.front().t;

    // The day starts at the latest point a day or more before the analysis, so the range covers
    // the price that held when the day began.
    TimePoint dayStart = created - frameDay;
    // The loop runs on without a break and relies on oldest-first order, so the last match is the
    // latest. With points 30, 26 and 5 hours before the analysis the day starts at the 26-hour
    // one; with none that old it stays at 24 hours.
    for (const auto& point : inWindow)
        if (point.t <= created - frameDay) dayStart = point.t;
    std::vector<double> day;
    for (const auto& point : inWindow)
        if (point.t >= dayStart) day.push_back(point.p);
    day.push_back(marketP);
    // Three values mean at least two points besides the analysed price; with fewer there is no
    // range.
    if (day.size() >= 3) result.dayRange = std::pair{*std::min_element(day.begin(), day.end()),
                                                     *std::max_element(day.begin(), day.end())};

    // This searches all points, not just the 30-day window, for the latest one at least a week
    // old: of points 9, 8 and 6 days back it takes the one at 8. On equal times the later entry
    // wins.
    const PricePoint* weekAgo = nullptr;
    for (const auto& point : points)
        if (point.t <= created - frameWeek && (!weekAgo || point.t >= weekAgo->t)) weekAgo = &point;
    // The opening time comes from the market's facts, else from the first point. The move is given
    // only for a market open for more than ten days, so one that is eight days old gets none. A
    // price of 0.48 then and 0.55 at the analysis gives a change of 0.07.
    std::optional<TimePoint> opened = report.facts ? report.facts->openedAt : std::nullopt;
    if (!opened && !points.empty()) opened = points.front().t;
    if (weekAgo && opened && created - *opened > frameTenDays)
        result.weekMove = ReportHistory::WeekMove{marketP - weekAgo->p, weekAgo->p, weekAgo->t};

    // Only a last point newer than the analysis counts, and only when it is at least 0.02 away:
    // from 0.50, a price of 0.53 is reported and 0.51 is not.
    if (!points.empty() && points.back().t > created &&
        Tolerance::atLeast(std::abs(points.back().p - marketP), 0.02))
        result.priceNow = points.back().p;
    return result;
}

ReportSections ReportFrameRules::sections(const AnalysisReport& report, std::size_t historyCount,
                                          const Clock& clock) {
    ReportSections shown;
    shown.callReasons = BetCall::of(report, clock).has_value();
    shown.banner = report.freshNews.has_value() && !Verdict::of(report, clock).isLive;
    // The count includes the appended analysed price, so the chart needs three points from the
    // window.
    shown.chart = historyCount >= 4;
    shown.findings = report.judgement.has_value() && !Verdict::newsClaims(report).empty();
    shown.decisions = report.decisions.has_value();
    shown.noAINote = !report.judgement && !report.decisions;
    shown.screenshotCaution = report.market.venue == Venue::other;
    return shown;
}

BannerInputs ReportFrameRules::banner(const AnalysisReport& report, const Clock& clock) {
    BannerInputs inputs;
    const auto kind = Verdict::of(report, clock).kind;
    inputs.actionable = kind == Verdict::Kind::buy || kind == Verdict::Kind::newsLeans;
    const auto& outcomes = report.market.outcomes;
    inputs.outcome = outcomes.empty() ? "Yes" : outcomes.front().name;
    // Reading outcomes[1] relies on isBinary holding only when a second outcome exists.
    if (report.market.isBinary()) inputs.other = outcomes[1].name;
    return inputs;
}

std::string ReportFrameRules::screenshotCaution(const Market& market) {
    return "Prices were read from your screenshot (" + market.category.value_or("other venue") +
           "). There's no live order book or big-money data for this venue, so check the price before you trade.";
}

std::optional<std::string> ReportFrameRules::chartToken(const AnalysisReport& report, std::int64_t lead) {
    if (report.market.venue != Venue::polymarket) return std::nullopt;
    const Outcome* outcome = leadOutcome(report, lead);
    if (!outcome) return std::nullopt;
    return outcome->tokenID;
}

bool ReportFrameRules::demoResearch(const QString& value) { return value == QStringLiteral("1"); }

QString ReportFrameRules::siteAlertTitle(const std::string& website) {
    const QUrl address(QString::fromStdString(website));
    // Text without a scheme, such as a bare host name, parses as a path and leaves the host empty;
    // the title then uses the text as given.
    const QString host = address.host().isEmpty() ? QString::fromStdString(website) : address.host();
    return host + QStringLiteral(" isn't loading");
}

// ---- The frame

ReportFrame::ReportFrame(QObject* parent) : QObject(parent) {}

// A running read isn't waited for, only told to stop. Its watcher is a child of this frame and
// goes with it, so the finished handler can't run on a destroyed frame.
ReportFrame::~ReportFrame() { fetchCancel_.cancel(); }

QObject* ReportFrame::state() const { return state_.data(); }

void ReportFrame::setState(QObject* state) {
    // An object of another type casts to null and so clears the state, just as passing null does.
    auto* appState = qobject_cast<AppState*>(state);
    if (appState == state_.data()) return;
    state_ = appState;
    Q_EMIT stateChanged();
    // The state brings its own clock, which can change the verdict, so the rules run again. The
    // fetch follows because a report set before the state had no client to read with.
    derive();
    fetch();
}

QVariant ReportFrame::report() const { return report_ ? QVariant::fromValue(*report_) : QVariant(); }

void ReportFrame::setReport(const QVariant& report) {
    // A value of any other type is ignored and the current report stays.
    if (report.metaType() != QMetaType::fromType<AnalysisReport>()) return;
    setReport(report.value<AnalysisReport>());
}

void ReportFrame::setReport(const AnalysisReport& report) {
    if (report_ && *report_ == report) return;
    // Compared before report_ is overwritten. A changed report with the same id keeps its chart,
    // since fetch won't read again for that id; a new id clears the chart, so derive hides its
    // section until new points arrive.
    const bool another = !report_ || report_->id != report.id;
    report_ = report;
    if (another) {
        chart_ = {};
        Q_EMIT historyChanged();
    }
    derive();
    Q_EMIT reportChanged();
    fetch();
}

void ReportFrame::setShowsQuestion(bool shows) {
    if (changeValue(showsQuestion_, shows)) Q_EMIT showsQuestionChanged();
}

const Clock& ReportFrame::clock() const { return state_ ? state_->clock() : SystemClock::shared(); }

void ReportFrame::derive() {
    if (!report_) return;
    // The lead is settled first because fetch picks its token by it.
    lead_ = ReportLead::index(*report_, clock());
    banner_ = ReportFrameRules::banner(*report_, clock());
    const auto shown = ReportFrameRules::sections(*report_, chart_.history.size(), clock());
    if (shown != sections_) {
        sections_ = shown;
        Q_EMIT sectionsChanged();
    }
}

void ReportFrame::fetch() {
    // Without a state nothing is marked as fetched, so setState can still start the read later.
    if (!report_ || !state_ || fetchedFor_ == report_->id) return;
    // Marked before the outcome is known: a report without a token, or one whose read fails, isn't
    // tried again under the same id.
    fetchedFor_ = report_->id;
    fetchCancel_.cancel();
    // The running read holds a copy of the cancelled token, so the next read needs a fresh one to
    // start uncancelled.
    fetchCancel_ = CancelToken();
    // Raised even when no new read follows, so an earlier read can't deliver its points to a
    // report without a chart token.
    const std::uint64_t generation = ++generation_;
    const auto token = ReportFrameRules::chartToken(*report_, lead_);
    if (!token) return;
    ++fetches_;
    const std::optional<TimePoint> opened = report_->facts ? report_->facts->openedAt : std::nullopt;
    // The client is a small value: the read keeps its own copy, so it may outlive this frame.
    auto read = QtConcurrent::run(&workers(), [client = state_->polymarket(), token = *token, opened,
                                               now = clock().now(),
                                               cancel = fetchCancel_]() -> std::optional<std::vector<PricePoint>> {
        try {
            return PolymarketHistory::chartHistory(client, token, opened, now, cancel);
        } catch (const std::exception&) {
            // No chart is the whole answer to a failed read: the report stands without it.
            return std::nullopt;
        }
    });
    auto* watcher = new QFutureWatcher<std::optional<std::vector<PricePoint>>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
        // Deletion waits for the event loop, so the result can still be read below, and asking for
        // it first covers the early return too.
        watcher->deleteLater();
        // A read that has been overtaken ends here without emitting fetchEnded.
        if (generation != generation_ || !report_) return;
        // A failed read leaves the chart as it was; an empty but successful one still goes through
        // window and yields the analysed price alone.
        if (const auto points = watcher->result()) {
            // The report and lead are taken as they stand now, since the report may have been
            // updated under the same id during the read.
            chart_ = ReportFrameRules::window(*points, *report_, ReportLead::marketP(*report_, lead_));
            Q_EMIT historyChanged();
            // The longer history can now turn the chart section on.
            derive();
        }
        Q_EMIT fetchEnded();
    });
    // The future is set only after the handler is connected, so a read that has already finished
    // still reaches it.
    watcher->setFuture(read);
}

QString ReportFrame::reportId() const { return report_ ? QString::fromStdString(report_->id) : QString(); }

QDateTime ReportFrame::now() const { return frameDate(clock().now()); }

QVariant ReportFrame::market() const { return report_ ? QVariant::fromValue(report_->market) : QVariant(); }

QString ReportFrame::leadName() const {
    return report_ ? QString::fromStdString(ReportLead::name(*report_, lead_)) : QString();
}

double ReportFrame::marketP() const { return report_ ? ReportLead::marketP(*report_, lead_) : 0; }

double ReportFrame::fairP() const { return report_ ? ReportLead::fairP(*report_, lead_) : 0; }

QString ReportFrame::screenshotCaution() const {
    return report_ ? QString::fromStdString(ReportFrameRules::screenshotCaution(report_->market)) : QString();
}

QVariant ReportFrame::freshNews() const {
    return report_ && report_->freshNews ? QVariant::fromValue(*report_->freshNews) : QVariant();
}

QVariant ReportFrame::bannerOther() const {
    return banner_.other ? QVariant(QString::fromStdString(*banner_.other)) : QVariant();
}

QVariantList ReportFrame::history() const {
    QVariantList values;
    for (double value : chart_.history) values.push_back(value);
    return values;
}

QDateTime ReportFrame::historyStart() const {
    return chart_.historyStart ? frameDate(*chart_.historyStart) : QDateTime();
}

QDateTime ReportFrame::weekAt() const { return chart_.weekMove ? frameDate(chart_.weekMove->at) : QDateTime(); }

void ReportFrame::setShowWorking(bool show) {
    // The view toggles share one signal, sent only when changeValue says the value changed.
    if (changeValue(showWorking_, show)) Q_EMIT viewStateChanged();
}

void ReportFrame::setShowSources(bool show) {
    if (changeValue(showSources_, show)) Q_EMIT viewStateChanged();
}

void ReportFrame::setShowAllQuotes(bool show) {
    if (changeValue(showAllQuotes_, show)) Q_EMIT viewStateChanged();
}

void ReportFrame::setResearching(bool researching) {
    if (changeValue(researching_, researching)) Q_EMIT viewStateChanged();
}

void ReportFrame::setOfferUSSearch(bool offer) {
    if (changeValue(offerUSSearch_, offer)) Q_EMIT viewStateChanged();
}

QString ReportFrame::siteAlertTitle() const {
    // Without a state the title falls back to the default endpoints' website.
    return ReportFrameRules::siteAlertTitle(state_ ? state_->endpoints().polymarketWeb : Endpoints().polymarketWeb);
}

bool ReportFrame::searchOnPolymarketUS() {
    // The offer is withdrawn before the checks, so the alert closes even when no page can be
    // opened.
    setOfferUSSearch(false);
    if (!state_ || !report_) return false;
    const std::string page = PolymarketUS::searchURL(report_->market.question, state_->endpoints());
    return state_->openPage(QUrl(QString::fromStdString(page)));
}

// The timer is bound to this frame, so a count still running when the frame is destroyed never
// fires.
void ReportFrame::flash(const QString& message) {
    toast_ = message;
    Q_EMIT viewStateChanged();
    // Every call counts its own 2.5 s; the toast clears when any count ends, even over a newer one.
    QTimer::singleShot(2500, this, [this] {
        toast_.clear();
        Q_EMIT viewStateChanged();
    });
}

}  // namespace ondrika
