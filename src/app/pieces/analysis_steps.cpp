/*
 * Turns a live analysis into the values the progress card binds to. One copy of the analysis is
 * kept in live_, written by follow() while a state is set and by setLive() while none is. Steps,
 * texts and segments are worked out from that copy at each read, with nothing cached, so both
 * writers emit changed() to have the bindings read again.
 */
#include "app/pieces/analysis_steps.h"

#include <chrono>

#include "app/presenters/shared/analysis_progress.h"
#include "app/state/app_state.h"

namespace ondrika {

namespace {

// Without an analysis the list still holds one entry, the first step, because the callers take
// back() of it, which needs a list that is not empty.
std::vector<AnalysisProgress::Reached> reachedOf(const std::optional<LiveAnalysis>& live) {
    if (!live) return {AnalysisProgress::Reached{AnalysisProgress::first(false), {}, {}}};
    return AnalysisProgress::reached(live->market.has_value(), live->stages, live->started, live->stageTimes);
}

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

}  // namespace

AnalysisSteps::AnalysisSteps(QObject* parent) : QObject(parent) {}

QObject* AnalysisSteps::state() const {
    return state_;
}

void AnalysisSteps::setState(QObject* state) {
    // An object of another type casts to null and so clears the state, as a null one does.
    auto* appState = qobject_cast<AppState*>(state);
    if (appState == state_) return;
    // The former state must let go first, or its changes would still run follow().
    disconnect(following_);
    state_ = appState;
    if (state_) following_ = connect(state_, &AppState::liveChanged, this, &AnalysisSteps::follow);
    Q_EMIT stateChanged();
    // The signal only tells of later changes, so the analysis already there is fetched now; with
    // the state cleared this does nothing and the last copy stays.
    follow();
}

void AnalysisSteps::follow() {
    if (!state_) return;
    live_ = state_->live();
    Q_EMIT changed();
}

QVariant AnalysisSteps::live() const {
    return live_ ? QVariant::fromValue(*live_) : QVariant();
}

void AnalysisSteps::setLive(const QVariant& live) {
    // The state's live analysis wins over a value given by hand.
    if (state_) return;
    // A variant of any other type, an invalid one included, clears the analysis.
    if (live.metaType() == QMetaType::fromType<LiveAnalysis>())
        live_ = live.value<LiveAnalysis>();
    else
        live_.reset();
    Q_EMIT changed();
}

bool AnalysisSteps::marketFound() const {
    return live_ && live_->market;
}

QVariant AnalysisSteps::market() const {
    return marketFound() ? QVariant::fromValue(*live_->market) : QVariant();
}

QString AnalysisSteps::marketKey() const {
    return marketFound() ? text(live_->market->id()) : QString();
}

QDateTime AnalysisSteps::started() const {
    if (!live_) return {};
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(live_->started.time_since_epoch()).count();
    return QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::UTC);
}

int AnalysisSteps::currentId() const {
    return reachedOf(live_).back().step.id;
}

QString AnalysisSteps::currentTitle() const {
    return text(reachedOf(live_).back().step.title) + QChar(0x2026);
}

QString AnalysisSteps::currentDetail() const {
    return text(reachedOf(live_).back().step.detail);
}

QVariantList AnalysisSteps::finished() const {
    const auto reached = reachedOf(live_);
    QVariantList rows;
    // The last entry is the step under way and gets no row: three reached give rows for the first
    // two, one gives none.
    for (std::size_t k = 0; k + 1 < reached.size(); ++k)
        rows.append(QVariantMap{{QStringLiteral("id"), reached[k].step.id},
                                {QStringLiteral("done"), text(reached[k].step.done)},
                                {QStringLiteral("duration"), text(AnalysisProgress::duration(reached[k]))}});
    return rows;
}

QStringList AnalysisSteps::segments() const {
    const int current = currentId();
    QStringList states;
    for (int index = 0; index < AnalysisProgress::stepCount; ++index)
        states.append(QString::fromUtf8(AnalysisProgress::Segment::rawValue(AnalysisProgress::Segment::state(index, current))));
    return states;
}

void AnalysisSteps::stop() const {
    if (state_) state_->stopAnalysis();
}

}  // namespace ondrika
