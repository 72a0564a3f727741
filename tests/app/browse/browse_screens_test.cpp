// The browse screens drawn off screen over a real state on a fixture data folder: Explore with its
// cards, tiles, venue switch and search; Picks with a pass run against the fake world; the price
// mistakes with a scan run against it.
#include <gtest/gtest.h>

#include <QtCore/QDeadlineTimer>
#include <QtCore/QPointer>
#include <QtGui/QAccessible>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlIncubationController>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>

#include "app/shell/shell_module.h"
#include "app/presenters/browse/explore_presenter.h"
#include "app/presenters/browse/mistakes_presenter.h"
#include "app/presenters/browse/picks_presenter.h"
#include "app/support/accessibility_check.h"
#include "app/support/browse_markets.h"
#include "app/support/event_loop_wait.h"
#include "app/support/fixture_state.h"
#include "app/support/loaded_screen.h"

namespace ondrika {
namespace {

using namespace std::chrono_literals;
using testing::FixtureState;
using testing::LoadedScreen;
using testing::ScreenReaderListening;

const QUrl rootView(QStringLiteral("qrc:/qt/qml/Ondrika/Shell/RootView.qml"));

bool isMarketListing(const testing::RecordedRequest& request) { return request.path == "/markets"; }

// Runs the event loop until `done` holds; false after a generous 30 s.
bool eventually(const std::function<bool()>& done) {
    for (const QDeadlineTimer limit(30000); !done();) {
        if (limit.hasExpired()) return false;
        testing::awaitEvents();
    }
    return true;
}

class Browse : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        QQmlEngine engine;
        addShellModule(engine);
    }

    // Explore over these markets in a shown window, where keys reach it.
    std::unique_ptr<LoadedScreen> showExplore(const std::vector<Market>& markets) {
        state().setMarkets(markets);
        state().setRoute(Route::browse());
        auto screen = load();
        screen->show();
        screen->settle();
        return screen;
    }
    std::unique_ptr<LoadedScreen> load(QSize size = {1280, 860}) {
        auto screen = std::make_unique<LoadedScreen>(
            rootView, size, QVariantMap{{QStringLiteral("shell"), QVariant::fromValue(&fixture.shell())}});
        screen->settle();
        return screen;
    }
    AppState& state() { return fixture.state(); }
    // The fake world's AI, reading no articles: a picks pass runs on the markets alone.
    void useTheWorldsAI() {
        AppSettings settings = state().settings();
        settings.provider = AIProviderChoice::localServer;
        settings.localServerURL = fixture.world().aiBaseURL();
        settings.readArticles = false;
        state().setSettings(settings);
    }
    TimePoint now() { return state().clock().now(); }
    template <class T>
    static T& presenter(const LoadedScreen& screen) {
        // Presenters are plain objects beside the screen's items.
        for (QQuickItem* item : testing::itemsBelow(screen.root()))
            if (auto* found = item->findChild<T*>(QString(), Qt::FindDirectChildrenOnly)) return *found;
        throw std::runtime_error("no presenter");
    }
    // The browse fixtures thirty times over, each copy with its own ids: about 900 markets.
    std::vector<Market> catalogueOf900() {
        std::vector<Market> markets;
        for (int copy = 0; copy < 30; ++copy)
            for (Market market : testing::BrowseMarkets::catalogue(now())) {
                market.venueID += "-" + std::to_string(copy);
                if (market.eventSlug) *market.eventSlug += "-" + std::to_string(copy);
                markets.push_back(market);
            }
        return markets;
    }
    static QList<QQuickItem*> named(const LoadedScreen& screen, const char* name) {
        return testing::itemsNamed(screen.root(), QString::fromUtf8(name));
    }

    FixtureState fixture{QStringLiteral("busy")};
};

TEST_F(Browse, exploreDrawsALazyGridOfCardsUnderTheTiles) {
    // A catalogue of about 900 markets: the grid builds only the cards near the view.
    const auto markets = catalogueOf900();
    state().setMarkets(markets);
    state().setRoute(Route::browse());
    const auto screen = load();
    auto& explore = presenter<ExplorePresenter>(*screen);
    ASSERT_EQ(explore.cards().size(), ExplorePresenter::cardCap);
    const auto built = named(*screen, "exploreCard");
    EXPECT_GT(built.size(), 0);
    EXPECT_LT(built.size(), 30) << "a lazy grid";
    EXPECT_EQ(named(*screen, "heroTile").size(), 3);

    // A tap on a card asks about its market (the bar under the pointer, on an event's card).
    screen->click(*built.front());
    EXPECT_EQ(state().route(), Route::live());
    ASSERT_TRUE(state().live() && state().live()->market);
    EXPECT_NE(std::find(markets.begin(), markets.end(), *state().live()->market), markets.end());
    state().stopAnalysis();
}

TEST_F(Browse, exploreASearchKeepsTheCardsItKeepsAndCardsScrolledIntoViewComeDrawn) {
    const auto markets = catalogueOf900();
    state().setMarkets(markets);
    state().setRoute(Route::browse());
    const auto screen = load();
    auto& explore = presenter<ExplorePresenter>(*screen);

    explore.setSearch("lakers");
    screen->settle();
    screen->settle();  // the grid back at its top, the header having shrunk
    // The grid's cards: the topic's, let go, wait out of the window to be deleted.
    const auto shown = [&] {
        auto cards = named(*screen, "exploreCard");
        cards.removeIf([](const QQuickItem* card) { return !card->window() || !card->isVisible(); });
        std::sort(cards.begin(), cards.end(), [](const QQuickItem* a, const QQuickItem* b) {
            return a->parentItem()->y() < b->parentItem()->y() ||
                   (a->parentItem()->y() == b->parentItem()->y() && a->parentItem()->x() < b->parentItem()->x());
        });
        return cards;
    };
    const auto before = shown();
    ASSERT_GT(before.size(), 1);
    const QPointer<QQuickItem> first = before.front();
    explore.setSearch("lakers ");  // the same matches
    screen->settle();

    ASSERT_FALSE(first.isNull()) << "a card the new list keeps keeps its item";
    EXPECT_EQ(shown().front(), first.data());

    // Scrolled to the end, the cards that come in are drawn at once.
    explore.setSearch({});
    screen->settle();
    auto& grid = screen->find(QStringLiteral("exploreGrid"));
    grid.setProperty("contentY", grid.property("contentHeight").toDouble() - grid.height());
    int drawn = 0;
    for (QQuickItem* ring : named(*screen, "ringCanvas")) {
        if (!ring->window() || !ring->isVisible()) continue;
        EXPECT_DOUBLE_EQ(ring->property("drawn").toDouble(), 1.0);
        ++drawn;
    }
    EXPECT_GT(drawn, 0);
}

// Emptying the search brings the tiles back above the cards: the header grows in that key's own
// frame with its top where it was, not drawn scrolled up by the tiles' height until a later frame.
TEST_F(Browse, exploreTheHeaderStaysInPlaceInTheFrameThatEmptiesTheSearch) {
    state().setMarkets(catalogueOf900());
    state().setRoute(Route::browse());
    const auto screen = load();
    auto& explore = presenter<ExplorePresenter>(*screen);
    const auto fieldTop = [&] { return screen->find(QStringLiteral("searchField")).mapToScene({0, 0}).y(); };
    const double top = fieldTop();
    explore.setSearch("lakers playoffs");
    screen->settle();
    (void)screen->render();  // drawn and settled again: whatever the search's frame left to do is done
    ASSERT_FALSE(screen->find(QStringLiteral("heroTiles")).isVisible());
    ASSERT_EQ(fieldTop(), top);

    explore.setSearch({});
    (void)screen->window().grabWindow();  // the next frame, nothing delivered before it
    EXPECT_TRUE(screen->find(QStringLiteral("heroTiles")).isVisible());
    EXPECT_EQ(fieldTop(), top);
    EXPECT_TRUE(screen->find(QStringLiteral("exploreGrid")).property("atYBeginning").toBool());
}

// The header scrolls away with the cards, and a control of it that takes the keyboard comes back
// into view.
TEST_F(Browse, exploreTheHeaderScrollsWithTheCardsAndComesBackForTheKeyboard) {
    const auto screen = showExplore(catalogueOf900());
    auto& grid = screen->find(QStringLiteral("exploreGrid"));
    QQuickItem& field = screen->find(QStringLiteral("searchField"));
    QQuickItem& card = *named(*screen, "exploreCard").front();
    const auto top = [](const QQuickItem& item) { return item.mapToScene({0, 0}).y(); };
    const double fieldAt = top(field), cardAt = top(card);

    grid.setProperty("contentY", grid.property("contentY").toDouble() + 300);
    screen->settle();
    EXPECT_EQ(top(field), fieldAt - 300);
    EXPECT_EQ(top(card), cardAt - 300) << "the header and the cards move as one";

    screen->find(QStringLiteral("exploreCurrentCard")).forceActiveFocus(Qt::TabFocusReason);
    grid.setProperty("contentY", grid.property("contentHeight").toDouble() - grid.height());
    screen->settle();
    ASSERT_LT(top(field), 0) << "scrolled out of the window";
    field.forceActiveFocus(Qt::BacktabFocusReason);
    screen->settle();
    EXPECT_GE(top(field), 0);
    EXPECT_LT(top(field) + field.height(), screen->window().height());
}

// The header lies on the grid beside its cards: a screen reader still reads it before them, as
// they stand on the screen.
TEST_F(Browse, exploreAScreenReaderReadsTheHeaderBeforeTheCards) {
    testing::ScreenReaderListening listening;
    const auto screen = showExplore(catalogueOf900());
    std::vector<QQuickItem*> read;
    const std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
        if (!node) return;
        if (auto* item = qobject_cast<QQuickItem*>(node->object())) read.push_back(item);
        for (int child = 0; child < node->childCount(); ++child) walk(node->child(child));
    };
    walk(QAccessible::queryAccessibleInterface(&screen->window()));
    const auto inCard = [](QQuickItem* item) {
        for (; item; item = item->parentItem())
            if (item->objectName() == QLatin1String("exploreCard")) return true;
        return false;
    };
    const auto field = std::find(read.begin(), read.end(), &screen->find(QStringLiteral("searchField")));
    const auto card = std::find_if(read.begin(), read.end(), inCard);
    ASSERT_NE(field, read.end());
    ASSERT_NE(card, read.end()) << "the cards are read too";
    EXPECT_LT(field - read.begin(), card - read.begin());
}

// A card reads its row of the grid's model as it is built and follows it after: a new market list
// that keeps the card gives it the row's new values, shown on the same card.
TEST_F(Browse, exploreAKeptCardShowsItsMarketsNewPrice) {
    auto markets = catalogueOf900();
    state().setMarkets(markets);
    state().setRoute(Route::browse());
    const auto screen = load();
    presenter<ExplorePresenter>(*screen).setSearch("lakers playoffs");
    screen->settle();
    screen->settle();

    QQuickItem* figure = nullptr;
    for (QQuickItem* item : named(*screen, "leadFigure"))
        if (item->window() && item->isVisible()) figure = item;
    ASSERT_NE(figure, nullptr);
    QQuickItem* card = figure;
    while (card && card->objectName() != QLatin1String("exploreCard")) card = card->parentItem();
    ASSERT_NE(card, nullptr);
    const QObject* const row = card->parentItem()->property("model").value<QObject*>();
    ASSERT_NE(row, nullptr);
    const Market shown = row->property("market").value<Market>();
    const QString before = figure->property("text").toString();
    const QPointer<QQuickItem> kept = figure;

    const auto found = std::find_if(markets.begin(), markets.end(), [&](const Market& m) { return m.id() == shown.id(); });
    ASSERT_NE(found, markets.end());
    const double yes = found->outcomes[0].price < 0.5 ? 0.93 : 0.07;
    found->outcomes = {{"Yes", yes, std::nullopt}, {"No", 1 - yes, std::nullopt}};
    state().setMarkets(markets);
    screen->settle();

    ASSERT_FALSE(kept.isNull()) << "the card stays";
    EXPECT_NE(figure->property("text").toString(), before);
    EXPECT_EQ(figure->property("text"), row->property("leadFigure"));
    EXPECT_EQ(figure->property("text").toString(), "93%") << "the leader's share, Yes or No";
}

TEST_F(Browse, exploreCardsComeInOnTheFirstListButShowAtOnceAsASearchIsTyped) {
    state().setMarkets(catalogueOf900());
    state().setRoute(Route::browse());
    LoadedScreen screen(rootView, {1280, 860}, QVariantMap{{QStringLiteral("shell"), QVariant::fromValue(&fixture.shell())}});
    // The cards in the window, and how far each has come in: its opacity, and its ring drawn.
    const auto cardsShown = [&] {
        auto cards = named(screen, "exploreCard");
        cards.removeIf([](const QQuickItem* card) { return !card->window() || !card->isVisible(); });
        return cards;
    };
    const auto rings = [&] {
        std::vector<double> drawn;
        for (QQuickItem* ring : named(screen, "ringCanvas"))
            if (ring->window() && ring->isVisible()) drawn.push_back(ring->property("drawn").toDouble());
        return drawn;
    };

    screen.step(16ms);
    const auto first = cardsShown();
    ASSERT_GT(first.size(), 1);
    EXPECT_LT(first.front()->opacity(), 1.0) << "the screen's first cards come in";
    screen.settle();

    // The chips stay the same items through a search; only which one shows chosen changes.
    const auto chips = named(screen, "chip");
    ASSERT_GT(chips.size(), 1);
    const QPointer<QQuickItem> trending = chips.front();
    EXPECT_TRUE(trending->property("selected").toBool());
    // So do the headline tiles, hidden while a search is typed.
    const auto tiles = named(screen, "heroTile");
    ASSERT_EQ(tiles.size(), 3);
    const QPointer<QQuickItem> busiest = tiles.front();

    auto& field = screen.find(QStringLiteral("searchField"));
    field.forceActiveFocus();
    for (const int key : {Qt::Key_L, Qt::Key_A, Qt::Key_K, Qt::Key_E, Qt::Key_R, Qt::Key_S, Qt::Key_Backspace}) {
        screen.key(key);
        screen.step(16ms);
        // Each key's cards stand whole in the frame after it, with nothing set moving.
        for (const QQuickItem* card : cardsShown())
            EXPECT_DOUBLE_EQ(card->opacity(), 1.0) << "after " << presenter<ExplorePresenter>(screen).search().toStdString();
        for (const double drawn : rings()) EXPECT_DOUBLE_EQ(drawn, 1.0);
    }
    ASSERT_FALSE(trending.isNull());
    EXPECT_FALSE(trending->property("selected").toBool());
    // Taking the last letter back shows the topic's cards again, at once too.
    EXPECT_EQ(presenter<ExplorePresenter>(screen).search(), "laker");
    for (int left = 5; left > 0; --left) {
        screen.key(Qt::Key_Backspace);
        screen.step(16ms);
    }
    ASSERT_EQ(presenter<ExplorePresenter>(screen).search(), "");
    ASSERT_FALSE(trending.isNull());
    EXPECT_TRUE(trending->property("selected").toBool());
    ASSERT_FALSE(busiest.isNull()) << "the tiles come back as they were, not built anew";
    EXPECT_TRUE(busiest->isVisible());
    EXPECT_DOUBLE_EQ(busiest->opacity(), 1.0);
    ASSERT_GT(cardsShown().size(), 1);
    for (const QQuickItem* card : cardsShown()) EXPECT_DOUBLE_EQ(card->opacity(), 1.0);
    for (const double drawn : rings()) EXPECT_DOUBLE_EQ(drawn, 1.0);
}

// An incubation controller the test drives: what the window builds between frames advances only
// a step at a time, when the test says.
class SteppedIncubation : public QQmlIncubationController {
public:
    void stepOnce() { incubateFor(1); }
};

TEST_F(Browse, exploreCardsATypedKeyBringsAreBuiltBetweenFramesAndShownOnlyWhole) {
    state().setMarkets(catalogueOf900());
    state().setRoute(Route::browse());
    const auto screen = load();
    SteppedIncubation incubation;
    screen->engine().setIncubationController(&incubation);
    auto& explore = presenter<ExplorePresenter>(*screen);
    const auto inWindow = [&] {
        auto cards = named(*screen, "exploreCard");
        cards.removeIf([](const QQuickItem* card) { return !card->window(); });
        return cards;
    };
    // A card is shown only whole: its own title, and its ring or every one of its bars. A cell
    // still being made may hold a loader with no card yet, which draws nothing.
    int shownWhole = 0, waiting = 0;
    const auto look = [&] {
        for (QQuickItem* card : inWindow()) {
            QQuickItem* const cell = card->parentItem();
            if (!card->isVisible() || card->childItems().isEmpty()) {
                ++waiting;
                continue;
            }
            ++shownWhole;
            EXPECT_EQ(card->property("status").toInt(), 1) << "shown while its card is still being built";
            // The cell holds its row of the model, whose roles the card shows.
            const QObject* const row = cell->property("model").value<QObject*>();
            ASSERT_NE(row, nullptr);
            SCOPED_TRACE(row->property("title").toString().toStdString());
            const auto drawn = testing::itemsBelow(*card);
            const auto named = [&](const char* name) {
                auto found = drawn;
                found.removeIf([&](const QQuickItem* item) { return item->objectName() != QLatin1String(name); });
                return found;
            };
            ASSERT_EQ(named("cardTitle").size(), 1);
            EXPECT_EQ(named("cardTitle").front()->property("text"), row->property("title"));
            if (cell->property("kind").toString() == "bars") {
                EXPECT_EQ(named("rung").size(), row->property("rungs").toList().size());
            } else {
                ASSERT_EQ(named("leadFigure").size(), 1);
                EXPECT_EQ(named("leadFigure").front()->property("text"), row->property("leadFigure"));
                ASSERT_EQ(named("ringCanvas").size(), 1);
                EXPECT_EQ(named("ringCanvas").front()->property("segments").toList().size(),
                          row->property("segments").toList().size());
            }
        }
    };

    explore.setSearch("race");
    screen->step(16ms);
    ASSERT_GT(explore.cards().size(), 6);
    look();
    EXPECT_GT(waiting, 0) << "the key's new cards are left for the time between frames";
    int steps = 0;
    for (; incubation.incubatingObjectCount() > 0 && steps < 100000; ++steps) {
        incubation.stepOnce();
        look();
    }
    EXPECT_GT(steps, 1) << "built a little at a time";
    EXPECT_EQ(incubation.incubatingObjectCount(), 0);
    waiting = 0;
    shownWhole = 0;
    look();
    EXPECT_EQ(waiting, 0) << "every card in view shows once built";
    EXPECT_GT(shownWhole, 1);
    screen->engine().setIncubationController(nullptr);
}

TEST_F(Browse, exploreTheVenueSwitchAndTheSearchChangeTheGrid) {
    state().setMarkets(testing::BrowseMarkets::catalogue(now()));
    state().setRoute(Route::browse());
    const auto screen = load();
    auto& explore = presenter<ExplorePresenter>(*screen);

    screen->click(screen->find(QStringLiteral("option2")));  // All, Polymarket, Kalshi
    screen->settle();
    EXPECT_EQ(explore.venue(), "kalshi");
    for (const auto& card : explore.cards())
        EXPECT_EQ(card.toMap().value("market").value<Market>().venue, Venue::kalshi);

    screen->click(screen->find(QStringLiteral("option0")));
    screen->settle();
    EXPECT_EQ(explore.venue(), "");

    auto& field = screen->find(QStringLiteral("searchField"));
    field.forceActiveFocus();
    for (const int key : {Qt::Key_L, Qt::Key_A, Qt::Key_K, Qt::Key_E, Qt::Key_R, Qt::Key_S}) screen->key(key);
    screen->settle();
    EXPECT_EQ(explore.search(), "lakers");
    ASSERT_EQ(explore.cards().size(), 1);
    EXPECT_FALSE(screen->find(QStringLiteral("heroTiles")).isVisible());

    // The Trending chip ends the search and brings the tiles back.
    screen->click(*named(*screen, "chip").front());
    screen->settle();
    EXPECT_EQ(explore.search(), "");
    EXPECT_EQ(field.property("text").toString(), "");
    EXPECT_TRUE(screen->find(QStringLiteral("heroTiles")).isVisible());
}

// Explore's grid is one stop for the keyboard: Tab comes to its current card once and then goes on
// past the grid, the arrow keys move between cards (the grid scrolls, building them as it goes),
// Return analyses the current card. A screen reader hears the grid as "Markets, N results" and
// each card by its title and its leading price.
TEST_F(Browse, exploreTheGridIsOneTabStopWalkedWithTheArrowKeys) {
    const ScreenReaderListening listening;
    const auto screen = showExplore(catalogueOf900());
    auto& explore = presenter<ExplorePresenter>(*screen);
    const QVariantList cards = explore.cards();
    ASSERT_GT(cards.size(), 40);
    // What a card says: its title, then the name and price it shows first.
    const auto spoken = [&](int index) {
        const QVariantMap card = cards.at(index).toMap();
        QString lead;
        if (card.value("kind").toString() == "bars") {
            const QVariantMap rung = card.value("rungs").toList().value(0).toMap();
            lead = rung.value("label").toString() + " " + rung.value("percent").toString();
        } else {
            lead = card.value("leadName").toString() + " " + card.value("leadFigure").toString();
        }
        return card.value("title").toString() + ", " + lead.trimmed();
    };

    QQuickItem& field = screen->find(QStringLiteral("searchField"));
    field.forceActiveFocus(Qt::TabFocusReason);
    QList<QQuickItem*> stops;
    for (int press = 0; press < 200; ++press) {
        screen->key(Qt::Key_Tab);
        QQuickItem* focused = screen->window().activeFocusItem();
        ASSERT_NE(focused, nullptr);
        if (focused == &field) break;
        stops << focused;
    }
    ASSERT_EQ(screen->window().activeFocusItem(), &field) << "Tab comes round the window";
    int inGrid = 0;
    for (QQuickItem* stop : stops) {
        if (screen->find(QStringLiteral("exploreGrid")).isAncestorOf(stop) && !screen->find(QStringLiteral("heroTiles")).isAncestorOf(stop) &&
            !stop->objectName().startsWith("option") && stop->objectName() != "chip")
            ++inGrid;
    }
    EXPECT_EQ(inGrid, 0) << "no card of the grid takes Tab itself";
    QQuickItem& current = screen->find(QStringLiteral("exploreCurrentCard"));
    EXPECT_EQ(stops.count(&current), 1);

    QAccessibleInterface* const list = testing::screenReaderNode(screen->find(QStringLiteral("exploreCards")));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    EXPECT_EQ(list->text(QAccessible::Name), QStringLiteral("Markets, %1 results").arg(cards.size()));

    current.forceActiveFocus(Qt::TabFocusReason);
    const auto said = [&] {
        QAccessibleInterface* const node = testing::screenReaderNode(current);
        return node ? node->text(QAccessible::Name) : QString();
    };
    EXPECT_EQ(said(), spoken(0));
    struct Move {
        int key;
        int index;
    };
    const Move moves[] = {{Qt::Key_Right, 1}, {Qt::Key_Down, 4}, {Qt::Key_Left, 3}, {Qt::Key_Up, 0},
                          {Qt::Key_Up, 0},    {Qt::Key_Left, 0}, {Qt::Key_Right, 1}, {Qt::Key_Right, 2}};
    for (const Move& move : moves) {
        screen->key(move.key);
        screen->settle();
        EXPECT_EQ(said(), spoken(move.index)) << "after the key " << move.key;
    }

    // Far down the grid: it scrolls, and the card is built and in view.
    auto& grid = screen->find(QStringLiteral("exploreGrid"));
    for (int press = 0; press < 12; ++press) screen->key(Qt::Key_Down);
    screen->settle();
    const int far = 2 + 12 * 3;
    EXPECT_EQ(said(), spoken(far));
    QQuickItem* cell = nullptr;
    QMetaObject::invokeMethod(&grid, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, cell), Q_ARG(int, far));
    ASSERT_NE(cell, nullptr);
    const QRectF place = cell->mapRectToScene(QRectF(0, 0, cell->width(), cell->height()));
    const QRectF view = grid.mapRectToScene(QRectF(0, 0, grid.width(), grid.height()));
    EXPECT_TRUE(view.contains(place)) << "the current card is scrolled into view";
    EXPECT_TRUE(current.hasActiveFocus());
    // The keyboard's ring stands round the current card.
    const auto rings = testing::itemsNamed(current, QStringLiteral("focusRing"));
    ASSERT_EQ(rings.size(), 1);
    EXPECT_TRUE(rings.front()->isVisible());
    const QRectF ring = rings.front()->mapRectToScene(QRectF(0, 0, rings.front()->width(), rings.front()->height()));
    EXPECT_TRUE(ring.contains(cell->mapRectToScene(QRectF(0, 0, cell->width() - 16, 372))));

    screen->key(Qt::Key_Return);
    EXPECT_EQ(state().route(), Route::live());
    ASSERT_TRUE(state().live() && state().live()->market);
    const QVariantMap opened = cards.at(far).toMap();
    const Market expected = opened.value("market").value<Market>();
    EXPECT_EQ(state().live()->market->venueID, expected.venueID);
    state().stopAnalysis();
    screen->hide();
}

// An event's card holds one bar per outcome market. Return on it takes the keyboard into its bars:
// the arrow keys walk them with the ring round the bar, Return analyses that bar's market and
// Escape goes back to the card, from which the arrows walk the cards again.
TEST_F(Browse, exploreTheBarsOfAnEventCardAreWalkedAndOpenedByKeyboard) {
    const ScreenReaderListening listening;
    const auto screen = showExplore(testing::BrowseMarkets::catalogue(now()));
    auto& explore = presenter<ExplorePresenter>(*screen);
    const QVariantList cards = explore.cards();
    const auto event = std::find_if(cards.begin(), cards.end(), [](const QVariant& card) {
        return card.toMap().value("kind").toString() == "bars" && card.toMap().value("rungs").toList().size() >= 3;
    });
    ASSERT_NE(event, cards.end()) << "the fixtures hold an event of three outcomes or more";
    const int at = static_cast<int>(event - cards.begin());
    const QVariantList rungs = event->toMap().value("rungs").toList();
    const auto rungName = [&](int bar) {
        const QVariantMap rung = rungs.at(bar).toMap();
        return rung.value("label").toString() + " " + rung.value("percent").toString();
    };
    const auto rungMarket = [&](int bar) { return rungs.at(bar).toMap().value("market").value<Market>().venueID; };

    QQuickItem& current = screen->find(QStringLiteral("exploreCurrentCard"));
    current.forceActiveFocus(Qt::TabFocusReason);
    for (int press = 0; press < at; ++press) screen->key(Qt::Key_Right);
    screen->settle();
    QQuickItem* cell = nullptr;
    QMetaObject::invokeMethod(&screen->find(QStringLiteral("exploreGrid")), "itemAtIndex",
                              Q_RETURN_ARG(QQuickItem*, cell), Q_ARG(int, at));
    ASSERT_NE(cell, nullptr);
    const QList<QQuickItem*> bars = testing::itemsNamed(*cell, QStringLiteral("rung"));
    ASSERT_EQ(bars.size(), rungs.size());

    const auto focused = [&] { return screen->window().activeFocusItem(); };
    const auto said = [&] {
        QAccessibleInterface* const node = focused() ? testing::screenReaderNode(*focused()) : nullptr;
        return node ? node->text(QAccessible::Name) : QString();
    };
    // The focus ring shown inside the focused item, in scene coordinates; empty when none shows.
    const auto ringShown = [&] {
        for (QQuickItem* ring : testing::itemsNamed(*focused(), QStringLiteral("focusRing")))
            if (ring->isVisible()) return ring->mapRectToScene(QRectF(0, 0, ring->width(), ring->height()));
        return QRectF();
    };
    const auto placeOf = [](QQuickItem* item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); };

    screen->key(Qt::Key_Return);
    screen->settle();
    EXPECT_EQ(state().route(), Route::browse()) << "Return on an event's card opens none of its markets";
    ASSERT_NE(focused(), &current) << "the keyboard is in the bars";
    const int last = static_cast<int>(rungs.size()) - 1;
    struct Step {
        int key;
        int bar;
    };
    const Step walk[] = {{0, 0}, {Qt::Key_Right, 1}, {Qt::Key_Right, 2}, {Qt::Key_Left, 1}, {Qt::Key_Left, 0},
                         {Qt::Key_Left, 0}, {Qt::Key_Up, 0}, {Qt::Key_Down, 0}};
    for (const Step& step : walk) {
        if (step.key) screen->key(step.key);
        screen->settle();
        EXPECT_EQ(said(), rungName(step.bar)) << "after the key " << step.key;
        const QRectF ring = ringShown();
        EXPECT_TRUE(ring.contains(placeOf(bars.at(step.bar)))) << "the ring stands round bar " << step.bar;
        EXPECT_FALSE(current.hasActiveFocus());
    }
    for (int press = 0; press < last + 2; ++press) screen->key(Qt::Key_Right);
    screen->settle();
    EXPECT_EQ(said(), rungName(last)) << "the walk stops at the last bar";

    // Escape: back on the card, and the arrows walk the cards again.
    screen->key(Qt::Key_Escape);
    screen->settle();
    EXPECT_EQ(focused(), &current);
    EXPECT_TRUE(ringShown().contains(placeOf(cell).adjusted(0, 0, -16, -16)));
    EXPECT_EQ(state().route(), Route::browse());
    screen->key(Qt::Key_Right);
    screen->key(Qt::Key_Left);
    screen->settle();
    EXPECT_EQ(focused(), &current);

    // Return again starts from the first bar; Return on a bar analyses its market. The venue's
    // answers wait until the test has seen the analysis under way.
    const auto venue = fixture.world().hold(testing::FakeWorld::Service::polymarket);
    screen->key(Qt::Key_Return);
    screen->key(Qt::Key_Right);
    screen->key(Qt::Key_Right);
    screen->settle();
    EXPECT_EQ(said(), rungName(2));
    screen->key(Qt::Key_Return);
    EXPECT_EQ(state().route(), Route::live());
    ASSERT_TRUE(state().live() && state().live()->market);
    EXPECT_EQ(state().live()->market->venueID, rungMarket(2));
    ASSERT_TRUE(eventually([&] { return venue->kept() > 0; })) << "the analysis asks the venue";
    // The bar went with Explore: the keyboard comes to the analysis' first control, not to nothing.
    screen->settle();
    const auto onAVisibleControl = [&](const char* when) {
        QQuickItem* const landed = focused();
        ASSERT_NE(landed, nullptr) << when;
        EXPECT_TRUE(landed->activeFocusOnTab() && landed->isVisible())
            << when << ": " << landed->metaObject()->className() << " \"" << landed->objectName().toStdString() << "\"";
        EXPECT_TRUE(screen->find(QStringLiteral("screen")).isAncestorOf(landed)) << when << ": in the analysis' screen";
    };
    onAVisibleControl("while it runs");
    ASSERT_NE(focused(), nullptr);
    EXPECT_EQ(focused()->objectName(), QStringLiteral("stop"));
    // Once the analysis ends its card goes, Stop with it: the keyboard goes on to the screen's
    // first control (the frame moves it once the hidden button has lost it).
    venue->release();
    ASSERT_TRUE(eventually([&] { return state().live() && !state().live()->running(); }));
    EXPECT_TRUE(eventually([&] {
        screen->settle();
        return focused() && focused()->isVisible();
    })) << "the keyboard stays on the hidden Stop";
    onAVisibleControl("once it has ended");
    screen->hide();
}

TEST_F(Browse, exploreARingCardWithoutOutcomesShowsADash) {
    Market bare = testing::BrowseMarkets::catalogue(now()).front();
    bare.outcomes.clear();
    state().setMarkets({bare});
    state().setRoute(Route::browse());
    const auto screen = load();
    auto& explore = presenter<ExplorePresenter>(*screen);
    explore.setShowDecided(true);  // a market without outcomes counts as decided
    screen->settle();
    ASSERT_EQ(named(*screen, "exploreCard").size(), 1);
    EXPECT_FALSE(screen->find(QStringLiteral("ringCanvas")).isVisible());
    EXPECT_EQ(screen->find(QStringLiteral("leadFigure")).property("text").toString(), "—");
}

TEST_F(Browse, exploreShowsTheSkeletonWhileTheFirstListLoads) {
    state().setRoute(Route::browse());
    state().setMarketsLoading(true);
    const auto screen = load();
    EXPECT_TRUE(screen->find(QStringLiteral("skeleton")).isVisible());
    EXPECT_FALSE(screen->find(QStringLiteral("emptyState")).isVisible());
    state().setMarketsLoading(false);
    screen->settle();
    EXPECT_TRUE(screen->find(QStringLiteral("emptyState")).isVisible());
}

TEST_F(Browse, picksAPassRunsAgainstTheWorldWithTheButtonOffUntilItEnds) {
    useTheWorldsAI();
    state().setOppScan(AppState::OppScan{1, 3, now()});  // no rescan: the pass alone
    state().setRoute(Route::picks());
    const auto screen = load({1280, 1200});
    auto& button = screen->find(QStringLiteral("picksButton"));
    EXPECT_EQ(button.property("title").toString(), "Find today's picks");
    EXPECT_TRUE(screen->find(QStringLiteral("picksEmpty")).isVisible());

    // The AI's answers wait until the test has seen the pass under way.
    const auto reading = fixture.world().hold(testing::FakeWorld::Service::ai);
    screen->click(button);
    ASSERT_TRUE(eventually([&] { return reading->kept() > 0; })) << "the pass asks the AI";
    EXPECT_TRUE(state().picksProgress().has_value());
    screen->settle();
    EXPECT_FALSE(button.isEnabled());
    EXPECT_TRUE(screen->find(QStringLiteral("readingMarkets")).isVisible());

    reading->release();
    ASSERT_TRUE(eventually([&] { return !state().picksProgress(); }));
    screen->settle();
    EXPECT_TRUE(button.isEnabled());
    EXPECT_FALSE(screen->find(QStringLiteral("readingMarkets")).isVisible());
    EXPECT_FALSE(state().picks().empty()) << "the world's markets were read";
    EXPECT_TRUE(screen->find(QStringLiteral("shortlist")).isVisible());
    EXPECT_EQ(button.property("title").toString(), "Refresh");
}

// Return on "Find today's picks" turns it off for the pass: the keyboard goes on to the screen's
// first control rather than to nothing.
TEST_F(Browse, picksTheKeyboardStaysOnTheScreenWhenItsButtonTurnsOff) {
    useTheWorldsAI();
    state().setOppScan(AppState::OppScan{1, 3, now()});
    state().setRoute(Route::picks());
    const auto screen = load({1280, 1200});
    screen->show();
    screen->settle();
    auto& button = screen->find(QStringLiteral("picksButton"));
    button.forceActiveFocus(Qt::TabFocusReason);

    const auto reading = fixture.world().hold(testing::FakeWorld::Service::ai);
    screen->key(Qt::Key_Return);
    ASSERT_TRUE(eventually([&] { return reading->kept() > 0; })) << "Return starts the pass";
    screen->settle();
    ASSERT_FALSE(button.isEnabled());
    QQuickItem* const focused = screen->window().activeFocusItem();
    ASSERT_NE(focused, nullptr);
    EXPECT_TRUE(focused->activeFocusOnTab() && focused->isVisible() && focused->isEnabled())
        << focused->metaObject()->className() << " \"" << focused->objectName().toStdString() << "\"";
    EXPECT_TRUE(screen->find(QStringLiteral("screen")).isAncestorOf(focused));
    reading->release();
    ASSERT_TRUE(eventually([&] { return !state().picksProgress(); }));
    screen->hide();
}

TEST_F(Browse, picksTheStaleBannersRefreshIsOffWhileAPassRuns) {
    state().setPicks(testing::BrowseMarkets::picks(now() - 24h));
    state().setOppScan(AppState::OppScan{1, 3, now()});
    state().setRoute(Route::picks());
    const auto screen = load({1280, 1200});
    auto& refresh = screen->find(QStringLiteral("staleRefresh"));
    EXPECT_TRUE(screen->find(QStringLiteral("staleBanner")).isVisible());
    EXPECT_TRUE(refresh.isEnabled());

    state().setPicksProgress(std::pair(2, 10));  // a pass started elsewhere
    screen->settle();
    EXPECT_FALSE(refresh.isEnabled());
    EXPECT_FALSE(screen->find(QStringLiteral("picksButton")).isEnabled());
    screen->click(refresh);
    EXPECT_EQ(state().picksProgress(), std::optional(std::pair<std::int64_t, std::int64_t>(2, 10)));
    state().setPicksProgress(std::nullopt);
}

TEST_F(Browse, picksRowsOpenTheirAnalysisAndTheBetButtonTheBuyPanel) {
    state().setPicks(testing::BrowseMarkets::picks(now()));
    state().setOppScan(AppState::OppScan{1, 3, now()});
    state().setRoute(Route::picks());
    const auto screen = load({1280, 1400});
    const auto rows = named(*screen, "pickRow");
    ASSERT_EQ(rows.size(), 4) << "the ended pick is hidden";
    const auto bets = named(*screen, "betButton");
    ASSERT_EQ(bets.size(), 4);
    EXPECT_EQ(bets[0]->property("text").toString(), "Bet");
    EXPECT_EQ(bets[1]->property("text").toString(), "Bet on Kalshi ↗");
    screen->click(*bets[0]);
    ASSERT_TRUE(state().buying());
    EXPECT_EQ(state().buying()->market.venueID, "701");
    state().closeBuy();
    screen->settle();

    screen->click(*named(*screen, "pickRow").front());
    EXPECT_EQ(state().route(), Route::live());
    EXPECT_EQ(state().live()->report->market.venueID, "701");
}

TEST_F(Browse, mistakesAScanRunsAgainstTheWorldWhenThePanelComesOnScreen) {
    // The scan begins by listing the markets: the listing waits until the test has looked, or a
    // fast machine would end the scan before it does.
    const auto listing = fixture.world().hold(testing::FakeWorld::Service::polymarket, isMarketListing);
    state().setRoute(Route::picks());
    const auto screen = load({1280, 1200});
    ASSERT_TRUE(eventually([&] { return listing->kept() > 0; })) << "no scan yet: showing the panel starts one";
    EXPECT_TRUE(state().scanningOpportunities());
    EXPECT_EQ(presenter<MistakesPresenter>(*screen).mode(), "loading");
    listing->release();
    ASSERT_TRUE(eventually([&] { return !state().scanningOpportunities(); }));
    screen->settle();
    ASSERT_TRUE(state().oppScan());
    auto& mistakes = presenter<MistakesPresenter>(*screen);
    EXPECT_TRUE(mistakes.mode() == "after" || mistakes.mode() == "rows") << mistakes.mode().toStdString();
    EXPECT_TRUE(screen->find(QStringLiteral("checkAgain")).isVisible());
}

TEST_F(Browse, mistakesRowsShowEightAndALegAsksAboutItsMarket) {
    std::vector<Opportunity> found;
    for (int i = 0; i < 14; ++i)
        for (auto mistake : testing::BrowseMarkets::mistakes(now())) {
            mistake.title += " " + std::to_string(i);
            found.push_back(mistake);
        }
    found.resize(14);
    state().setOpportunities(found);
    state().setOppScan(AppState::OppScan{60, 400, now()});
    state().setRoute(Route::picks());
    const auto screen = load({1280, 3000});
    EXPECT_FALSE(state().scanningOpportunities()) << "a fresh scan is kept";
    EXPECT_EQ(named(*screen, "opportunityRow").size(), 8);
    EXPECT_EQ(screen->find(QStringLiteral("mistakes")).property("count").toInt(), 14);

    screen->click(*named(*screen, "leg").front());
    EXPECT_EQ(state().route(), Route::live());
    EXPECT_EQ(state().live()->market, found.front().legs.front().market);
    state().stopAnalysis();
}

// A leg's name is cut only when its row has no room for it: on a wide page every name is whole.
TEST_F(Browse, mistakesALegNameThatFitsIsWhole) {
    state().setOpportunities(testing::BrowseMarkets::mistakes(now()));
    state().setOppScan(AppState::OppScan{60, 400, now()});
    state().setRoute(Route::picks());
    const auto screen = load({1280, 3000});
    const auto names = named(*screen, "legName");
    ASSERT_FALSE(names.isEmpty());
    for (const QQuickItem* name : names) {
        SCOPED_TRACE(name->property("text").toString().toStdString());
        EXPECT_FALSE(name->property("truncated").toBool());
    }
}

}  // namespace
}  // namespace ondrika
