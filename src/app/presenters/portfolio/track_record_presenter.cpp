/*
 * Words and publishes the figures of the track-record page. Free functions turn results and
 * records into text, and the presenter wraps them as Qt properties. A change of the prediction log
 * runs recompute(), which caches the record and the graded rows before it emits recordChanged. The
 * engine check and the signal parameters are not cached: their getters read the state on each
 * call, so the followed signals just have to announce them. Without a state the getters fall back
 * to empty or zero values.
 */
#include "app/presenters/portfolio/track_record_presenter.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>

#include <fmt/printf.h>
#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <QtCore/QVariantMap>

#include "app/state/app_state.h"
#include "app/state/fmt.h"
#include "app/presenters/portfolio/signal_grades.h"

namespace ondrika {

namespace TrackRecordText {

// Both figures must be finite because relativeChange() divides one by the other, and a NaN would
// otherwise be printed as a percentage.
bool conclusive(const Backtest::Result& result) {
    return result.testSamples >= Backtest::minTestSamples && std::isfinite(result.improvement) &&
           std::isfinite(result.marketBrier);
}

// Looks at the validation flags alone, not at the sample count, so callers test conclusive()
// first.
bool trusted(const Backtest::Result& result) { return result.validated || result.groupedValidated; }

namespace {

// The gap as a percentage of the market's own error: an improvement of 0.004 on a market error of
// 0.16 gives 2.5. The sign is dropped because the sentence around it says better or worse. The
// floor of 1e-9 keeps a zero market error from dividing by zero.
double relativeChange(const Backtest::Result& result) {
    return std::fabs(result.improvement) / std::max(result.marketBrier, 1e-9) * 100;
}

}  // namespace

std::string headline(const Backtest::Result& result) {
    if (!conclusive(result)) return {};
    return trusted(result) ? "The engine beats the market's own prices." : "The market's prices held up. I trust them.";
}

std::string explanation(const Backtest::Result& result) {
    if (!conclusive(result)) return {};
    const double pct = relativeChange(result);
    const std::string samples = Fmt::counted(result.testSamples, "price point", "price points");
    if (trusted(result)) {
        return fmt::sprintf("On %s I'd never seen, my estimates were %.1f%% more accurate than the market's.",
                            samples, pct);
    }
    // Reached when neither validation passed. A positive improvement can still land here, which is
    // why the wording separates a gain that was not reliable from a loss.
    return fmt::sprintf(
        "On %s I'd never seen, adjusting prices made them %.1f%% %s. So I don't adjust them. When I say a "
        "price is fair, this is why.",
        samples, pct, result.improvement > 0 ? "better, but not reliably" : "worse");
}

// Expects a result that ran, as the presenter checks hasResult() before it calls this. If ICU
// hands back no formatter, the date stays empty and the counts are still shown.
std::string statsLine(const Backtest::Result& result, const std::string& locale) {
    UErrorCode status = U_ZERO_ERROR;
    (void)status;
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, icu::DateFormat::kShort,
                                                icu::Locale(locale.c_str())));
    std::string when;
    if (format) {
        // ICU takes a moment as a double holding milliseconds since the Unix epoch, hence the two
        // conversions.
        const double millis = static_cast<double>(
            std::chrono::duration_cast<std::chrono::milliseconds>(result.ranAt.time_since_epoch()).count());
        icu::UnicodeString text;
        format->format(millis, text);
        text.toUTF8String(when);
    }
    return Fmt::counted(result.markets, "resolved market", "resolved markets") + "  ·  " +
           Fmt::counted(result.samples, "price point", "price points") + "  ·  checked " + when;
}

std::string rangeLabel(const Backtest::Bucket& bucket) {
    return fmt::sprintf("%lld–%lld%%", static_cast<long long>(bucket.low * 100), static_cast<long long>(bucket.high * 100));
}

std::string happened(double yesRate) {
    // Rounding comes before the cast because the cast alone would cut the fraction off: 0.125
    // becomes 12.5, then 13 instead of 12.
    return fmt::sprintf("it happened %lld%%", static_cast<long long>(std::round(yesRate * 100)));
}

// Picks the sentence by how much is graded. With nothing graded it speaks only of what is waiting,
// from 1 to 9 it gives the counts and says they are too few, and from 10 on it compares the two
// errors. So 4 graded and 2 waiting reads "4 markets graded, 2 waiting." plus the remark on too
// few.
std::string summary(const TrackRecord& record) {
    const auto r = static_cast<long long>(record.resolved);
    const auto p = static_cast<long long>(record.pending);
    if (r == 0) {
        if (p == 0) return "None of your analyses is waiting for its market to resolve. Each one is graded automatically, right here.";
        // One waiting analysis needs its own sentence, since the verb and the pronouns change
        // along with the number.
        if (p == 1) return "1 of your analyses is waiting for its market to resolve. It's graded automatically, right here.";
        return fmt::sprintf(
            "%s of your analyses are waiting for their markets to resolve. Each one is graded automatically, right here.",
            Fmt::number(static_cast<double>(p), 0));
    }
    const std::string counts =
        Fmt::counted(r, "market", "markets") + " graded, " + Fmt::number(static_cast<double>(p), 0) + " waiting.";
    if (r <= 9) return counts + " That's too few to say whether Ondrika beats the price: it needs at least 10.";
    // A difference below 0.001 would hardly show in the three decimals printed below, so it is
    // called a match.
    if (std::fabs(record.engineBrier - record.marketBrier) < 0.001) {
        return counts + " Ondrika matched the price: no signal was strong enough to move it.";
    }
    return counts + fmt::sprintf(" Average error (lower is better): the price %.3f, Ondrika %.3f.", record.marketBrier,
                                 record.engineBrier);
}

// The return is stored as a fraction and scaled here, so 0.12 prints as +12%. Both counts must be
// at least 1: picks alone are not enough while the record has no resolved market.
std::optional<std::string> picksLine(const TrackRecord& record) {
    if (record.resolved < 1 || record.picks < 1) return std::nullopt;
    return "Picks: " + Fmt::number(static_cast<double>(record.picks), 0) + " settled, " +
           Fmt::number(static_cast<double>(record.pickWins), 0) + " won, " + Fmt::signedNumber(record.pickROI * 100, 0) +
           "% average return per $1.";
}


// Keeps one log index per market in a map, sorts the indices by time, then copies the chosen rows.
// Working on indices avoids copying predictions that are dropped later.
std::vector<LoggedPrediction> gradedList(const std::vector<LoggedPrediction>& log) {
    std::map<std::string, std::size_t> latest;  // market -> index in the log
    for (std::size_t i = 0; i < log.size(); ++i) {
        // Tests whether a grade is present, not whether the lead won, so a graded loss stays in
        // the list. graded() dereferences leadWon without a check and depends on this filter.
        if (!log[i].leadWon) continue;
        const auto [found, added] = latest.emplace(log[i].marketID, i);
        // The strict comparison leaves the earlier log entry in place when two rows of a market
        // share a time.
        if (!added && log[i].createdAt > log[found->second].createdAt) found->second = i;
    }
    std::vector<std::size_t> kept;
    kept.reserve(latest.size());
    for (const auto& [market, index] : latest) kept.push_back(index);
    // Log order first, so the stable sort below keeps it among rows of one instant.
    std::sort(kept.begin(), kept.end());
    // If indices 2, 5 and 7 are kept, and 5 and 7 share the newest time, the result is 5, 7, 2.
    std::stable_sort(kept.begin(), kept.end(),
                     [&](std::size_t a, std::size_t b) { return log[a].createdAt > log[b].createdAt; });
    // Cut after sorting, so what falls off is the oldest and not whatever the map listed last.
    if (kept.size() > 20) kept.resize(20);
    std::vector<LoggedPrediction> rows;
    rows.reserve(kept.size());
    for (std::size_t index : kept) rows.push_back(log[index]);
    return rows;
}

// Each validated flag adds 1. tiles() writes "of 3" as fixed text, so a signal added here needs
// that text changed too.
int signalsInUse(const EngineParams& params) {
    return int(params.calibration.validated) + int(params.whaleFlow.validated) + int(params.aiLean.validated);
}

}  // namespace TrackRecordText

namespace {

QString recordText(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

TrackRecordPresenter::TrackRecordPresenter(QObject* parent) : QObject(parent) {}

// When moveTo() returns false, nothing is connected or announced. Otherwise the connections are
// made first, and then each group of properties is announced, because all of them depend on the
// state. recordChanged is missing from the list since recompute() emits it.
void TrackRecordPresenter::setState(AppState* state) {
    if (!state_.moveTo(state)) return;
    state_.follow(&AppState::predictionLogChanged, this, &TrackRecordPresenter::recompute);
    state_.follow({&AppState::backtestChanged, &AppState::backtestProgressChanged}, this,
                  &TrackRecordPresenter::checkChanged);
    state_.follow(&AppState::gradingChanged, this, &TrackRecordPresenter::gradingChanged);
    state_.follow(&AppState::engineParamsChanged, this, &TrackRecordPresenter::paramsChanged);
    // tiles() counts the validated signals from the parameters but is announced by recordChanged.
    // The record itself does not depend on them, so the signal is forwarded without a recompute.
    state_.follow(&AppState::engineParamsChanged, this, &TrackRecordPresenter::recordChanged);
    // The experimental switch lives in the settings, yet its property is announced by
    // paramsChanged.
    state_.follow(&AppState::settingsChanged, this, &TrackRecordPresenter::paramsChanged);
    Q_EMIT stateChanged();
    recompute();
    Q_EMIT checkChanged();
    Q_EMIT gradingChanged();
    Q_EMIT paramsChanged();
}

// Record and graded rows are refreshed together from the same log, so the page cannot show one
// without the other. Losing the state clears both, and listeners are told either way. The counter
// moves only when a log was really read.
void TrackRecordPresenter::recompute() {
    if (state_) {
        record_ = TrackRecord::compute(state_->predictionLog());
        graded_ = TrackRecordText::gradedList(state_->predictionLog());
        ++computations_;
    } else {
        record_ = {};
        graded_.clear();
    }
    Q_EMIT recordChanged();
}

QVariantList TrackRecordPresenter::tiles() const {
    const int inUse = state_ ? TrackRecordText::signalsInUse(state_->engineParams()) : 0;
    auto tile = [](const char* label, const QString& value, const char* caption) {
        return QVariantMap{{QStringLiteral("label"), QString::fromUtf8(label)},
                           {QStringLiteral("value"), value},
                           {QStringLiteral("caption"), QString::fromUtf8(caption)}};
    };
    const auto count = [](std::int64_t n) { return QString::fromStdString(Fmt::number(static_cast<double>(n), 0)); };
    return {tile("Analyses graded", count(record_.resolved), "Scored when their markets resolve"),
            tile("Waiting to resolve", count(record_.pending), "Graded automatically, right here"),
            tile("Forecast signals in use", QString::number(inUse) + QStringLiteral(" of 3"),
                 "Only what beat the market on unseen data")};
}

// Without a state this still returns both rows, built from the default record. A missing caption
// becomes an empty string.
QVariantList TrackRecordPresenter::trials() const {
    auto row = [](const char* name, const SignalGrade& grade) {
        const SignalGrades::Chip chip = SignalGrades::chip(grade);
        return QVariantMap{{QStringLiteral("name"), QString::fromUtf8(name)},
                           {QStringLiteral("chip"), recordText(chip.text)},
                           {QStringLiteral("chipFill"), recordText(chip.fill)},
                           {QStringLiteral("bar"), SignalGrades::bar(grade)},
                           {QStringLiteral("caption"), recordText(SignalGrades::caption(grade).value_or(""))}};
    };
    return {row("News lean", record_.news), row("Big-money flow", record_.whales)};
}

QString TrackRecordPresenter::summary() const { return recordText(TrackRecordText::summary(record_)); }

// The list keeps rows at any price while the record does not, so graded_ can hold rows when
// resolved is 0. The check on the record hides them until it counts a market.
QVariantList TrackRecordPresenter::graded() const {
    QVariantList rows;
    if (record_.resolved < 1) return rows;
    for (const LoggedPrediction& row : graded_) {
        rows.push_back(QVariantMap{
            {QStringLiteral("question"), recordText(row.question)},
            {QStringLiteral("price"), recordText(fmt::sprintf("Yes was %.0f%% when analysed", row.marketPrice * 100))},
            {QStringLiteral("resolved"), *row.leadWon ? QStringLiteral("Resolved Yes") : QStringLiteral("Resolved No")}});
    }
    return rows;
}

QString TrackRecordPresenter::picksLine() const { return recordText(TrackRecordText::picksLine(record_).value_or("")); }

// A progress value exists exactly while a check counts as running. Its first part is the stage
// text and its second the fraction, which the next two getters read.
bool TrackRecordPresenter::checking() const { return state_ && state_->backtestProgress().has_value(); }

double TrackRecordPresenter::checkFraction() const { return checking() ? state_->backtestProgress()->second : 0; }

QString TrackRecordPresenter::checkStage() const { return checking() ? recordText(state_->backtestProgress()->first) : QString(); }

// Guards the getters below, which dereference the stored result only after this returns true. A
// stored result that is not conclusive is treated like none at all.
bool TrackRecordPresenter::hasResult() const {
    return state_ && state_->backtest() && TrackRecordText::conclusive(*state_->backtest());
}

bool TrackRecordPresenter::trusted() const { return hasResult() && TrackRecordText::trusted(*state_->backtest()); }

QString TrackRecordPresenter::headline() const {
    return hasResult() ? recordText(TrackRecordText::headline(*state_->backtest())) : QString();
}

QString TrackRecordPresenter::explanation() const {
    return hasResult() ? recordText(TrackRecordText::explanation(*state_->backtest())) : QString();
}

QString TrackRecordPresenter::statsLine() const {
    if (!hasResult()) return {};
    return recordText(TrackRecordText::statsLine(*state_->backtest(), state_->locale().name().toStdString()));
}

QVariantList TrackRecordPresenter::buckets() const {
    QVariantList rows;
    if (!hasResult()) return rows;
    for (const Backtest::Bucket& bucket : state_->backtest()->buckets) {
        rows.push_back(QVariantMap{{QStringLiteral("label"), recordText(TrackRecordText::rangeLabel(bucket))},
                                   {QStringLiteral("avgPrice"), bucket.avgPrice},
                                   {QStringLiteral("yesRate"), bucket.yesRate},
                                   {QStringLiteral("happened"), recordText(TrackRecordText::happened(bucket.yesRate))}});
    }
    return rows;
}

bool TrackRecordPresenter::canCheckResolved() const { return state_ && !state_->grading(); }

QVariantList TrackRecordPresenter::signalRows() const {
    QVariantList rows;
    if (!state_) return rows;
    const EngineParams& params = state_->engineParams();
    // The pointers refer into params and are used only inside this call. The order here is the
    // order of the rows.
    const std::pair<const char*, const EngineParams::Signal*> signals[] = {
        {"Price calibration", &params.calibration},
        {"Large-trader flow", &params.whaleFlow},
        {"News, read by the AI", &params.aiLean},
        {"Resolution-rules check", &params.rulesVeto},
    };
    for (const auto& [name, signal] : signals) {
        rows.push_back(QVariantMap{{QStringLiteral("name"), QString::fromUtf8(name)},
                                   {QStringLiteral("validated"), signal->validated},
                                   {QStringLiteral("tag"), signal->validated ? QStringLiteral("IN USE") : QStringLiteral("TESTING")},
                                   {QStringLiteral("note"), recordText(signal->note)}});
    }
    return rows;
}

bool TrackRecordPresenter::experimental() const { return state_ && state_->settings().experimentalSignals; }

// An unchanged value returns early, so a control bound to the property does not save the settings
// again. The whole settings object is copied, changed in one field and handed back. Nothing is
// emitted here, as paramsChanged follows from settingsChanged.
void TrackRecordPresenter::setExperimental(bool on) {
    if (!state_ || experimental() == on) return;
    AppSettings settings = state_->settings();
    settings.experimentalSignals = on;
    state_->setSettings(std::move(settings));
}

void TrackRecordPresenter::runCheck() {
    if (!state_ || checking()) return;
    // The run belongs to the state: leaving the page does not stop it.
    QCoro::Task<> run = state_->runBacktest();
    Q_UNUSED(run);
}

void TrackRecordPresenter::checkResolved() {
    if (!canCheckResolved()) return;
    // A QCoro task starts running when it is called, and dropping the handle does not cancel it.
    QCoro::Task<> grading = state_->resolvePending();
    Q_UNUSED(grading);
}

}  // namespace ondrika
