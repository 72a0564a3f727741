/*
 * Turns one analysed report into the maps and lists that the QML sections bind to. The report
 * comes from setReport(), from the state's list by index, or from a frame object whose properties
 * are read by name. reportReplaced() gets the parts that depend on the report alone from a shared
 * store, then rebuild() makes the sections afresh and signals those that differ. The chart history
 * arrives separately, from the frame or from fetchHistory(). With a frame set, the frame owns the
 * history and the toggles, and this object follows it.
 */
#include "app/presenters/report/report_presenter.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include <QtCore/QDateTime>
#include <QtCore/QMetaObject>
#include <QtCore/QUrl>

#include <fmt/printf.h>

#include "app/state/app_state.h"
#include "app/state/changed_value.h"
#include "app/state/off_thread.h"
#include "app/presenters/report/report_evidence.h"
#include "app/presenters/report/report_rules.h"
#include "app/presenters/report/report_verdict.h"
#include "core/scoring/track_record.h"
#include "core/util/date_text.h"
#include "core/venues/polymarket_history.h"

namespace ondrika {

// The parts of a report that depend on the report alone, worked out once.
struct ReportPresenter::Derived {
    // A full copy: the sections read from it after the caller's report is gone, and derive()
    // compares against it to find an entry again.
    AnalysisReport report;
    std::optional<BetCall> call;
    Verdict verdict;
    // Depends on `call`, and `noEdge`, `costP` and the groups depend on it in turn.
    AnswerView::Lead lead;
    ReportTint tint = ReportTint::lavender;
    std::string brief;
    // The brief for the verdict card, left empty when there are news claims because the evidence
    // section shows the brief then.
    std::string cardBrief;
    std::size_t newsClaims = 0;
    std::vector<AnswerView::ClaimGroup> groups;
    AnswerView::RulesCard rules;
    std::optional<AnswerView::DecisionsPanel> decisions;
    std::string noAINote;
    std::string sourcesLine;
    std::vector<AnswerView::StepRow> steps;
    std::vector<AnswerView::SourceRow> sources;
    std::string noEdge;
    // Also the comparison price inside `limitLine`, so it has to be worked out first.
    double costP = 0;
    std::optional<std::string> limitLine;
};

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }
QString q(ReportTint tint) { return QString::fromLatin1(tintName(tint)); }

// Counts the reports really worked out, across all presenters; finding one in the store does not
// raise it.
std::atomic<int> derivationCount{0};

// The reports worked out lately, newest last; a report is found again by its id and content.
constexpr std::size_t kKeptReports = 32;
// Guards the list returned by keptReports(); take it before touching that list.
std::mutex keptMutex;
// Built on first use. The entries are shared, so dropping one from the list leaves it alive for a
// presenter that still shows it.
std::vector<std::shared_ptr<const ReportPresenter::Derived>>& keptReports() {
    static std::vector<std::shared_ptr<const ReportPresenter::Derived>> kept;
    return kept;
}

// Looks for the report in the store and works it out when it is not there. `clock` is used in the
// second case alone, so a kept report keeps the call and verdict of its first derivation. The lock
// is not held during the work: two threads can derive the same report at once, and then both
// results are stored.
std::shared_ptr<const ReportPresenter::Derived> derive(const AnalysisReport& report, const Clock& clock) {
    {
        const std::lock_guard lock(keptMutex);
        for (const auto& kept : keptReports()) {
            // The id is a cheap first test; the full comparison follows because a report can
            // change its content under the same id.
            if (kept->report.id == report.id && kept->report == report) return kept;
        }
    }
    ++derivationCount;
    auto d = std::make_shared<ReportPresenter::Derived>();
    d->report = report;
    // The call comes first: the lead and the tint are chosen with it.
    d->call = BetCall::of(report, clock);
    d->verdict = Verdict::of(report, clock);
    d->lead = AnswerView::lead(report, d->call);
    // Without a call there is no confidence, and the tint follows the verdict's kind.
    d->tint = AnswerView::verdictTint(d->verdict.kind,
                                      d->call ? std::optional(d->call->confidence) : std::nullopt);
    d->brief = AnswerView::brief(report);
    d->newsClaims = Verdict::newsClaims(report).size();
    d->cardBrief = d->newsClaims == 0 ? d->brief : std::string();
    d->groups = AnswerView::claimGroups(report, d->lead.name);
    d->rules = AnswerView::rulesCard(report);
    if (report.decisions) d->decisions = AnswerView::decisionsPanel(report, *report.decisions);
    d->noAINote = AnswerView::noAINote(report);
    d->sourcesLine = AnswerView::sourcesLine(report);
    // The steps price the first outcome: named when the report is about another.
    const auto& outcomes = report.market.outcomes;
    d->steps = AnswerView::stepRows(report.fair, d->lead.index > 0 && !outcomes.empty()
                                                     ? std::optional<std::string>(outcomes.front().name)
                                                     : std::nullopt);
    d->sources = AnswerView::sourceRows(report.sources);
    d->noEdge = AnswerView::noEdgeNote(d->verdict.kind, report.market, d->lead);
    d->costP = AnswerView::costP(report, d->lead);
    d->limitLine = AnswerView::limitIdeaLine(report.market, d->lead, d->costP);
    const std::lock_guard lock(keptMutex);
    auto& kept = keptReports();
    // Drops the entry stored first. Finding a report does not move it to the end, so this is order
    // of arrival, not of last use: the 33rd report pushes out the first.
    if (kept.size() >= kKeptReports) kept.erase(kept.begin());
    kept.push_back(d);
    return d;
}

QVariantMap tileMap(const AnswerView::StatTileText& tile) {
    return {{"label", q(tile.label)},   {"value", q(tile.value)}, {"unit", q(tile.unit)},
            {"note", q(tile.note)},     {"badge", q(tile.badge)}, {"badgeTint", q(tile.badgeTint)}};
}

// Without a matching source the chip's keys are still there, with 0 and empty strings, so QML
// reads the same keys and types for each claim.
QVariantMap claimMap(const AIJudgement::Claim& claim, const std::vector<Source>& sources) {
    QVariantMap row{{"text", q(claim.text)}, {"quote", q("“" + claim.quote + "”")}};
    const auto chip = AnswerView::sourceChip(sources, claim.sourceID);
    row["hasChip"] = chip.has_value();
    row["chipNumber"] = chip ? static_cast<int>(chip->number) : 0;
    row["chipTitle"] = chip ? q(chip->title) : QString();
    row["chipUrl"] = chip && chip->url ? q(*chip->url) : QString();
    return row;
}

// A muted meter draws its options in the stroke colour at full opacity. Otherwise the winner
// stands out: with three options and winner 1, the opacities are 0.3, 0.9 and 0.3.
QVariantMap meterMap(const AnswerView::Meter& meter) {
    QVariantList options;
    for (std::size_t i = 0; i < meter.options.size(); ++i) {
        const auto& option = meter.options[i];
        options.append(QVariantMap{{"label", q(option.label)},
                                   {"probability", option.probability},
                                   {"tint", meter.muted ? QStringLiteral("stroke") : q(option.tint)},
                                   {"opacity", meter.muted ? 1.0 : (i == meter.winner ? 0.9 : 0.3)}});
    }
    return {{"title", q(meter.title)}, {"options", options}, {"muted", meter.muted.has_value()},
            {"verdict", q(meter.verdict)}};
}

// These words are what ReportPresenter::press() compares with, so change both together.
const char* actionKind(AnswerView::ReportAction action) {
    switch (action) {
    case AnswerView::ReportAction::openBuy: return "buy";
    case AnswerView::ReportAction::paperTrade: return "paper";
    case AnswerView::ReportAction::research: return "research";
    case AnswerView::ReportAction::openOnVenue: return "venue";
    }
    // Reached for a value outside the enum; the switch has no default, which lets the compiler
    // warn about a newly added action.
    return "research";
}

}  // namespace

ReportPresenter::ReportPresenter(QObject* parent) : QObject(parent) {}

// Drops the connections to the old frame, follows the new one and reads it at once. After a null
// frame readFrame() returns early, so the last report stays on screen.
void ReportPresenter::setFrame(QObject* frame) {
    if (frame_ == frame) return;
    if (frame_) disconnect(frame_, nullptr, this, nullptr);
    frame_ = frame;
    if (frame_) {
        // The frame's change signals, by name: whichever of them it has.
        const auto follow = [this](const char* signal, const char* slot) {
            // SIGNAL() puts a marker character before the signature, which indexOfSignal() does
            // not expect, hence the + 1. Asking first avoids connect()'s warning for a signal the
            // frame does not declare.
            if (frame_->metaObject()->indexOfSignal(QMetaObject::normalizedSignature(signal + 1)) >= 0) {
                connect(frame_, signal, this, slot);
            }
        };
        follow(SIGNAL(stateChanged()), SLOT(readFrame()));
        follow(SIGNAL(reportChanged()), SLOT(readFrame()));
        follow(SIGNAL(showsQuestionChanged()), SLOT(readFrame()));
        // History and toggles have slots of their own, so a change there does not read the report
        // again.
        follow(SIGNAL(historyChanged()), SLOT(readFrameHistory()));
        follow(SIGNAL(viewStateChanged()), SLOT(readFrameToggles()));
    }
    Q_EMIT frameChanged();
    readFrame();
}

// Takes over the frame's properties in one pass. While reading_ is set, the setters still store
// values and send their own signals, but rebuild() returns at once. Don't add an early return
// before the flag is cleared: the sections would stop updating.
void ReportPresenter::readFrame() {
    if (!frame_) return;
    // Everything the frame hands over is taken in first, and the sections are worked out once.
    reading_ = true;
    const bool shows = frame_->property("showsQuestion").toBool();
    if (shows != showsQuestion_) {
        showsQuestion_ = shows;
        Q_EMIT showsQuestionChanged();
    }
    // The state goes before the report, because deriving the report takes the state's clock. The
    // cast gives null for an object that is not an AppState.
    setState(qobject_cast<AppState*>(frame_->property("state").value<QObject*>()));
    setReport(frame_->property("report"));
    readFrameToggles();
    // After setReport(), since the history is ignored while there is no derived report.
    readFrameHistory();
    // Cleared before the call below, which would otherwise do nothing.
    reading_ = false;
    rebuild();
}

// Rebuilds ChartData from the frame's separate properties. The frame's flags such as hasDayRange
// are needed because a missing property reads as 0, which is also a possible price.
void ReportPresenter::readFrameHistory() {
    if (!frame_ || !derived_) return;
    const auto time = [](const QVariant& value) -> std::optional<TimePoint> {
        const QDateTime at = value.toDateTime();
        if (!at.isValid()) return std::nullopt;
        return TimePoint(std::chrono::milliseconds(at.toMSecsSinceEpoch()));
    };
    AnswerView::ChartData data;
    for (const auto& value : frame_->property("history").toList()) data.history.push_back(value.toDouble());
    data.historyStart = time(frame_->property("historyStart"));
    if (frame_->property("hasDayRange").toBool()) {
        data.dayRange = AnswerView::Range{frame_->property("dayLow").toDouble(), frame_->property("dayHigh").toDouble()};
    }
    if (frame_->property("hasWeekMove").toBool()) {
        // A week move needs a valid date as well as its flag; without one it is left out.
        if (const auto at = time(frame_->property("weekAt"))) {
            data.weekMove = AnswerView::WeekMove{frame_->property("weekChange").toDouble(),
                                                 frame_->property("weekFrom").toDouble(), *at};
        }
    }
    if (frame_->property("hasPriceNow").toBool()) data.priceNow = frame_->property("priceNow").toDouble();
    // The same history read again ends here and causes no rebuild.
    if (!changeValue(chartData_, std::move(data))) return;
    rebuild();
}

// Compares the three flags together, so a change of several sends one signal and one rebuild where
// the setters would send one for each.
void ReportPresenter::readFrameToggles() {
    if (!frame_) return;
    const bool working = frame_->property("showWorking").toBool();
    const bool sources = frame_->property("showSources").toBool();
    const bool quotes = frame_->property("showAllQuotes").toBool();
    if (working == showWorking_ && sources == showSources_ && quotes == showAllQuotes_) return;
    showWorking_ = working;
    showSources_ = sources;
    showAllQuotes_ = quotes;
    Q_EMIT togglesChanged();
    rebuild();
}

// With a frame, the new value is written to the frame alone, and showWorking_ follows when the
// frame's viewStateChanged leads to readFrameToggles(). Setting the member here too would make
// that reading find no difference and skip the rebuild.
void ReportPresenter::toggleWorking() {
    if (frame_) {
        frame_->setProperty("showWorking", !showWorking_);
    } else {
        setShowWorking(!showWorking_);
    }
}

// Takes the same route as toggleWorking(): through the frame when there is one, else through the
// setter.
void ReportPresenter::toggleSources() {
    if (frame_) {
        frame_->setProperty("showSources", !showSources_);
    } else {
        setShowSources(!showSources_);
    }
}

void ReportPresenter::toggleQuotes() {
    if (frame_) {
        frame_->setProperty("showAllQuotes", !showAllQuotes_);
    } else {
        setShowAllQuotes(!showAllQuotes_);
    }
}

ReportPresenter::~ReportPresenter() = default;

int ReportPresenter::derivations() { return derivationCount.load(); }

AppState* ReportPresenter::state() const { return state_; }

// A change of state can change the clock and, for a report picked by index, the report itself, so
// it ends in reportReplaced() rather than a plain rebuild().
void ReportPresenter::setState(AppState* state) {
    if (!state_.moveTo(state)) return;
    // What the sections read of the state besides the report: the record line, the research
    // count, the bankroll; the report itself when it is picked from the state's list.
    state_.follow({&AppState::predictionLogChanged, &AppState::researchChanged, &AppState::settingsChanged}, this,
                  &ReportPresenter::rebuild);
    // A report handed in by setReport() does not depend on the list, so changes there matter for
    // an index alone.
    state_.follow(&AppState::reportsChanged, this, [this] {
        if (reportIndex_ >= 0) reportReplaced();
    });
    Q_EMIT stateChanged();
    reportReplaced();
}

// Hands QML a copy, or an invalid value when there is no report to show.
QVariant ReportPresenter::report() const {
    const AnalysisReport* shown = shownReport();
    return shown ? QVariant::fromValue(*shown) : QVariant();
}

// A value that is not an AnalysisReport clears the report.
void ReportPresenter::setReport(const QVariant& report) {
    std::optional<AnalysisReport> given;
    if (report.canConvert<AnalysisReport>()) given = report.value<AnalysisReport>();
    // The same report handed again (a frame re-reading its inputs) changes nothing on screen.
    if (given == own_ && reportIndex_ == -1) return;
    own_ = std::move(given);
    reportIndex_ = -1;
    reportReplaced();
}

// Clears own_, which shownReport() would otherwise prefer. An index below zero or past the end
// shows nothing, and a list that later grows to reach it shows the report then.
void ReportPresenter::setReportIndex(int index) {
    own_.reset();
    reportIndex_ = index;
    reportReplaced();
}

// The pointer leads into own_ or into the state's list and holds until either changes, so use it
// at once. Both callers copy the report or pass it on to be copied.
const AnalysisReport* ReportPresenter::shownReport() const {
    if (own_) return &*own_;
    if (state_ && reportIndex_ >= 0 && static_cast<std::size_t>(reportIndex_) < state_->reports().size()) {
        return &state_->reports()[static_cast<std::size_t>(reportIndex_)];
    }
    return nullptr;
}

void ReportPresenter::setShowsQuestion(bool shows) {
    if (!changeValue(showsQuestion_, shows)) return;
    Q_EMIT showsQuestionChanged();
    rebuild();
}

// Read from the derived report, so it names what the sections show.
QString ReportPresenter::reportId() const { return derived_ ? q(derived_->report.id) : QString(); }

QVariant ReportPresenter::market() const {
    return derived_ ? QVariant::fromValue(derived_->report.market) : QVariant();
}

// Brings derived_ in line with the report to show. A new id without a frame also drops the old
// chart and folds the sections, while the same id with new content keeps both. reportChanged is
// sent on each call, even when the content is the same.
void ReportPresenter::reportReplaced() {
    const AnalysisReport* shown = shownReport();
    // Copied as a string, since derived_ may be replaced before the comparison below.
    const std::string before = derived_ ? derived_->report.id : std::string();
    if (!shown) {
        derived_.reset();
    } else if (!derived_ || !(derived_->report == *shown)) {
        derived_ = derive(*shown, state_ ? state_->clock() : static_cast<const Clock&>(SystemClock::shared()));
    }
    const std::string after = derived_ ? derived_->report.id : std::string();
    if (before != after && !frame_) {
        chartData_.reset();
        if (showAllQuotes_ || showWorking_ || showSources_) {
            showAllQuotes_ = false;
            showWorking_ = false;
            showSources_ = false;
            Q_EMIT togglesChanged();
        }
    }
    Q_EMIT reportChanged();
    rebuild();
    // With a frame, the frame reads the history and hands it on.
    if (!chartData_ && !frame_) fetchHistory();
}

// The evidence section depends on this flag: it decides how many claims of a group are listed.
void ReportPresenter::setShowAllQuotes(bool show) {
    if (!changeValue(showAllQuotes_, show)) return;
    Q_EMIT togglesChanged();
    rebuild();
}

void ReportPresenter::setShowWorking(bool show) {
    if (!changeValue(showWorking_, show)) return;
    Q_EMIT togglesChanged();
    rebuild();
}

void ReportPresenter::setShowSources(bool show) {
    if (!changeValue(showSources_, show)) return;
    Q_EMIT togglesChanged();
    rebuild();
}

// Works out the chart for the shown report; `points` must run oldest first, as chartData()
// expects. Ignored without a report, whose date and lead price it needs.
void ReportPresenter::setPriceHistory(const std::vector<PricePoint>& points) {
    if (!derived_) return;
    const AnalysisReport& report = derived_->report;
    chartData_ = AnswerView::chartData(points, report.createdAt,
                                       report.facts ? report.facts->openedAt : std::nullopt, derived_->lead.marketP);
    rebuild();
}

// Reads the lead outcome's prices on a worker and returns without waiting. Needs a state and a
// Polymarket outcome with a token; for other markets the chart stays hidden. The result comes back
// through setPriceHistory().
void ReportPresenter::fetchHistory() {
    if (!derived_ || !state_) return;
    const AnalysisReport& report = derived_->report;
    const auto& outcomes = report.market.outcomes;
    const std::int64_t index = derived_->lead.index;
    // The index is signed, so it is checked against zero before the casts, which would turn -1
    // into a huge number.
    if (report.market.venue != Venue::polymarket || index < 0 || static_cast<std::size_t>(index) >= outcomes.size() ||
        !outcomes[static_cast<std::size_t>(index)].tokenID) {
        return;
    }
    // Numbers the request, so that an answer overtaken by a later request can be recognised and
    // dropped.
    const std::uint64_t fetch = ++fetches_;
    setHistoryLoading(true);
    // The parameters live in the coroutine's frame; nothing is captured. The worker reads through
    // its own copy of the client.
    [](QPointer<ReportPresenter> self, QPointer<AppState> state, std::string token, std::optional<TimePoint> openedAt,
       std::string id, std::uint64_t fetch) -> QCoro::Task<> {
        // Read before the first wait, while the state checked by fetchHistory() is still there;
        // the code after the wait does not use it again.
        const TimePoint now = state->clock().now();
        auto read = offThread([client = state->polymarket(), token, openedAt, now] {
            return PolymarketHistory::chartHistory(client, token, openedAt, now);
        });
        // Declared outside the try, so a failed read leaves it empty and the code below still ends
        // the loading mark.
        std::optional<std::vector<PricePoint>> points;
        try {
            points = co_await read;
        } catch (const std::exception&) {
            // No chart: the rest of the report stands.
        }
        // The presenter may be gone after the wait. An older request leaves the loading mark
        // alone, because it belongs to the newer one.
        if (!self || self->fetches_ != fetch) co_return;
        self->setHistoryLoading(false);
        // The number is not enough: moving to a report with no history to fetch does not raise it,
        // so the id is compared too and a chart cannot land on another report.
        if (points && self->reportId() == QString::fromStdString(id)) self->setPriceHistory(*points);
    }(QPointer<ReportPresenter>(this), state_, *outcomes[static_cast<std::size_t>(index)].tokenID,
      report.facts ? report.facts->openedAt : std::nullopt, report.id, fetch);
}

// Makes the full set of sections from the present values. Without a report the defaults are used,
// which empties the sections on screen.
void ReportPresenter::rebuild() {
    if (reading_) return;
    // A section's value is replaced, and its signal sent, only where it differs: an unchanged
    // section keeps its items on screen as they are.
    Sections next = derived_ ? sections() : Sections{};
    put(shown_.verdict, std::move(next.verdict), &ReportPresenter::verdictChanged);
    put(shown_.reasons, std::move(next.reasons), &ReportPresenter::reasonsChanged);
    put(shown_.facts, std::move(next.facts), &ReportPresenter::factsChanged);
    put(shown_.tiles, std::move(next.tiles), &ReportPresenter::tilesChanged);
    put(shown_.actions, std::move(next.actions), &ReportPresenter::actionsChanged);
    put(shown_.chart, std::move(next.chart), &ReportPresenter::chartChanged);
    put(shown_.cost, std::move(next.cost), &ReportPresenter::costChanged);
    put(shown_.evidence, std::move(next.evidence), &ReportPresenter::evidenceChanged);
    put(shown_.rules, std::move(next.rules), &ReportPresenter::rulesChanged);
    put(shown_.decisions, std::move(next.decisions), &ReportPresenter::decisionsChanged);
    put(shown_.working, std::move(next.working), &ReportPresenter::workingChanged);
    put(shown_.footer, std::move(next.footer), &ReportPresenter::footerChanged);
}

// The signal follows the replacement, so a binding that reads the property in answer to it gets
// the new value.
template <typename T>
void ReportPresenter::put(T& shown, T value, void (ReportPresenter::*changed)()) {
    if (!changeValue(shown, std::move(value))) return;
    Q_EMIT(this->*changed)();
}

// Builds the sections from derived_, which must be set, and from the state where there is one.
// Without a state it uses the en_US locale, the system clock, an empty prediction log and no
// research count. The keys are what QML reads by name, so renaming one means changing the QML too.
ReportPresenter::Sections ReportPresenter::sections() const {
    Sections shown;
    const Derived& d = *derived_;
    const AnalysisReport& report = d.report;
    const std::string locale = state_ ? state_->locale().name().toStdString() : std::string("en_US");
    // Taken at the time of the build, so "2 hours ago" on the market tile moves on with the next
    // rebuild, not by itself.
    const TimePoint now = state_ ? state_->clock().now() : SystemClock::shared().now();
    const auto& call = d.call;

    // 1: the verdict card.
    shown.verdict = {{"topLine", showsQuestion_ ? q(report.market.question) : QStringLiteral("Ondrika's pick")},
                     {"hasCall", call.has_value()},
                     {"callTitle", call ? q(call->title()) : QString()},
                     {"confidence", call ? static_cast<int>(call->confidence) : -1},
                     {"payoff", call ? q(AnswerView::payoffLine(call->entry)) : QString()},
                     {"callLine", q(d.verdict.title + " " + d.verdict.reason)},
                     {"title", q(d.verdict.title)},
                     {"reason", q(d.verdict.reason)},
                     {"brief", q(d.cardBrief)},
                     {"aiFailure", q(AnswerView::aiFailureLine(report).value_or(""))},
                     {"tint", q(d.tint)}};

    // 2: why the call, and what could go wrong.
    if (call) {
        // The record line is computed from the prediction log at each build, which is why
        // setState() follows predictionLogChanged.
        shown.reasons = {{"shown", true},
                         {"whyTitle", q("Why " + call->sideName + " should win")},
                         {"why", [&] { QStringList l; for (const auto& s : call->why) l << q(s); return l; }()},
                         {"risks", [&] { QStringList l; for (const auto& s : call->risks) l << q(s); return l; }()},
                         {"recordLine", q(AnswerView::callRecordLine(
                                            TrackRecord::compute(state_ ? state_->predictionLog()
                                                                        : std::vector<LoggedPrediction>{})))}};
    } else {
        // A hidden section carries `shown` alone, so QML has to test it before reading the other
        // keys.
        shown.reasons = {{"shown", false}};
    }

    // 3: the fact lines.
    const std::optional<AnswerView::WeekMove> weekMove = chartData_ ? chartData_->weekMove : std::nullopt;
    for (const auto& line : AnswerView::factLines(report, weekMove, d.lead.name, locale)) {
        shown.facts.append(QVariantMap{{"icon", q(line.icon)}, {"text", q(line.text)}});
    }

    // 5: the tiles.
    shown.tiles.append(tileMap(AnswerView::marketTile(d.lead, DateText::relative(report.createdAt, now))));
    shown.tiles.append(tileMap(AnswerView::estimateTile(d.lead)));
    shown.tiles.append(tileMap(AnswerView::pickTile(call, report.pick, d.noEdge, d.tint)));

    // 6: the stake and the buttons.
    std::optional<std::size_t> researchCount;
    if (state_) {
        // A market without an entry leaves the count empty, which the button shows differently
        // from an entry with no pages.
        const auto found = state_->research().find(report.market.id());
        if (found != state_->research().end()) researchCount = found->second.size();
    }
    // Decides whether the buttons that lead to a venue's page are offered at all.
    const bool hasPage = report.market.webURL(state_ ? state_->endpoints() : Endpoints()).has_value();
    QVariantList buttons;
    for (const auto& button : AnswerView::actionButtons(report, call, hasPage, researchCount)) {
        buttons.append(QVariantMap{{"kind", QString::fromLatin1(actionKind(button.action))},
                                   {"title", q(button.title)},
                                   {"icon", q(button.icon)},
                                   {"prominent", button.prominent}});
    }
    const auto stake = AnswerView::stakeLine(report, state_ ? state_->settings().bankroll : 0, locale);
    shown.actions = {{"stakeLine", stake ? q(*stake) : QString()}, {"buttons", buttons}};

    // 7: the chart and the cost of a share.
    const std::vector<double> history = chartData_ ? chartData_->history : std::vector<double>{};
    // For a history built by chartData(), the last value is the analysed price, so four values
    // mean three real points.
    const bool chartShown = history.size() >= 4;
    if (chartShown) {
        const auto span = AnswerView::chartSpan(report.createdAt, chartData_->historyStart,
                                                report.facts ? report.facts->openedAt : std::nullopt);
        QVariantList values;
        for (const double value : history) values.append(value);
        // chartData_ can be read freely in this branch: a history of four values exists only when
        // it is set.
        const auto range = AnswerView::dayRangeShown(report, d.lead, chartData_->dayRange);
        const auto rangeLine = AnswerView::dayRangeLine(
            AnswerView::dayLabel(report.createdAt, report.facts ? report.facts->openedAt : std::nullopt), range);
        shown.chart = {{"shown", true},
                       {"title", q(d.lead.name + ", " + span.title)},
                       {"history", values},
                       {"change", history.back() - history.front()},
                       {"axisLeft", q(fmt::sprintf("%.0f%%", history.front() * 100) + " " + span.start)},
                       {"axisRight", q(fmt::sprintf("%.0f%%", history.back() * 100) + " when analysed")},
                       {"dayRangeLine", rangeLine ? q(*rangeLine) : QString()},
                       {"priceNowLine",
                        chartData_->priceNow ? q(AnswerView::priceNowLine(*chartData_->priceNow)) : QString()}};
    } else {
        shown.chart = {{"shown", false}};
    }
    // The first five values match the arguments of ReportPieces::priceBar(). The panel takes the
    // full width when there is no chart beside it.
    shown.cost = {{"market", d.lead.marketP},
                  {"cost", d.costP},
                  {"fair", d.lead.fairP},
                  {"buy", report.pick.has_value()},
                  {"hasFee", report.market.takerFeeRate && *report.market.takerFeeRate > 0},
                  {"limitLine", d.limitLine ? q(*d.limitLine) : QString()},
                  {"fullWidth", !chartShown}};

    // 8: what the sources say.
    QVariantList groups, tally;
    for (const auto& group : d.groups) {
        QVariantList claims;
        // Folded, a group shows its first claim; unfolded, the rest too. The tally below counts
        // the whole group either way, so a folded group of four still counts 4.
        for (std::size_t i = 0; i < group.claims.size() && (showAllQuotes_ || i == 0); ++i) {
            claims.append(claimMap(group.claims[i], report.sources));
        }
        groups.append(QVariantMap{{"label", q(group.label)}, {"tint", q(group.tint)}, {"claims", claims}});
        tally.append(QVariantMap{{"label", q(group.label)},
                                 {"count", static_cast<int>(group.claims.size())},
                                 {"tint", q(group.tint)}});
    }
    const auto contextNote =
        report.judgement ? AnswerView::contextOnlyNote(report.judgement->contextOnly) : std::nullopt;
    const auto droppedNote = report.judgement ? AnswerView::droppedNote(report.judgement->droppedClaims) : std::nullopt;
    // Needs both a judgement and at least one news claim.
    shown.evidence = {{"shown", report.judgement.has_value() && d.newsClaims > 0},
                      {"count", static_cast<int>(d.newsClaims)},
                      {"showTally", d.groups.size() >= 2},
                      {"tally", tally},
                      {"brief", q(d.brief)},
                      {"groups", groups},
                      {"quotesButton", AnswerView::hiddenCount(d.newsClaims, d.groups.size()) >= 1},
                      {"quotesTitle", q(AnswerView::quotesTitle(d.newsClaims, showAllQuotes_))},
                      {"contextNote", contextNote ? q(*contextNote) : QString()},
                      {"droppedNote", droppedNote ? q(*droppedNote) : QString()}};

    // 9: the rules card.
    QVariantList quotes, aiNotes;
    for (const auto& quote : d.rules.quotes) {
        quotes.append(QVariantMap{{"quote", q("“" + quote.quote + "”")},
                                  {"why", quote.why ? q(*quote.why) : QString()},
                                  {"tint", q(quote.tint)}});
    }
    // Uses the same map as the news claims, so the notes carry a quote and a source chip too.
    for (const auto& note : d.rules.aiNotes) aiNotes.append(claimMap(note, report.sources));
    shown.rules = {{"shown", d.rules.shown},
                   {"tint", q(d.rules.tint)},
                   {"icon", q(d.rules.icon)},
                   {"text", q(d.rules.text)},
                   {"quotes", quotes},
                   {"aiNotes", aiNotes},
                   {"reportingBased", d.rules.reportingBased ? q("“" + *d.rules.reportingBased + "”") : QString()}};

    // 10: the AI's reading, or why there is none.
    if (d.decisions) {
        // A missing meter is an invalid QVariant, which QML sees as undefined, unlike an empty
        // map, which would count as a meter.
        shown.decisions = {{"shown", true},
                           {"intro", q(d.decisions->intro)},
                           {"news", d.decisions->news ? QVariant(meterMap(*d.decisions->news)) : QVariant()},
                           {"coverageText", d.decisions->coverageText ? q(*d.decisions->coverageText) : QString()},
                           {"coverage", d.decisions->coverage ? QVariant(meterMap(*d.decisions->coverage)) : QVariant()},
                           {"noAINote", QString()}};
    } else {
        // A report with a judgement but no decisions gets neither the panel nor the note.
        shown.decisions = {{"shown", false},
                           {"noAINote", report.judgement ? QString() : q(d.noAINote)}};
    }

    // 12: the working.
    QVariantList steps, sources;
    for (const auto& step : d.steps) {
        steps.append(QVariantMap{{"applied", step.applied}, {"label", q(step.label)}, {"note", q(step.note)},
                                 {"lead", q(step.lead)}});
    }
    for (const auto& source : d.sources) {
        sources.append(QVariantMap{{"number", static_cast<int>(source.number)}, {"text", q(source.text)},
                                   {"url", source.url ? q(*source.url) : QString()}});
    }
    // The steps and sources are passed on whether or not they are unfolded; the flags change the
    // titles here, and QML hides the rows.
    shown.working = {{"workingTitle", showWorking_ ? QStringLiteral("Hide the working") : QStringLiteral("Show the working")},
                     {"sourcesTitle", showSources_ ? QStringLiteral("Hide sources") : q(d.sourcesLine)},
                     {"steps", steps},
                     {"sources", sources}};

    // 13: the footer.
    shown.footer = q(AnswerView::footer(report, locale));
    return shown;
}

// Carries out a button by the `kind` word that actionKind() gave it; an unknown word does nothing.
// Needs a report and a state.
void ReportPresenter::press(const QString& kind) {
    if (!derived_ || !state_) return;
    const AnalysisReport& report = derived_->report;
    if (kind == QLatin1String("buy")) {
        state_->openBuy(report.market, std::nullopt, report);
    } else if (kind == QLatin1String("paper")) {
        // paperBuy() reports failure by throwing, so the success message is reached only when it
        // returns, and the error's own text is shown otherwise.
        try {
            state_->paperBuy(report);
            flash(QStringLiteral("Added to your portfolio"));
        } catch (const std::exception& error) {
            flash(QString::fromStdString(error.what()), true);
        }
    } else if (kind == QLatin1String("research")) {
        // The frame is told through its property, and the signal goes out with or without a frame.
        if (frame_) frame_->setProperty("researching", true);
        Q_EMIT researchRequested();
    } else if (kind == QLatin1String("venue")) {
        // The market is passed by value, since the presenter may show another report, or be gone,
        // before the page has opened.
        [](QPointer<ReportPresenter> self, QPointer<AppState> state, Market market) -> QCoro::Task<> {
            auto opening = state->openMarketPage(std::move(market));
            const bool opened = co_await opening;
            // What follows is for a page that did not open: the search offer is switched on, in
            // the frame as well when there is one.
            if (!self || opened) co_return;
            if (self->frame_) self->frame_->setProperty("offerUSSearch", true);
            self->offerUSSearch_ = true;
            Q_EMIT self->offerUSSearchChanged();
        }(QPointer<ReportPresenter>(this), state_, report.market);
    }
}

// Text and tint change together under one signal, so QML does not show a new message in the old
// colour.
void ReportPresenter::setToast(QString text, QString tint) {
    toast_ = std::move(text);
    toastTint_ = std::move(tint);
    Q_EMIT toastChanged();
}

void ReportPresenter::setHistoryLoading(bool loading) {
    if (changeValue(historyLoading_, loading)) Q_EMIT historyLoadingChanged();
}

void ReportPresenter::flash(const QString& message, bool caution) {
    // A failure reads in the caution colour, so it is not taken for a success.
    setToast(message, caution ? QStringLiteral("caution") : QStringLiteral("positive"));
    // Clears the text but keeps the tint, so the message does not change colour while it
    // disappears.
    const auto clear = [this] { setToast({}, toastTint_); };
    if (state_) {
        // The state's timer is preferred, so the clearing follows whatever timer the state was
        // given; `this` is passed along with the callback that uses it.
        state_->timer().after(Seconds(2.5), this, clear);
    } else {
        QtTimer().after(Seconds(2.5), this, clear);
    }
}

// Sends nothing when there is no offer to dismiss.
void ReportPresenter::dismissUSSearch() {
    if (!offerUSSearch_) return;
    offerUSSearch_ = false;
    Q_EMIT offerUSSearchChanged();
}

// False without a state, in which case nothing is opened.
bool ReportPresenter::openLink(const QString& url) { return state_ && state_->openPage(QUrl(url)); }

// Converts QML's list to integers and back around the shared width rule; the result keeps the
// order that rule returns.
QVariantList ReportPresenter::tallyWidths(const QVariantList& counts, double width) const {
    std::vector<std::int64_t> values;
    for (const auto& count : counts) values.push_back(count.toLongLong());
    QVariantList out;
    for (const double w : AnswerView::tallyWidths(values, width)) out.append(w);
    return out;
}

QVariantList ReportPresenter::meterWidths(const QVariantList& probabilities, double width) const {
    std::vector<AnswerView::MeterOption> options;
    // Only the probability comes from QML; the label is left blank and the tint is a filler to
    // complete the option.
    for (const auto& p : probabilities) options.push_back({{}, p.toDouble(), ReportTint::faint});
    QVariantList out;
    for (const double w : AnswerView::meterWidths(options, width)) out.append(w);
    return out;
}

}  // namespace ondrika
