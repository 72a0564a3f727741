// The report view's two speed figures against their goals, on this machine's software renderer
// (the offscreen platform draws without a GPU):
//  - the first frame of a full report (thirteen sections' material, 30 quotes shown, 40 working
//    steps and their sources open): building the view from a report it has not seen before, its
//    presenters' work included, laid out and rendered in a 1100 x 900 window (goal: under 100 ms),
//    beside the first frame of the same window holding an empty scrolling page;
//  - one frame of scrolling that report by 37 points (goal: under 16 ms), beside a frame of the
//    empty page.
#include <QtCore/QElapsedTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "app/design/palette.h"
#include "app/views/views_module.h"
#include "core/analysis/analysis_report.h"
#include "core/util/dates.h"
#include "median_time.h"
#include "offscreen.h"

namespace {

using ondrika::AnalysisReport;

const QByteArray reportPage = R"(
import QtQuick
import Ondrika.Views
Flickable {
    id: page
    objectName: "page"
    property var report
    contentWidth: width
    contentHeight: view.implicitHeight + 48
    AnswerView {
        id: view
        x: 24
        y: 24
        width: page.width - 48
        report: page.report
        showsQuestion: true
        Component.onCompleted: {
            frame.showAllQuotes = true
            frame.showWorking = true
            frame.showSources = true
        }
    }
})";

const QByteArray emptyPage = R"(
import QtQuick
Flickable {
    objectName: "page"
    property var report
    contentWidth: width
    contentHeight: 6000
})";

// A report with every section's material: a pick and its call, fresh news, 30 news claims in three
// groups, a rules trap, typed decisions, 40 working steps and 40 sources.
AnalysisReport fullReport(int number) {
    using namespace ondrika;
    AnalysisReport report;
    report.id = "bench-report-" + std::to_string(number);  // a new report each time: nothing kept
    report.createdAt = *DateParsing::parse("2026-12-01T11:00:00Z");
    report.market.venue = Venue::polymarket;
    report.market.venueID = "5150";
    report.market.slug = "will-marta-quell-win-the-ohio-senate-race";
    report.market.question = "Will Marta Quell win the Ohio Senate race?";
    report.market.outcomes = {{"Yes", 0.38, "42134059191412600487198625152963926158445065392317001665150856141187243540043"}, {"No", 0.62, "86786278576866932702848122518285842183749076251103936410751566322241821476748"}};
    report.market.bestBid = 0.36;
    report.market.bestAsk = 0.40;
    report.market.takerFeeRate = 0.02;
    report.market.details = "This market resolves Yes if Marta Quell is projected the winner by the Associated Press. "
                            "The market may resolve Yes regardless of when the result is certified.";
    report.engineVersion = "2.4";
    report.fair.probabilities = {0.45, 0.55};
    report.pick = EdgeEngine::Pick{0, "Yes", 0.4048, 0.45, 0.0452, 0.111, 0.08, 63};
    report.suggestedStake = 35;
    report.aiEngine = "Claude Sonnet";
    report.articlesRead = 12;
    report.sources.push_back({1, Source::Kind::rules, "Resolution rules", report.market.details, std::nullopt, std::nullopt});
    for (int i = 0; i < 40; ++i) {
        report.fair.steps.push_back({"Step " + std::to_string(i + 1) + " of the fair value", 0.38 + 0.002 * i, i % 3 != 2,
                                     "Moved the price by a fifth of a point on this signal"});
        report.sources.push_back({i + 2, Source::Kind::headline, "Outlet " + std::to_string(i + 1),
                                  "Headline number " + std::to_string(i + 1) + " about the race\nMore text.",
                                  "https://news.example/" + std::to_string(i + 1), std::nullopt});
    }
    AIJudgement judgement;
    judgement.summary = "A new poll puts Quell four points ahead. Her fundraising outpaces her rival's.";
    judgement.leanOutcome = 1;
    judgement.evidenceQuality = AIJudgement::Level::medium;
    const AIJudgement::Stance stances[] = {AIJudgement::Stance::supports, AIJudgement::Stance::opposes,
                                           AIJudgement::Stance::neutral};
    for (int i = 0; i < 30; ++i) {
        judgement.claims.push_back({"Claim number " + std::to_string(i + 1) + " about the polls and the money raised.",
                                    stances[i % 3], i + 2, "Headline number " + std::to_string(i + 1) + " about the race"});
    }
    judgement.rulesRisk = AIJudgement::Level::medium;
    judgement.droppedClaims = 1;
    judgement.contextOnly = 2;
    report.judgement = judgement;
    AIDecisions decisions;
    decisions.news = AIDecisions::News{0.55, 0.35, 0.10};
    decisions.relevance = AIDecisions::Relevance{0.4, 0.4, 0.2};
    report.decisions = decisions;
    report.facts = MarketFacts{};
    report.facts->openedAt = *DateParsing::parse("2026-09-01T00:00:00Z");
    report.freshNews = FreshNews{"Quell leads in new Ohio poll", "Reuters", *DateParsing::parse("2026-12-01T08:30:00Z"),
                                 0.33, 0.38, true};
    return report;
}

struct Shown {
    std::unique_ptr<QQuickWindow> window = std::make_unique<QQuickWindow>();
    std::unique_ptr<QObject> object;
    QQuickItem* page = nullptr;
};

// Builds the page into a window and renders its first frame.
Shown firstFrame(QQmlEngine& engine, const QByteArray& qml, const AnalysisReport& report) {
    Shown shown;
    shown.window->resize(1100, 900);
    shown.window->setColor(ondrika::PaletteTokens::canvas());
    QQmlComponent component(&engine);
    component.setData(qml, QUrl(QStringLiteral("file:///bench/ReportPage.qml")));
    shown.object.reset(component.createWithInitialProperties({{"report", QVariant::fromValue(report)}}));
    shown.page = qobject_cast<QQuickItem*>(shown.object.get());
    if (!shown.page) {
        std::fprintf(stderr, "screens_report: the page did not load: %s\n", qPrintable(component.errorString()));
        std::exit(1);
    }
    shown.page->setParentItem(shown.window->contentItem());
    shown.page->setSize(QSizeF(1100, 900));
    if (shown.window->grabWindow().isNull()) std::exit(1);
    return shown;
}

using ondrika::bench::median;

// The CPU time of the calling thread, which builds and renders the page: on a shared machine it
// says how much of a wall-clock figure was this program's own work.
double threadCpuMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

struct FirstFrame {
    double wall = 0;
    double cpu = 0;
};

FirstFrame firstFrameMilliseconds(QQmlEngine& engine, const QByteArray& qml) {
    (void)firstFrame(engine, qml, fullReport(0));  // compiled components, fonts and glyphs warm
    std::vector<double> times, cpu;
    for (int i = 1; i <= 15; ++i) {
        QElapsedTimer timer;
        timer.start();
        const double cpuStart = threadCpuMilliseconds();
        Shown shown = firstFrame(engine, qml, fullReport(i));
        times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        cpu.push_back(threadCpuMilliseconds() - cpuStart);
    }
    return {median(times), median(cpu)};
}

double scrollFrameMilliseconds(QQmlEngine& engine, const QByteArray& qml, double* contentHeight) {
    Shown shown = firstFrame(engine, qml, fullReport(100));
    const double height = shown.page->property("contentHeight").toDouble();
    if (contentHeight) *contentHeight = height;
    std::vector<double> times;
    double y = 0;
    for (int i = 0; i < 130; ++i) {
        y += 37;
        if (y > height - 900) y = 0;
        QElapsedTimer timer;
        timer.start();
        shown.page->setProperty("contentY", y);
        if (shown.window->grabWindow().isNull()) std::exit(1);
        if (i >= 10) times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    return median(times);
}

}  // namespace

int main(int argc, char** argv) {
    ondrika::bench::preferOffscreen();
    qputenv("TZ", "UTC");
    QGuiApplication application(argc, argv);
    QQmlEngine engine;
    ondrika::addViewsModule(engine);

    const FirstFrame report = firstFrameMilliseconds(engine, reportPage);
    const double first = report.wall;
    const double empty = firstFrameMilliseconds(engine, emptyPage).wall;
    std::printf("screens_report: first frame of a full report (30 quotes, 40 steps and sources open): %.1f ms "
                "(median of 15; goal under 100 ms) %s, of which %.1f ms this thread's CPU time; an empty scrolling "
                "page: %.1f ms (x%.1f)\n",
                first, first < 100 ? "ok" : "MISSED", report.cpu, empty, first / empty);
    double height = 0;
    const double scroll = scrollFrameMilliseconds(engine, reportPage, &height);
    const double emptyScroll = scrollFrameMilliseconds(engine, emptyPage, nullptr);
    std::printf("screens_report: one frame scrolling that report (%.0f points tall) by 37 points: %.2f ms "
                "(median of 120; goal under 16 ms) %s; the empty page: %.2f ms (x%.1f)\n",
                height, scroll, scroll < 16 ? "ok" : "MISSED", emptyScroll, scroll / emptyScroll);
    return 0;
}
