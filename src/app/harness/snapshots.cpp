#include "app/harness/snapshots.h"

#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <utility>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QSaveFile>
#include <QtGui/QImage>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include "app/design/palette.h"
#include "app/design/shot.h"
#include "app/design/warning_trap.h"
#include "app/shell/lifecycle.h"
#include "app/shell/shell.h"
#include "app/shell/shell_module.h"
#include "app/state/app_state.h"
#include "app/state/timer_wait.h"
#include "core/localai/llama_runtime.h"
#include "core/util/encoding.h"

namespace ondrika {

namespace {

constexpr const char* screensVariable = "ONDRIKA_SCREENS";
constexpr const char* analyseVariable = "ONDRIKA_ANALYSE";
constexpr const char* outVariable = "ONDRIKA_OUT";
constexpr const char* snapshotsVariable = "ONDRIKA_SNAPSHOTS";

constexpr Seconds setPause{0.6};
constexpr Seconds onScreen{3};
constexpr Seconds look{1};
constexpr int marketLooks = 60;
constexpr Seconds afterMarkets{8};
constexpr Seconds routePause{2};
constexpr Seconds picksPause{4};
constexpr double analysisLimit = 420;
constexpr std::size_t pastAnalyses = 3;

constexpr QSize settingsSize{620, 560};
constexpr QSize buySize{440, 860};
constexpr QSize screenSize{1280, 2200};
constexpr QSize pastSize{1280, 3200};
constexpr QSize resultSize{1100, 4200};

const QUrl settingsView(QStringLiteral("qrc:/qt/qml/Ondrika/Views/settings/SettingsView.qml"));
const QUrl buyView(QStringLiteral("qrc:/qt/qml/Ondrika/Views/trading/BuyPanelView.qml"));
const QUrl rootView(QStringLiteral("qrc:/qt/qml/Ondrika/Shell/RootView.qml"));
const QUrl threadView(QStringLiteral("qrc:/qt/qml/Ondrika/Views/conversation/ThreadView.qml"));

const char* const settingsTabs[] = {"ai", "trading", "alerts", "privacy"};

// Wall-clock time that only moves forward: the start of the process on the system clock, plus
// the monotonic time since. A change of the computer's clock during a run does not move it.
class MonotonicClock final : public Clock {
public:
    TimePoint now() const override {
        return origin_ + std::chrono::duration_cast<TimePoint::duration>(std::chrono::steady_clock::now() - steadyOrigin_);
    }

private:
    TimePoint origin_ = std::chrono::system_clock::now();
    std::chrono::steady_clock::time_point steadyOrigin_ = std::chrono::steady_clock::now();
};

// One write of the whole line, so that lines of other threads never cut into it.
void writeStandardError(const std::string& line) {
    std::string_view rest = line;
    while (!rest.empty()) {
        const ssize_t written = ::write(STDERR_FILENO, rest.data(), rest.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
}

void endProcess(bool stopRuntime) {
    Lifecycle::finishSaves();
    if (stopRuntime) {
        if (LlamaRuntime* runtime = Lifecycle::handedOver()) Lifecycle::boundedStop(*runtime);
    }
    std::fflush(nullptr);
    ::_exit(0);
}

QString filePath(const std::string& folder, const std::string& name) {
    return QFile::decodeName((std::filesystem::path(folder) / name).string().c_str());
}

std::string fileName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// A question inside double quotes, with quotes, backslashes and line breaks escaped.
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: out += c;
        }
    }
    return out + "\"";
}

}  // namespace

Snapshots::Snapshots(AppState& state, Options options, QObject* parent)
    : QObject(parent), state_(state), options_(std::move(options)) {}

Snapshots::~Snapshots() = default;

Snapshots::Environment Snapshots::processEnvironment() {
    Environment environment;
    for (const char* name : {screensVariable, analyseVariable, outVariable, snapshotsVariable}) {
        if (const char* value = std::getenv(name)) environment.emplace(name, value);
    }
    return environment;
}

void Snapshots::start(AppState& state) {
    Environment environment = processEnvironment();
    const bool wanted = environment.count(screensVariable) || environment.count(analyseVariable) ||
                        environment.count(snapshotsVariable);
    if (!wanted) return;
    static const MonotonicClock clock;
    Options options;
    options.environment = std::move(environment);
    options.clock = clock;
    options.timer = std::make_shared<QtTimer>();
    options.write = writeStandardError;
    options.end = endProcess;
    // Lives as long as the state, which is as long as the process; the run ends the process.
    auto* harness = new Snapshots(state, std::move(options), &state);
    harness->run();
}

bool Snapshots::has(const char* name) const { return options_.environment.count(name) > 0; }

std::string Snapshots::value(const char* name) const {
    const auto found = options_.environment.find(name);
    return found == options_.environment.end() ? std::string() : found->second;
}

void Snapshots::log(const std::string& prefix, const std::string& text) const {
    if (options_.write) options_.write(prefix + text + "\n");
}

QCoro::Task<> Snapshots::pause(Seconds delay) {
    TimerWait wait{*options_.timer, delay, this};
    co_await wait;
}

QQmlEngine& Snapshots::engine() {
    if (!engine_) {
        shell_ = std::make_unique<Shell>(state_);
        engine_ = std::make_unique<QQmlEngine>();
        addShellModule(*engine_);
    }
    return *engine_;
}

QCoro::Task<> Snapshots::run() {
    if (has(screensVariable) || has(analyseVariable)) {
        auto running = qa();
        co_await running;
    } else if (has(snapshotsVariable)) {
        auto running = snapshotSet(value(snapshotsVariable));
        co_await running;
    }
}

// ---- The snapshot set

std::optional<AnalysisReport> Snapshots::buyReport(const std::vector<AnalysisReport>& reports) {
    for (const AnalysisReport& report : reports) {
        if (report.market.venue == Venue::polymarket && report.market.isBinary()) return report;
    }
    return std::nullopt;
}

void Snapshots::setShot(const QUrl& source, QSize size, const QVariantMap& properties, const std::string& folder,
                        const std::string& name) {
    try {
        const QImage image = shot(engine(), source, size, properties);
        savePng(image, filePath(folder, name));
        log("snapshots: ", "wrote " + name);
    } catch (const ShotError& error) {
        if (error.kind() == ShotError::Kind::noImage) log("snapshots: ", "no rep " + name);
        else log("snapshots: ", error.what());
    }
}

QCoro::Task<> Snapshots::snapshotSet(std::string folder) {
    log("snapshots: ", "start");
    auto starting = pause(setPause);
    co_await starting;
    engine();
    const QVariant shell = QVariant::fromValue(shell_.get());
    int number = 1;
    for (const char* tab : settingsTabs) {
        const QVariantMap properties{{QStringLiteral("shell"), shell}, {QStringLiteral("startTab"), number++}};
        const std::string name = std::string("settings-in-") + tab + ".png";
        setShot(settingsView, settingsSize, properties, folder, name);
        auto between = pause(setPause);
        co_await between;
        setShot(settingsView, settingsSize, properties, folder, name);
    }
    if (const std::optional<AnalysisReport> report = buyReport(state_.reports())) {
        BuyRequest request;
        request.id = makeUUID();
        request.market = report->market;
        // The buy panel opens for the state's request as it is built; the state's own is put back
        // after each picture.
        auto buyShot = [&] {
            const std::optional<BuyRequest> before = state_.buying();
            state_.setBuying(request);
            setShot(buyView, buySize, {{QStringLiteral("shell"), shell}}, folder, "buy.png");
            state_.setBuying(before);
        };
        buyShot();
        auto first = pause(setPause);
        co_await first;
        auto second = pause(setPause);
        co_await second;
        buyShot();
    }
    options_.end(false);
}

// ---- The QA run

QCoro::Task<> Snapshots::qaShot(QUrl source, QSize size, std::string path) {
    const std::string name = fileName(path);
    QQuickWindow window;
    window.setColor(PaletteTokens::canvas());
    window.resize(size);
    std::unique_ptr<QObject> object;  // goes before the window it is shown in
    {
        WarningTrap trap;
        QQmlComponent component(&engine(), source);
        if (component.isError()) {
            log("qa: ", QStringLiteral("Could not load %1: %2").arg(source.toString(), component.errorString()).toStdString());
            co_return;
        }
        object.reset(component.createWithInitialProperties({{QStringLiteral("shell"), QVariant::fromValue(shell_.get())}}));
        auto* item = qobject_cast<QQuickItem*>(object.get());
        if (!item || !trap.warnings().isEmpty()) {
            const QString why = trap.warnings().isEmpty() ? QStringLiteral("made no item to render")
                                                          : QStringLiteral("printed a warning: ") + trap.warnings().first();
            log("qa: ", QStringLiteral("%1 %2").arg(source.toString(), why).toStdString());
            co_return;
        }
        item->setParentItem(window.contentItem());
        item->setSize(size);
    }
    auto shown = pause(onScreen);
    co_await shown;
    try {
        savePng(shot(window), QFile::decodeName(path.c_str()));
        log("qa: ", "wrote " + name);
    } catch (const ShotError& error) {
        log("qa: ", error.what());
    }
}

QCoro::Task<> Snapshots::waitForMarkets() {
    for (int looks = 0; state_.markets().empty() && looks < marketLooks; ++looks) {
        auto again = pause(look);
        co_await again;
    }
}

QCoro::Task<> Snapshots::qa() {
    AppSettings settings = state_.settings();
    settings.onboardingDone = true;
    state_.setSettings(std::move(settings));
    // The sheet was opened at launch when onboarding was not done yet: done now, it closes, and
    // the pictures show the screens rather than the welcome over them.
    state_.setShowOnboarding(false);
    if (has(screensVariable)) {
        auto screens = screensHalf(value(screensVariable));
        co_await screens;
    }
    if (has(analyseVariable) && has(outVariable)) {
        auto analysis = analysisHalf(value(analyseVariable), value(outVariable));
        co_await analysis;
    }
    options_.end(true);
}

QCoro::Task<> Snapshots::screensHalf(std::string folder) {
    auto markets = waitForMarkets();
    co_await markets;
    auto settling = pause(afterMarkets);
    co_await settling;
    const Screen screens[] = {
        {"home", Route::home(), routePause},         {"picks", Route::picks(), picksPause},
        {"explore", Route::browse(), routePause},    {"bigmoney", Route::whales(), routePause},
        {"portfolio", Route::portfolio(), routePause}, {"trackrecord", Route::engine(), routePause},
    };
    engine();
    for (const Screen& screen : screens) {
        state_.setRoute(screen.route);
        auto routed = pause(screen.pause);
        co_await routed;
        auto rendering = qaShot(rootView, screenSize, (std::filesystem::path(folder) / (std::string(screen.name) + ".png")).string());
        co_await rendering;
    }
    const std::vector<AnalysisReport>& reports = state_.reports();
    const std::vector<AnalysisReport> past(reports.begin(), reports.begin() + std::min(reports.size(), pastAnalyses));
    for (std::size_t n = 1; n <= past.size(); ++n) {
        // A stored analysis is read in the thread as the window shows it when it is opened: as the
        // live analysis (the thread draws only that one).
        state_.open(past[n - 1]);
        auto routed = pause(routePause);
        co_await routed;
        const std::string name = "past-analysis-" + std::to_string(n) + ".png";
        auto rendering = qaShot(rootView, pastSize, (std::filesystem::path(folder) / name).string());
        co_await rendering;
    }
}

std::string Snapshots::summary(const std::string& query, std::int64_t seconds, const std::optional<LiveAnalysis>& live) {
    std::string suggestions;
    if (live) {
        for (const Market& market : live->suggestions) {
            if (!suggestions.empty()) suggestions += ", ";
            suggestions += quoted(market.question);
        }
    }
    const std::string error = live && live->error ? *live->error : "none";
    return "query: " + query + "\nseconds: " + std::to_string(seconds) + "\nerror: " + error + "\nsuggestions: [" +
           suggestions + "]\n";
}

QCoro::Task<> Snapshots::analysisHalf(std::string question, std::string folder) {
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    auto markets = waitForMarkets();
    co_await markets;

    const Clock& clock = *options_.clock;
    const TimePoint started = clock.now();
    state_.ask(question);
    while (secondsBetween(started, clock.now()) < analysisLimit) {
        const std::optional<LiveAnalysis>& live = state_.live();
        if (live && (live->report || live->error)) break;
        auto again = pause(look);
        co_await again;
    }
    const auto seconds = static_cast<std::int64_t>(std::trunc(secondsBetween(started, clock.now())));

    const std::optional<LiveAnalysis> live = state_.live();
    if (live && live->report) {
        // Not written at all when the report cannot be encoded or the file cannot be written.
        try {
            const std::string text = toJson(*live->report).dump(2) + "\n";
            QSaveFile file(filePath(folder, "report.json"));
            if (file.open(QIODevice::WriteOnly)) {
                file.write(text.data(), static_cast<qint64>(text.size()));
                file.commit();
            }
        } catch (const std::exception&) {
        }
    }
    const std::string text = summary(question, seconds, live);
    QSaveFile file(filePath(folder, "summary.txt"));
    if (file.open(QIODevice::WriteOnly)) {
        file.write(text.data(), static_cast<qint64>(text.size()));
        file.commit();
    }

    auto settling = pause(routePause);
    co_await settling;
    auto rendering = qaShot(threadView, resultSize, (std::filesystem::path(folder) / "result.png").string());
    co_await rendering;
}

}  // namespace ondrika
