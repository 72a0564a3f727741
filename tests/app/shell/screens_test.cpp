// Every registered screen over a fixture data folder loads without a QML warning and draws
// something.
#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <algorithm>
#include <memory>
#include <ostream>

#include "app/shell/shell_module.h"
#include "app/support/fixture_state.h"
#include "app/support/loaded_registered_screen.h"
#include "app/support/loaded_screen.h"
#include "app/support/screens.h"
#include "core/trading/copy_trader.h"
#include "core/trading/ticket_rounding.h"

namespace ondrika::testing {
void PrintTo(const RegisteredScreen& screen, std::ostream* out) {
    *out << screen.name.toStdString();
}
}  // namespace ondrika::testing

namespace ondrika {
namespace {

class Screens : public ::testing::TestWithParam<testing::RegisteredScreen> {
protected:
    // One engine for the whole suite: each screen loads only the types the screens before it did not.
    static void SetUpTestSuite() { engine = testing::screensEngine(); }
    static void TearDownTestSuite() { engine.reset(); }
    static inline std::unique_ptr<QQmlEngine> engine;
};

TEST_P(Screens, loadWithoutAWarningAndAreNotBlank) {
    const auto& screen = GetParam();
    const testing::LoadedRegisteredScreen loaded = testing::loadRegisteredScreen(screen, *engine);
    const QImage image = loaded.screen->render();
    EXPECT_EQ(image.size(), screen.size);
    EXPECT_FALSE(testing::isBlank(image));
    EXPECT_EQ(testing::unformattedAmountsShown(*loaded.screen->window().contentItem()), QStringList());
}

// A screen that loads what it shows by itself (Big money's trades) is handed to its checks only
// once that has arrived: a keyboard or screen-reader walk must not meet rows turning up midway.
TEST(LoadedScreens, areHandedOverOnceWhatTheyLoadHasArrived) {
    QQmlEngine modules;
    addShellModule(modules);
    int loading = 0;
    for (const auto& screen : testing::registeredScreens()) {
        if (screen.settleOn.isEmpty()) continue;
        SCOPED_TRACE(screen.name.toStdString());
        ++loading;
        const testing::LoadedRegisteredScreen loaded = testing::loadRegisteredScreen(screen);
        EXPECT_TRUE(loaded.screen->find(screen.settleOn).property("settled").toBool());
    }
    EXPECT_GT(loading, 0) << "no registered screen loads by itself";
}

// The texts a registered screen shows once built, popups included.
QStringList textsOf(const QString& name) {
    QQmlEngine modules;
    addShellModule(modules);
    for (const auto& screen : testing::registeredScreens()) {
        if (screen.name != name) continue;
        const testing::LoadedRegisteredScreen loaded = testing::loadRegisteredScreen(screen);
        QStringList texts;
        for (QQuickItem* item : testing::itemsBelow(*loaded.screen->window().contentItem())) {
            const QVariant text = item->property("text");
            if (item->isVisible() && text.metaType() == QMetaType::fromType<QString>() && !text.toString().isEmpty())
                texts.append(text.toString());
        }
        return texts;
    }
    ADD_FAILURE() << "no screen named " << name.toStdString();
    return {};
}

bool shows(const QStringList& texts, const QString& part) {
    return std::any_of(texts.begin(), texts.end(), [&](const QString& text) { return text.contains(part); });
}

TEST(BusyPictures, theThreadAsksAboutTheMarketItReportsOn) {
    const QStringList report = textsOf(QStringLiteral("busy/thread-report"));
    EXPECT_TRUE(shows(report, QStringLiteral("the Fed cut rates"))) << report.join('|').toStdString();
    EXPECT_FALSE(shows(report, QStringLiteral("Bitcoin"))) << report.join('|').toStdString();
    // A report that quotes a story read its sources.
    EXPECT_FALSE(shows(report, QStringLiteral("No sources")) && shows(report, QStringLiteral("Latest quoted story")))
        << report.join('|').toStdString();
    EXPECT_FALSE(shows(report, QStringLiteral("0 lines from 0 headlines"))) << report.join('|').toStdString();
}

// A sample folder's copy log tells what its copy rules could have done: each copy is the amount
// the rules give it at the time (the per-trade amount, or what is left of the day's limit), no
// copy comes once the limit is used up, and the real copies of a day never pass it.
TEST(BusyPictures, everyCopyLogCouldHaveBeenWrittenUnderItsRules) {
    std::size_t logs = 0;
    for (const auto& screen : testing::registeredScreens()) {
        if (screen.fixture.isEmpty() || !screen.prepare) continue;
        testing::FixtureState fixture(screen.fixture);
        if (screen.setUp) screen.setUp(fixture);
        screen.prepare(fixture.state());
        const CopyRules& rules = fixture.state().copyRules();
        std::vector<CopyLogEntry> written = fixture.state().copyLog();
        if (written.empty()) continue;
        ++logs;
        SCOPED_TRACE(screen.name.toStdString());
        std::stable_sort(written.begin(), written.end(),
                         [](const CopyLogEntry& a, const CopyLogEntry& b) { return a.date < b.date; });
        for (std::size_t i = 0; i < written.size(); ++i) {
            const CopyLogEntry& entry = written[i];
            SCOPED_TRACE(entry.market + " · " + entry.result);
            const std::vector<CopyLogEntry> before(written.begin(), written.begin() + static_cast<std::ptrdiff_t>(i));
            const double left = rules.dailyCapUSD - CopyTrader::spentToday(before, entry.live, entry.date);
            ASSERT_GE(left, 1) << "the day's limit was used up";
            const double given = TicketRounding::floorTo(std::min(left, rules.perTradeUSD), 100);
            if (entry.result.starts_with("partly filled")) EXPECT_LE(entry.usd, given);
            else EXPECT_DOUBLE_EQ(entry.usd, given);
        }
        for (const bool live : {true, false})
            EXPECT_LE(CopyTrader::spentToday(written, live, testing::FixtureState::now), rules.dailyCapUSD);
    }
    EXPECT_GT(logs, 0u) << "no sample folder has a copy log";
}

TEST(BusyPictures, theRunningCardCountsTheTimeItsStepsTook) {
    {
        QQmlEngine modules;
        addShellModule(modules);
    }
    testing::FixtureState fixture(QStringLiteral("busy"));
    for (const auto& screen : testing::registeredScreens()) {
        if (screen.name != QStringLiteral("busy/thread-running")) continue;
        screen.prepare(fixture.state());
        QVariantMap properties = screen.properties;
        properties.insert(QStringLiteral("shell"), QVariant::fromValue(&fixture.shell()));
        testing::LoadedScreen loaded(screen.source, screen.size, properties);
        loaded.settle();
        const auto clocks = testing::itemsNamed(*loaded.window().contentItem(), QStringLiteral("elapsed"));
        ASSERT_FALSE(clocks.isEmpty());
        // Started 14 s before the picture, its two steps done at 3 s and 9 s.
        const QString shown = clocks.front()->property("text").toString();
        EXPECT_TRUE(shown.startsWith(QStringLiteral("0:1"))) << shown.toStdString();
        QStringList texts;
        for (QQuickItem* item : testing::itemsBelow(*loaded.window().contentItem()))
            if (item->isVisible()) texts.append(item->property("text").toString());
        EXPECT_TRUE(shows(texts, QStringLiteral("the Fed cut rates"))) << texts.join('|').toStdString();
    }
}

TEST(ScreenTexts, moneyWithASpaceOrWithoutGroupingIsFound) {
    struct Case {
        const char* text;
        QStringList found;
    };
    const Case cases[] = {
        {"Portfolio $ 1000", {"$ 1000"}},
        {"+$ 0.00 since you started", {"$ 0.00"}},
        {"Bitcoin was at $64013 when analysed", {"$64013"}},
        {"Bitcoin was at $64,013 when analysed", {}},
        {"$1,234.50 and $12.50", {}},
        {"$2K today  ·  $1.3M  ·  $1000K  ·  $-2K", {}},
        {"$1000 today", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(testing::unformattedAmounts(QString::fromUtf8(c.text)), c.found);
    }
}

QList<testing::RegisteredScreen> overAState() {
    QList<testing::RegisteredScreen> screens;
    for (const auto& screen : testing::registeredScreens())
        if (!screen.fixture.isEmpty()) screens.append(screen);
    return screens;
}

INSTANTIATE_TEST_SUITE_P(Registered, Screens, ::testing::ValuesIn(overAState()),
                         [](const auto& info) { return testing::testNameOf(info.param); });

}  // namespace
}  // namespace ondrika
