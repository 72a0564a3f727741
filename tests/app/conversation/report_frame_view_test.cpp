// The report frame drawn: its sections stand in order, each by its condition, the banner and the
// screenshot caution are drawn here, and a section with nothing to show takes no room.
#include <gtest/gtest.h>

#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>

#include "app/shell/shell_module.h"
#include "app/state/report_presenter.h"
#include "app/support/fixture_state.h"
#include "app/support/loaded_screen.h"

namespace ondrika {
namespace {

using testing::FixtureState;
using testing::LoadedScreen;

const QUrl answerView(QStringLiteral("qrc:/qt/qml/Ondrika/Views/report/AnswerView.qml"));

class ReportFrameView : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        QQmlEngine engine;
        addShellModule(engine);
    }

    static AnalysisReport viewReport(Venue venue) {
        AnalysisReport report;
        report.id = "view-report";
        report.createdAt = FixtureState::now - std::chrono::hours(1);
        report.market.venue = venue;
        report.market.venueID = "screenshot-1";
        report.market.question = "Will the bill pass?";
        report.market.outcomes = {{"Yes", 0.40, {}}, {"No", 0.60, {}}};
        return report;
    }

    std::unique_ptr<LoadedScreen> load(const AnalysisReport& report) {
        return std::make_unique<LoadedScreen>(
            answerView, QSize(900, 700),
            QVariantMap{{QStringLiteral("report"), QVariant::fromValue(report)},
                        {QStringLiteral("shell"), QVariant::fromValue(&fixture.shell())}});
    }

    FixtureState fixture{QStringLiteral("busy")};
};

TEST_F(ReportFrameView, aScreenshotReportShowsTheCautionAndTheBanner) {
    AnalysisReport report = viewReport(Venue::other);
    FreshNews news;
    news.headline = "Senate schedules the vote";
    news.source = "Wire";
    news.publishedAt = FixtureState::now - std::chrono::hours(3);
    news.priceThen = 0.40;
    news.priceNow = 0.40;
    report.freshNews = news;
    auto screen = load(report);
    screen->settle();

    EXPECT_TRUE(screen->find(QStringLiteral("section11")).isVisible());
    EXPECT_EQ(screen->find(QStringLiteral("screenshotCaution")).property("text").toString(),
              QStringLiteral("Prices were read from your screenshot (other venue). There's no live order book or "
                             "big-money data for this venue, so check the price before you trade."));
    EXPECT_TRUE(screen->find(QStringLiteral("section4")).isVisible());
    EXPECT_EQ(screen->find(QStringLiteral("bannerTitle")).property("text").toString(),
              QStringLiteral("Latest quoted story"));
    // The banner stands above the caution, 16 apart from its neighbours.
    EXPECT_LT(screen->find(QStringLiteral("section4")).y(), screen->find(QStringLiteral("section11")).y());
}

TEST_F(ReportFrameView, aKalshiReportWithoutNewsHasNeitherBannerNorCaution) {
    auto screen = load(viewReport(Venue::kalshi));
    screen->settle();
    EXPECT_FALSE(screen->find(QStringLiteral("section11")).isVisible());
    EXPECT_FALSE(screen->find(QStringLiteral("section4")).isVisible());
}

TEST_F(ReportFrameView, theSectionsShareOnePresenterThatWorksTheReportOutOnce) {
    AnalysisReport report = viewReport(Venue::kalshi);
    report.id = "shared-presenter-report";
    const int before = ReportPresenter::derivations();
    auto screen = load(report);
    screen->settle();
    const auto presenters = screen->root().findChildren<ReportPresenter*>();
    ASSERT_EQ(presenters.size(), 1);
    for (const char* name : {"section1", "section3", "section5", "section6", "section7", "section9", "section12",
                             "section13"}) {
        SCOPED_TRACE(name);
        const auto* section = screen->find(QString::fromLatin1(name)).property("section").value<QQuickItem*>();
        ASSERT_NE(section, nullptr);
        EXPECT_EQ(section->property("presenter").value<QObject*>(), presenters.front());
    }
    EXPECT_EQ(ReportPresenter::derivations(), before + 1);
}

}  // namespace
}  // namespace ondrika
