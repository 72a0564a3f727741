// The report frame drawn: its sections stand in order, each by its condition, the banner and the
// screenshot caution are drawn here, and a section with nothing to show takes no room.
#include <gtest/gtest.h>

#include <QtCore/QStringList>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

#include "app/shell/shell_module.h"
#include "app/state/opener.h"
#include "app/presenters/report/report_frame.h"
#include "app/presenters/report/report_presenter.h"
#include "core/models/polymarket_us_links.h"
#include "app/support/fixture_state.h"
#include "app/support/loaded_screen.h"
#include "app/support/modal_checks.h"
#include "app/support/site_alert_fixture.h"

namespace ondrika {
namespace {

using testing::FixtureState;
using testing::LoadedScreen;

// Loads the report view with a report and a shell as its initial properties, then checks what it
// draws by looking items up by object name. Two fixtures take that path: one only reads the
// settled layout, the other also shows the window, presses the venue button and drives the alert
// by key and click. A screen has to settle after loading and after input before it is read. Pages
// the alert opens are collected in a list that the tests inspect.
const QUrl answerView(QStringLiteral("qrc:/qt/qml/Ondrika/Views/report/AnswerView.qml"));

class ReportFrameView : public ::testing::Test {
protected:
    // The engine dies when this returns, so the tests rely on what the call leaves behind in the
    // process, not on this object.
    static void SetUpTestSuite() {
        QQmlEngine engine;
        addShellModule(engine);
    }

    // The smallest report the view needs here: two outcomes whose prices, 0.40 and 0.60, add up to
    // 1. It carries no fresh news, so a test that wants the banner adds it.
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

    // The view gets a raw pointer to the fixture's shell, so the screen must go first. It does
    // while each test holds it as a local, since gtest destroys the fixture after the test body.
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
    // Then and now are both 0.40: the price has not moved since the story, and the banner title
    // expected below belongs to that case.
    news.priceThen = 0.40;
    news.priceNow = 0.40;
    report.freshNews = news;
    auto screen = load(report);
    screen->settle();

    EXPECT_TRUE(screen->find(QStringLiteral("section11")).isVisible());
    EXPECT_EQ(screen->find(QStringLiteral("screenshotCaution")).property("text").toString(),
              QStringLiteral("Prices were read from your screenshot (other venue). There's no live order book or "
                             "big-money data for this venue, so check the price before you trade."));
    // The order check further down compares y(), which Qt measures from an item's parent, so it
    // holds only while both sections share one parent.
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
    // An id of its own keeps this report from being taken for the "view-report" of the other
    // tests, which may already have been worked out in this process.
    report.id = "shared-presenter-report";
    // The counter belongs to the class, so earlier tests may have moved it and only the difference
    // counts. It must be read before load(), which sets the presenter to work.
    const int before = ReportPresenter::derivations();
    auto screen = load(report);
    screen->settle();
    // The search covers the whole object tree below the root, so a section that made its own
    // presenter, however deep, would raise the count.
    const auto presenters = screen->root().findChildren<ReportPresenter*>();
    ASSERT_EQ(presenters.size(), 1);
    for (const char* name : {"section1", "section3", "section5", "section6", "section7", "section9", "section12",
                             "section13"}) {
        SCOPED_TRACE(name);
        // The conversion gives null when the property is absent or holds no item, hence the
        // assertion before it is dereferenced.
        const auto* section = screen->find(QString::fromLatin1(name)).property("section").value<QQuickItem*>();
        ASSERT_NE(section, nullptr);
        EXPECT_EQ(section->property("presenter").value<QObject*>(), presenters.front());
    }
    EXPECT_EQ(ReportPresenter::derivations(), before + 1);
}

// The market page's alert: the Polymarket website does not answer (the fake site's home page is a
// 404), so "Open on Polymarket" brings up the alert offering the US exchange's search.
class SiteAlertView : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        QQmlEngine engine;
        addShellModule(engine);
    }

    // Shows the window, unlike the fixture above, because these tests send clicks and keys.
    std::unique_ptr<LoadedScreen> loadPolymarketReport() {
        const AnalysisReport report = testing::billReport("site-alert-report");
        auto screen = std::make_unique<LoadedScreen>(
            answerView, QSize(900, 700),
            QVariantMap{{QStringLiteral("report"), QVariant::fromValue(report)},
                        {QStringLiteral("shell"), QVariant::fromValue(&fixture.shell())}});
        screen->show();
        screen->settle();
        return screen;
    }

    // The alert's items live in the window's overlay, above the report.
    static QQuickItem* alertItem(const LoadedScreen& screen, const char* name) {
        const auto found = testing::itemsNamed(*screen.window().contentItem(), QString::fromLatin1(name));
        // Null means that no such item exists, which is how the tests prove the alert has closed;
        // a hidden item would still be returned.
        return found.isEmpty() ? nullptr : found.front();
    }

    // Presses "Open on Polymarket" and waits for the site's probe to fail and the alert to stand.
    static void openAlert(const LoadedScreen& screen) {
        screen.click(screen.find(QStringLiteral("action-venue")));
        // The check is repeated until it holds, so 20,000 ms is a ceiling and not a delay. An item
        // can exist before it shows, so both are asked.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                screen.settle();
                const QQuickItem* search = alertItem(screen, "siteAlertSearch");
                return search && search->isVisible();
            },
            20000));
    }

    // The root must expose a ReportFrame* as "frame": the cast gives null for anything else, and
    // the result is dereferenced at once.
    static ReportFrame& frameOf(const LoadedScreen& screen) {
        return *qvariant_cast<ReportFrame*>(screen.root().property("frame"));
    }

    // Declared before the fixture, which takes its address: members are destroyed in reverse
    // order, so the opener outlives its user.
    testing::KeptPages opener;
    FixtureState fixture{QStringLiteral("busy"), &opener};
};

TEST_F(SiteAlertView, anUnreachableSiteOffersTheUSSearchAndReturnOpensIt) {
    auto screen = loadPolymarketReport();
    openAlert(*screen);

    // Read from the fixture's endpoints, so the test holds for whatever address the fake site has.
    const QString host = QUrl(QString::fromStdString(fixture.state().endpoints().polymarketWeb)).host();
    EXPECT_EQ(alertItem(*screen, "siteAlertTitle")->property("text").toString(), host + QStringLiteral(" isn't loading"));
    EXPECT_EQ(alertItem(*screen, "siteAlertMessage")->property("text").toString(),
              QStringLiteral("Polymarket US is a separate US exchange with its own markets and prices."));
    EXPECT_EQ(alertItem(*screen, "siteAlertSearch")->property("text").toString(), QStringLiteral("Search on Polymarket US"));
    EXPECT_EQ(alertItem(*screen, "siteAlertCancel")->property("text").toString(), QStringLiteral("Cancel"));
    EXPECT_TRUE(opener.pages.isEmpty()) << "the market's own page was not opened";

    // Return is the alert's default: the US exchange's search for the question, and the alert goes.
    screen->key(Qt::Key_Return);
    screen->settle();
    ASSERT_EQ(opener.pages.size(), 1);
    // The expected address comes from the same function the rules use for searches, so this checks
    // the question and endpoints, not the address format.
    EXPECT_EQ(opener.pages.front().toStdString(),
              PolymarketUS::searchURL("Will the bill pass?", fixture.state().endpoints()));
    EXPECT_FALSE(frameOf(*screen).offerUSSearch());
    EXPECT_EQ(alertItem(*screen, "siteAlertSearch"), nullptr);
}

TEST_F(SiteAlertView, theAlertStandsInItsFrameOverADimmedPage) {
    auto screen = loadPolymarketReport();
    // The picture to compare with must be taken before the alert opens.
    const QImage before = screen->render();
    openAlert(*screen);
    const QObject* alert = testing::popupNamed(screen->root(), QStringLiteral("siteAlert"));
    ASSERT_NE(alert, nullptr);
    const QRectF frame = testing::popupFrame(*alert);
    for (const char* name : {"siteAlertTitle", "siteAlertMessage", "siteAlertSearch", "siteAlertCancel"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(testing::inside(*alertItem(*screen, name), frame));
    }
    EXPECT_TRUE(testing::dimmedAt(before, screen->render(), QPoint(4, 4))) << "the report behind is dimmed";
}

TEST_F(SiteAlertView, escapeCancelsWithoutOpeningAnythingAndTheAlertComesBackOnTheNextPress) {
    auto screen = loadPolymarketReport();
    openAlert(*screen);
    screen->key(Qt::Key_Escape);
    screen->settle();
    EXPECT_TRUE(opener.pages.isEmpty());
    EXPECT_FALSE(frameOf(*screen).offerUSSearch());
    EXPECT_EQ(alertItem(*screen, "siteAlertCancel"), nullptr);

    // A failed probe stands for a while: the next press brings the alert back at once.
    openAlert(*screen);
    // Cancel is clicked this time, so both ways out are covered, and neither may open a page.
    screen->click(*alertItem(*screen, "siteAlertCancel"));
    screen->settle();
    EXPECT_TRUE(opener.pages.isEmpty());
    EXPECT_FALSE(frameOf(*screen).offerUSSearch());
}

TEST(SiteAlertTitle, namesTheWebsitesHost) {
    EXPECT_EQ(ReportFrameRules::siteAlertTitle("https://polymarket.com"), QStringLiteral("polymarket.com isn't loading"));
    EXPECT_EQ(ReportFrameRules::siteAlertTitle("http://127.0.0.1:8123"), QStringLiteral("127.0.0.1 isn't loading"));
}

}  // namespace
}  // namespace ondrika
