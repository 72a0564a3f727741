// The research sheet's figures, with the real browser engine on a virtual X server (the program
// starts one for itself when no display is set):
//  - opening the sheet to the first loopback page painted (goal: under 2 s), beside the first frame
//    of the same sheet without its web pane;
//  - the resident memory of this process and its children before opening, with the sheet open, and
//    after closing it; the page's renderer process must be gone after closing.
#include <sys/types.h>
#include <unistd.h>

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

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

// The engine's page processes: its zygote forks them (they keep the zygote's command line), so a
// page process is an engine process whose parent is one too.
int renderers() {
    const std::vector<Process> all = processes();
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

struct Sheet {
    std::unique_ptr<QQuickWindow> window = std::make_unique<QQuickWindow>();
    std::unique_ptr<QQuickItem> view;
};

Sheet openSheet(QQmlEngine& engine, Shell& shell, const Market& market, bool webPane) {
    Sheet sheet;
    sheet.window->resize(1200, 800);
    sheet.window->setColor(PaletteTokens::canvas());
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Ondrika/Views/research/ResearchView.qml")),
                            QQmlComponent::PreferSynchronous);
    sheet.view.reset(qobject_cast<QQuickItem*>(component.createWithInitialProperties(
        {{QStringLiteral("market"), QVariant::fromValue(market)},
         {QStringLiteral("shell"), QVariant::fromValue(&shell)},
         {QStringLiteral("webPane"), webPane}})));
    if (!sheet.view) {
        std::fprintf(stderr, "research: the sheet did not load: %s\n", qPrintable(component.errorString()));
        std::exit(1);
    }
    sheet.view->setParentItem(sheet.window->contentItem());
    sheet.view->setSize(sheet.window->size());
    sheet.window->show();
    return sheet;
}

// Waits for the next frame the window puts on screen; false after 30 s.
bool nextFrame(QQuickWindow& window) {
    bool swapped = false;
    const auto connection = QObject::connect(&window, &QQuickWindow::frameSwapped, [&] { swapped = true; });
    window.update();
    const bool shown = QTest::qWaitFor([&] { return swapped; }, 30'000);
    QObject::disconnect(connection);
    return shown;
}

}  // namespace

int main(int argc, char** argv) {
    // The browser engine needs a display with GL: without one, the program runs itself again under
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
    market.details = "Resolves per " + pages.baseURL() + "/story.";
    const QString story = QString::fromStdString(pages.baseURL() + "/story");

    // The plain baseline: the sheet without its web pane, to its first frame.
    QElapsedTimer clock;
    clock.start();
    {
        Sheet plain = openSheet(engine, shell, market, false);
        nextFrame(*plain.window);
    }
    const double plainMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;

    const double before = residentMB();
    const int renderersBefore = renderers();
    clock.restart();
    Sheet sheet = openSheet(engine, shell, market, true);
    const bool loaded = QTest::qWaitFor(
        [&] {
            QObject* pane = sheet.view->property("web").value<QObject*>();
            return pane && !pane->property("loading").toBool() && pane->property("url").toUrl().toString() == story;
        },
        30'000);
    const bool painted = loaded && nextFrame(*sheet.window);
    const double openMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    QTest::qWait(1000);  // the renderer settles with the page
    const double open = residentMB();
    const int renderersOpen = renderers();

    sheet.view.reset();
    sheet.window.reset();
    const bool rendererGone = QTest::qWaitFor([] { return renderers() == 0; }, 10'000);
    QTest::qWait(500);
    const double after = residentMB();
    const int renderersAfter = renderers();

    std::printf("research: opening the sheet to the first loopback page painted: %.0f ms (goal under 2000 ms)%s\n",
                openMs, painted ? "" : " -- the page never painted");
    std::printf("research:   the same sheet without its web pane, to its first frame: %.0f ms (ratio %.1f)\n", plainMs,
                plainMs > 0 ? openMs / plainMs : 0.0);
    std::printf("research: resident memory of the program and its helpers: before %.1f MB, open %.1f MB, after closing "
                "%.1f MB\n",
                before, open, after);
    std::printf("research: renderer processes: before %d, open %d, after closing %d (goal 0 after closing)\n",
                renderersBefore, renderersOpen, renderersAfter);
    return painted && rendererGone && renderersAfter == 0 ? 0 : 1;
}
