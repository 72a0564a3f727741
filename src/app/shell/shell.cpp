/*
 * Presents AppState to the window as strings, flags and signals, and passes the window's actions
 * back to it. Most getters compute their answer from the state on each call, and the state's
 * change signals are forwarded so that the window reads them again. The screen and panel keys are
 * the exception: they are stored and compared, so their signals go out only on a real change. The
 * object also keeps the list of open sheets and runs the start-up hooks once, when the window is
 * first shown.
 */
#include "app/shell/shell.h"

#include <algorithm>
#include <memory>
#include <string>

#include <QtCore/QMetaObject>
#include <QtCore/QtGlobal>

#include "app/shell/routes.h"
#include "app/state/app_state.h"

namespace ondrika {

namespace {

// The size is passed along because a string_view need not end in a null byte.
QString text(std::string_view value) { return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())); }

// The first stored report with this id (the newest of equal ones); -1 when none is stored.
int reportIndex(const AppState& state, const std::string& id) {
    const auto& reports = state.reports();
    const auto found = std::find_if(reports.begin(), reports.end(), [&](const AnalysisReport& report) { return report.id == id; });
    return found == reports.end() ? -1 : static_cast<int>(found - reports.begin());
}

}  // namespace

Shell::Shell(AppState& state, QObject* parent) : Shell(state, Options{}, parent) {}

Shell::Shell(AppState& state, Options options, QObject* parent)
    : QObject(parent), state_(state), options_(std::move(options)) {
    connect(&state_, &AppState::routeChanged, this, &Shell::routeChanged);
    // What screen() and threadTitle() answer depends on the route, the stored reports and the live
    // run, so a change in any of the three signals the same.
    connect(&state_, &AppState::routeChanged, this, &Shell::screenChanged);
    connect(&state_, &AppState::reportsChanged, this, &Shell::screenChanged);
    connect(&state_, &AppState::liveChanged, this, &Shell::screenChanged);
    connect(&state_, &AppState::modelStatusChanged, this, &Shell::aiChanged);
    connect(&state_, &AppState::lastErrorChanged, this, &Shell::errorChanged);
    connect(&state_, &AppState::buyingChanged, this, &Shell::panelChanged);
    connect(&state_, &AppState::sellingChanged, this, &Shell::panelChanged);
    connect(&state_, &AppState::collectingChanged, this, &Shell::panelChanged);
    connect(&state_, &AppState::showOnboardingChanged, this, &Shell::showOnboardingChanged);
    // Connected after the forwarding above: with direct connections, slots run in the order they
    // were connected, so the general signals go out before the key signals.
    connect(&state_, &AppState::routeChanged, this, &Shell::updateKeys);
    connect(&state_, &AppState::buyingChanged, this, &Shell::updateKeys);
    connect(&state_, &AppState::sellingChanged, this, &Shell::updateKeys);
    connect(&state_, &AppState::collectingChanged, this, &Shell::updateKeys);
    // Taken at construction so that the first state change is compared with the real starting
    // point and not with an empty key.
    screenKey_ = currentScreenKey();
    panelKey_ = currentPanelKey();
}

// Moving from analysis a to analysis b leaves screen() at "thread" but turns the key from
// "analysis:a" into "analysis:b", so the signal goes out. Each key is stored before its signal, so
// a slot that leads back here finds nothing left to report.
void Shell::updateKeys() {
    if (QString key = currentScreenKey(); key != screenKey_) {
        screenKey_ = std::move(key);
        Q_EMIT screenKeyChanged();
    }
    if (QString key = currentPanelKey(); key != panelKey_) {
        panelKey_ = std::move(key);
        Q_EMIT panelKeyChanged();
    }
}

QString Shell::route() const { return text(routeName(state_.route())); }

// An analysis route whose report is not stored shows home, while route() still says "analysis".
QString Shell::screen() const {
    const Route& route = state_.route();
    switch (route.kind) {
        case Route::Kind::analysis: return shownReport() >= 0 ? QStringLiteral("thread") : QStringLiteral("home");
        case Route::Kind::live: return QStringLiteral("thread");
        default: return this->route();
    }
}

QString Shell::currentScreenKey() const {
    const Route& route = state_.route();
    // Built from the route alone, so the key stays the same when only the stored reports change.
    return route.kind == Route::Kind::analysis ? QStringLiteral("analysis:") + text(route.reportID) : this->route();
}

QString Shell::threadTitle() const {
    const Route& route = state_.route();
    // A live route is titled with the prompt asked, a stored analysis with its market's question;
    // either is empty when there is nothing to take it from.
    if (route.kind == Route::Kind::live) return state_.live() ? text(state_.live()->prompt) : QString();
    const int index = shownReport();
    return index >= 0 ? text(state_.reports()[static_cast<std::size_t>(index)].market.question) : QString();
}

// The index holds only until the reports change, so callers look it up afresh and do not keep it.
int Shell::shownReport() const {
    const Route& route = state_.route();
    return route.kind == Route::Kind::analysis ? reportIndex(state_, route.reportID) : -1;
}

QStringList Shell::tabs() const {
    QStringList titles;
    for (const auto tab : TopBar::allTabs) titles.append(text(TopBar::title(tab)));
    return titles;
}

QString Shell::currentTab() const { return text(TopBar::title(TopBar::current(state_.route()))); }

bool Shell::aiReady() const { return state_.modelStatus().kind() == ModelStatus::Kind::ready; }

bool Shell::aiDownloading() const { return state_.modelStatus().kind() == ModelStatus::Kind::downloading; }

QString Shell::aiSymbol() const { return aiReady() ? QStringLiteral("cpu") : QStringLiteral("arrow.down.circle"); }

QString Shell::aiStatusText() const { return text(state_.modelStatus().shortText()); }

QString Shell::aiTitle() const {
    return aiReady() ? QStringLiteral("Ondrika AI is ready") : QStringLiteral("Ondrika AI is setting up");
}

double Shell::aiProgress() const {
    const ModelStatus& status = state_.modelStatus();
    if (status.kind() != ModelStatus::Kind::downloading) return 0;
    // Held to at least 1 so the division below never meets zero. With a size of 1000 bytes, 250
    // received give 0.25.
    const std::int64_t size = status.model() ? std::max<std::int64_t>(status.model()->sizeBytes, 1) : 1;
    return static_cast<double>(status.receivedBytes()) / static_cast<double>(size);
}

// The floor keeps a download that has just begun visible: progress 0.005 is drawn as 0.02, while
// no download at all gives 0.
double Shell::aiRing() const { return aiDownloading() ? std::max(aiProgress(), 0.02) : 0; }

bool Shell::hasError() const { return state_.lastError().has_value(); }

QString Shell::error() const { return state_.lastError() ? text(*state_.lastError()) : QString(); }

// When more than one is set, buy comes before sell and sell before collect. currentPanelKey()
// tests in the same order, and the two must agree or the key would belong to another panel.
QString Shell::panel() const {
    if (state_.buying()) return QStringLiteral("buy");
    if (state_.selling()) return QStringLiteral("sell");
    if (state_.collecting()) return QStringLiteral("collect");
    return {};
}

QString Shell::currentPanelKey() const {
    if (state_.buying()) return QStringLiteral("buy:") + text(state_.buying()->id);
    if (state_.selling()) return QStringLiteral("sell:") + text(state_.selling()->id);
    if (state_.collecting()) {
        // Ids a and b give "collect:a,b", so adding, removing or reordering one makes a new key.
        // An empty list still gives "collect:", which differs from the empty key of no panel.
        QStringList ids;
        for (const auto& id : *state_.collecting()) ids.append(text(id));
        return QStringLiteral("collect:") + ids.join(QLatin1Char(','));
    }
    return {};
}

bool Shell::dimmed() const { return state_.buying() || state_.selling() || state_.collecting(); }

bool Shell::showOnboarding() const { return state_.showOnboarding(); }

void Shell::setShowOnboarding(bool show) { state_.setShowOnboarding(show); }

void Shell::sheetOpened(QObject* sheet) {
    // A null or already listed sheet is ignored, which also keeps a sheet from getting a second
    // destroyed connection.
    if (!sheet || sheets_.contains(sheet)) return;
    const bool was = sheetShown();
    sheets_.append(sheet);
    // Covers a sheet that is destroyed without being reported closed; otherwise its entry would
    // stay in the list.
    connect(sheet, &QObject::destroyed, this, [this, sheet] { sheetClosed(sheet); });
    // Only the first sheet signals; a second one opened over it changes nothing for listeners.
    if (!was) Q_EMIT sheetShownChanged();
}

void Shell::sheetClosed(QObject* sheet) {
    const bool was = sheetShown();
    // A destroyed sheet's pointer is already null.
    sheets_.removeIf([sheet](const QPointer<QObject>& held) { return held.isNull() || held.data() == sheet; });
    // Ends the connection made in sheetOpened(), so a sheet that closes, opens again and is then
    // destroyed is reported once.
    if (sheet) disconnect(sheet, &QObject::destroyed, this, nullptr);
    // Closing one of two sheets stays silent, as does closing one that was never listed.
    if (was && !sheetShown()) Q_EMIT sheetShownChanged();
}

void Shell::go(const QString& title) {
    // Text that is no tab's exact title leaves the route as it is.
    if (const auto tab = TopBar::tab(title.toStdString())) state_.setRoute(TopBar::route(*tab));
}

void Shell::newAnalysis() {
    // Cleared before the route moves, so whatever reacts to the new route no longer finds the old
    // run.
    state_.setLive(std::nullopt);
    state_.setRoute(Route::home());
    // After the home screen for the new route is built, so its question field is there to take it.
    QMetaObject::invokeMethod(this, &Shell::focusComposer, Qt::QueuedConnection);
}

void Shell::dismissError() { state_.setLastError(std::nullopt); }

// Clears each panel's state and not just the one panel() names, since a lower-ranked one left set
// would come into view once the first is gone.
void Shell::closePanels() {
    state_.setBuying(std::nullopt);
    state_.setSelling(std::nullopt);
    // As its own close controls do, the dim leaves a collect panel that is sending: the
    // collection tells its outcome there.
    if (!state_.collectSending()) state_.setCollecting(std::nullopt);
}

void Shell::shown() {
    if (started_) return;
    // Set before the hooks run, so a hook that causes the window to be shown again does not start
    // them a second time.
    started_ = true;
    if (options_.firstShown) options_.firstShown();
    // Runs after the first-shown hook and before the harness and launch hooks, so those two find
    // the demo's route already set.
    runDemoSwitches();
    if (options_.harness) options_.harness();
    if (options_.launch) options_.launch();
}

void Shell::researchClosed() {
    if (options_.sheetClosed) options_.sheetClosed();
}

void Shell::runDemoSwitches() {
    // The newest stored analysis in the thread, and a follow-up asked on it. The switches run in
    // this order because the last write of the route wins.
    if (qEnvironmentVariable("ONDRIKA_DEMO_LAST") == QStringLiteral("1") && !state_.reports().empty()) {
        // A copy, because opening it and asking a follow-up may change the list that a reference
        // would point into.
        const AnalysisReport newest = state_.reports().front();
        state_.open(newest);
        if (qEnvironmentVariableIsSet("ONDRIKA_DEMO_FOLLOWUP")) {
            state_.followUp(qEnvironmentVariable("ONDRIKA_DEMO_FOLLOWUP").toStdString());
        }
    }
    // One picks pass; the window does not wait for it.
    if (qEnvironmentVariable("ONDRIKA_DEMO_PICKS") == QStringLiteral("1")) {
        state_.setRoute(Route::picks());
        state_.runDailyPicks();
    }
    // Being set is enough here: an empty value opens home. With the switch for the last analysis
    // also on, "whales" wins because its route is written later.
    if (qEnvironmentVariableIsSet("ONDRIKA_DEMO_SECTION")) {
        state_.setRoute(demoSection(qEnvironmentVariable("ONDRIKA_DEMO_SECTION").toStdString()));
    }
    // The question of ONDRIKA_DEMO_ANALYZE is asked once per process, as soon as markets are
    // loaded: showing the home page again must not repeat its paid AI calls.
    if (qEnvironmentVariableIsSet("ONDRIKA_DEMO_ANALYZE")) {
        const std::string question = qEnvironmentVariable("ONDRIKA_DEMO_ANALYZE").toStdString();
        if (!state_.markets().empty()) {
            state_.ask(question);
        } else {
            // The slot needs its own connection to end it, but connect() returns that only after
            // the slot is made. The shared holder is captured first and filled afterwards.
            auto waiting = std::make_shared<QMetaObject::Connection>();
            *waiting = connect(&state_, &AppState::marketsChanged, this, [this, question, waiting] {
                // A change that still leaves no markets keeps the question waiting for the next
                // one.
                if (state_.markets().empty()) return;
                // Disconnected before asking, so a market change that arrives during ask() cannot
                // ask the question again.
                disconnect(*waiting);
                state_.ask(question);
            });
        }
    }
}

}  // namespace ondrika
