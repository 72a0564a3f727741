// The research sheet's figures, with the real browser engine on a virtual X server (the program
// starts one for itself when no display is set):
//  - opening the sheet to the first loopback page painted (goal: under 2 s), step by step, beside
//    the first frame of the same sheet without its web pane and a second opening (the engine, once
//    started, stays for the process);
//  - the resident memory of this process and its children before opening, with the sheet open, and
//    after closing it; the page's renderer process must be gone after closing.
// The sheet opens as in the program: a report is shown and drawn in the window, its Research button
// is pressed, and every wait runs the event loop as the program's does.
#include <sys/types.h>
#include <unistd.h>

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/design/palette.h"
#include "app/shell/shell.h"
#include "app/shell/shell_module.h"
#include "app/shell/web_engine_setup.h"
#include "app/state/app_state.h"
#include "core/analysis/analysis_report.h"
#include "app/support/event_loop_wait.h"
#include "support/fake_http_server.h"

namespace {

using namespace ondrika;

struct Process {
    pid_t pid = 0;
    pid_t parent = 0;
    long residentKB = 0;
    std::string commandLine;
};

std::vector<Process> processes() {
    std::vector<Process> all;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        if (!number) continue;
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        if (!status.open(QIODevice::ReadOnly)) continue;
        Process process;
        process.pid = pid;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("PPid:")) process.parent = line.mid(5).trimmed().toInt();
            if (line.startsWith("VmRSS:")) process.residentKB = line.mid(6).trimmed().split(' ').front().toLong();
        }
        QFile command(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (command.open(QIODevice::ReadOnly)) process.commandLine = command.readAll().replace('\0', ' ').toStdString();
        all.push_back(process);
    }
    return all;
}

// This process and every process below it.
std::vector<Process> family() {
    const std::vector<Process> all = processes();
    std::vector<Process> kin;
    std::vector<pid_t> parents{::getpid()};
    for (const Process& process : all) {
        if (process.pid == ::getpid()) kin.push_back(process);
    }
    for (std::size_t at = 0; at < parents.size(); ++at) {
        for (const Process& process : all) {
            if (process.parent == parents[at]) {
                kin.push_back(process);
                parents.push_back(process.pid);
            }
        }
    }
    return kin;
}

double residentMB() {
    long total = 0;
    for (const Process& process : family()) total += process.residentKB;
    return static_cast<double>(total) / 1024;
}

// This process's page processes: the engine's zygote forks them (they keep the zygote's command
// line), so a page process is an engine process whose parent is one too.
int renderers() {
    const std::vector<Process> all = family();
    const auto engine = [](const Process& process) {
        return process.commandLine.find("QtWebEngineProcess") != std::string::npos;
    };
    int count = 0;
    for (const Process& process : all) {
        if (!engine(process)) continue;
        for (const Process& parent : all) count += parent.pid == process.parent && engine(parent);
    }
    return count;
}

// The moments of one opening, each printed once, the first time it is seen, in milliseconds from
// the press.
class Steps {
public:
    explicit Steps(const QElapsedTimer& clock) : clock_(clock) {}
    void see(const char* name, bool seen) {
        if (!seen || std::find(seen_.begin(), seen_.end(), std::string(name)) != seen_.end()) return;
        seen_.emplace_back(name);
        std::printf("research:     %-38s %6.0f ms\n", name, static_cast<double>(clock_.nsecsElapsed()) / 1e6);
    }

private:
    const QElapsedTimer& clock_;
    std::vector<std::string> seen_;
};

// The window the sheet opens in, shown and drawn once before anything is measured, as the main
// window is before its report's Research button can be pressed.
std::unique_ptr<QQuickWindow> shownWindow() {
    auto window = std::make_unique<QQuickWindow>();
    window->resize(1200, 800);
    window->setColor(PaletteTokens::canvas());
    window->show();
    return window;
}

std::unique_ptr<QQuickItem> openSheet(QQmlEngine& engine, QQuickWindow& window, Shell& shell, const Market& market,
                                      bool webPane) {
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Ondrika/Views/research/ResearchView.qml")),
                            QQmlComponent::PreferSynchronous);
    std::unique_ptr<QQuickItem> view(qobject_cast<QQuickItem*>(component.createWithInitialProperties(
        {{QStringLiteral("market"), QVariant::fromValue(market)},
         {QStringLiteral("shell"), QVariant::fromValue(&shell)},
         {QStringLiteral("webPane"), webPane}})));
    if (!view) {
        std::fprintf(stderr, "research: the sheet did not load: %s\n", qPrintable(component.errorString()));
        std::exit(1);
    }
    view->setParentItem(window.contentItem());
    view->setSize(window.size());
    return view;
}

using testing::runUntil;
using std::chrono::milliseconds;

void runFor(int time) {
    runUntil([] { return false; }, milliseconds(time), milliseconds(time));
}

// Waits for the next frame the window puts on screen; false after 30 s.
bool nextFrame(QQuickWindow& window) {
    bool swapped = false;
    const auto connection = QObject::connect(&window, &QQuickWindow::frameSwapped, [&] { swapped = true; });
    window.update();
    const bool shown = runUntil([&] { return swapped; }, milliseconds(30'000));
    QObject::disconnect(connection);
    return shown;
}

struct Opening {
    QObject* loader = nullptr;  // the report's loader of the research sheet
    double milliseconds = 0;
    bool painted = false;
};

// The research sheet the report's loader holds (ResearchView), or null.
QQuickItem* shownSheet(const QObject& loader) {
    const QObject* popup = loader.property("item").value<QObject*>();
    return popup ? popup->property("view").value<QQuickItem*>() : nullptr;
}

// The item of `root` (itself or below) with that objectName, or null.
QQuickItem* itemNamed(QQuickItem& root, const QString& name) {
    if (root.objectName() == name) return &root;
    for (QQuickItem* child : root.childItems()) {
        if (QQuickItem* found = itemNamed(*child, name)) return found;
    }
    return nullptr;
}

// Presses the report's Research button and runs until the sheet's first page is painted; prints
// each step on the way.
Opening pressResearch(QQuickItem& report, QQuickWindow& window, const QString& page) {
    Opening opening;
    opening.loader = itemNamed(report, QStringLiteral("researchSheetLoader"));
    QQuickItem* button = itemNamed(report, QStringLiteral("action-research"));
    if (!opening.loader || !button) {
        std::fprintf(stderr, "research: the report has no Research button\n");
        std::exit(1);
    }
    QElapsedTimer clock;
    clock.start();
    Steps steps(clock);
    QMetaObject::invokeMethod(button, "activate");
    QQuickItem* sheet = shownSheet(*opening.loader);
    steps.see("sheet created", sheet != nullptr);
    QObject* web = sheet ? itemNamed(*sheet, QStringLiteral("researchWeb")) : nullptr;
    const auto frames =
        QObject::connect(&window, &QQuickWindow::frameSwapped, [&] { steps.see("first frame of the sheet", true); });
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!web) return;
        steps.see("renderer process started", web->property("renderProcessPid").toLongLong() != 0);
        steps.see("page load started", web->property("loading").toBool());
        steps.see("first load progress", web->property("loadProgress").toInt() > 0);
    });
    watch.start(1);
    const bool loaded = sheet && runUntil(
        [&] {
            const QObject* pane = sheet->property("web").value<QObject*>();
            return pane && !pane->property("loading").toBool() && pane->property("url").toUrl().toString() == page;
        },
        milliseconds(30'000));
    watch.stop();
    QObject::disconnect(frames);
    steps.see("page loaded", loaded);
    opening.painted = loaded && nextFrame(window);
    opening.milliseconds = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    steps.see("page painted", opening.painted);
    return opening;
}

// Closes the sheet as its Done button does; the report's loader then lets it go.
void closeSheet(const Opening& opening) {
    if (QObject* popup = opening.loader->property("item").value<QObject*>()) QMetaObject::invokeMethod(popup, "close");
    runUntil([&] { return opening.loader->property("item").value<QObject*>() == nullptr; }, milliseconds(10'000));
}

// A report on `market` with only the fields every report has: the Research button is among its
// actions whatever the report says.
AnalysisReport reportOn(const Market& market) {
    AnalysisReport report;
    report.id = "bench-research-report";
    report.createdAt = std::chrono::system_clock::now();
    report.market = market;
    report.fair.probabilities = {0.55, 0.45};
    report.engineVersion = "2.4";
    report.aiEngine = "Claude Sonnet";
    return report;
}

}  // namespace

int main(int argc, char** argv) {
    // The browser engine needs a display: without one, the program runs itself again under
    // a virtual X server.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("ONDRIKA_BENCH_UNDER_XVFB")) {
        qputenv("ONDRIKA_BENCH_UNDER_XVFB", "1");
        std::vector<char*> command{const_cast<char*>("xvfb-run"), const_cast<char*>("-a"), const_cast<char*>("-s"),
                                   const_cast<char*>("-screen 0 1280x900x24")};
        for (int i = 0; i < argc; ++i) command.push_back(argv[i]);
        command.push_back(nullptr);
        ::execvp("xvfb-run", command.data());
        std::perror("research: xvfb-run");
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    WebEngineSetup::initialize();
    QGuiApplication application(argc, argv);

    testing::FakeHTTPServer pages;
    std::string article = "<!doctype html><html><head><title>Harbor Bridge update</title></head><body><article>";
    for (int i = 0; i < 40; ++i) {
        article += "<p>City engineers said the Harbor Bridge will reopen to traffic by the end of March, after "
                   "inspectors signed off on the last of the deck repairs.</p>";
    }
    article += "</article></body></html>";
    testing::FakeReply reply = testing::FakeReply::html(article);
    pages.setReply("/story", reply);

    QTemporaryDir folder;
    AppState::Options options;
    options.dataFolder = folder.path().toStdString();
    options.endpoints.newsSearch = pages.baseURL();
    options.endpoints.webSearch = pages.baseURL();
    AppState state(std::move(options));
    Shell shell(state);
    QQmlEngine engine;
    addShellModule(engine);

    Market market;
    market.venue = Venue::other;
    market.venueID = "bench";
    market.question = "Will the Harbor Bridge reopen to traffic by March 31?";
    market.outcomes = {{"Yes", 0.48, std::nullopt}, {"No", 0.52, std::nullopt}};
    market.details = "Resolves per " + pages.baseURL() + "/story.";
    const QString story = QString::fromStdString(pages.baseURL() + "/story");

    const std::unique_ptr<QQuickWindow> window = shownWindow();
    if (!nextFrame(*window)) {
        std::fprintf(stderr, "research: the window never drew\n");
        return 1;
    }

    // The report the Research button sits in, shown and drawn: its files are loaded, the sheet's
    // own are not.
    QQmlComponent reportComponent(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Ondrika/Views/report/ReportView.qml")),
                                  QQmlComponent::PreferSynchronous);
    std::unique_ptr<QQuickItem> report(qobject_cast<QQuickItem*>(reportComponent.createWithInitialProperties(
        {{QStringLiteral("report"), QVariant::fromValue(reportOn(market))},
         {QStringLiteral("shell"), QVariant::fromValue(&shell)}})));
    if (!report) {
        std::fprintf(stderr, "research: the report did not load: %s\n", qPrintable(reportComponent.errorString()));
        return 1;
    }
    report->setParentItem(window->contentItem());
    report->setWidth(window->width());
    runFor(1500);  // the report's sections build in
    nextFrame(*window);

    const double before = residentMB();
    const int renderersBefore = renderers();
    std::printf("research: the first opening, step by step from the press:\n");
    const Opening first = pressResearch(*report, *window, story);
    runFor(1000);  // the renderer settles with the page
    const double open = residentMB();
    const int renderersOpen = renderers();

    closeSheet(first);
    const bool rendererGone = runUntil([] { return renderers() == 0; }, milliseconds(10'000), milliseconds(50));
    runFor(500);
    const double after = residentMB();
    const int renderersAfter = renderers();

    // Opening again: the engine itself stays started for the rest of the process.
    std::printf("research: opening again, step by step:\n");
    const Opening again = pressResearch(*report, *window, story);
    closeSheet(again);
    const bool secondGone = runUntil([] { return renderers() == 0; }, milliseconds(10'000), milliseconds(50));
    report.reset();

    // The plain baseline: the same sheet without its web pane, to its first frame.
    QElapsedTimer clock;
    clock.start();
    {
        const std::unique_ptr<QQuickItem> plain = openSheet(engine, *window, shell, market, false);
        nextFrame(*window);
    }
    const double plainMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;

    const double openMs = first.milliseconds;
    const bool painted = first.painted && again.painted;
    std::printf("research: opening the sheet to the first loopback page painted: %.0f ms (goal under 2000 ms)%s\n",
                openMs, painted ? "" : " -- the page never painted");
    std::printf("research:   opening it again (the engine already started): %.0f ms\n", again.milliseconds);
    std::printf("research:   the same sheet without its web pane (its files loaded by then), to its first frame: "
                "%.0f ms (ratio %.1f)\n",
                plainMs, plainMs > 0 ? openMs / plainMs : 0.0);
    std::printf("research: resident memory of the program and its helpers: before %.1f MB, open %.1f MB, after closing "
                "%.1f MB\n",
                before, open, after);
    std::printf("research: renderer processes: before %d, open %d, after closing %d (goal 0 after closing)\n",
                renderersBefore, renderersOpen, renderersAfter);
    return painted && rendererGone && secondGone && renderersAfter == 0 ? 0 : 1;
}
