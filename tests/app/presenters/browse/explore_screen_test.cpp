/*
 * Checks the market-browsing screen from two sides: through a presenter bound to an app state, and
 * through the static card functions that take markets and a fixed time. Most presenter tests build
 * an ExploreState from a list of markets, change the search, topic, venue, clock or market list,
 * and read back either the cards or the keyed row model behind the grid. The steps within such a
 * test build on each other, since search, venue and topic stay set until something changes them.
 * The static tests are mostly tables of cases around a limit, each with a named row.
 */
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/state/app_state.h"
#include "app/presenters/browse/asked_market.h"
#include "app/presenters/browse/explore_cards.h"
#include "app/presenters/browse/explore_presenter.h"
#include "app/state/flow_world.h"
#include "app/presenters/shared/market_pieces.h"
#include "app/support/state_harness.h"

namespace ondrika {
namespace {

using namespace std::chrono_literals;
using testing::StateHarness;

// A Yes/No market of one venue with its own id, trading `volume` a day.
Market browseMarket(Venue venue, const std::string& id, const std::string& question, double yes,
                    double volume = 5'000) {
    // The No price is derived as 1 - yes, so a Yes of 0.01 makes a market as decided as one of
    // 0.99. No end date, event or quote is set here; a test that needs one adds it to the returned
    // copy.
    Market market;
    market.venue = venue;
    market.venueID = id;
    market.question = question;
    market.outcomes = {{"Yes", yes, std::nullopt}, {"No", 1 - yes, std::nullopt}};
    market.volume24h = volume;
    return market;
}

// The state with no outside services: the presenter only reads it.
struct ExploreState {
    // The order of these members matters: the state is built from the harness's options, so the
    // harness comes first. Destruction runs the other way, so the presenter goes before the state
    // it holds a raw pointer to, and the state before the harness.
    StateHarness harness;
    std::unique_ptr<AppState> state = std::make_unique<AppState>(harness.options());
    ExplorePresenter presenter;

    // The markets go into the state before the presenter is attached, so the presenter's first
    // list is already the full one and not an empty list followed by a change.
    explicit ExploreState(std::vector<Market> markets) {
        state->setMarkets(std::move(markets));
        presenter.setState(state.get());
    }
    // Reads the harness's hand-moved clock, so an end date set relative to it stays exact until a
    // test advances the clock.
    TimePoint now() const { return harness.clock.now(); }

    // Lists the venue of each card in card order, duplicates included, so a comparison checks the
    // order and the number of cards as well as the venues. The names have the same spelling that
    // setVenue takes, such as "kalshi".
    std::vector<std::string> cardVenues() const {
        std::vector<std::string> venues;
        for (const auto& card : presenter.cards()) {
            const Market market = card.toMap().value("market").value<Market>();
            venues.push_back(VenueInfo::rawValue(market.venue));
        }
        return venues;
    }
};

std::vector<Market> threeVenues() {
    return {browseMarket(Venue::polymarket, "p1", "Will the city council pass the budget?", 0.55, 90'000),
            browseMarket(Venue::polymarket, "p2", "Will the striker score twice on Sunday?", 0.99, 80'000),
            browseMarket(Venue::kalshi, "K-RAIN", "Will it rain in Denver on Friday?", 0.40, 7'000),
            browseMarket(Venue::kalshi, "K-SNOW", "Will it snow in Denver on Friday?", 0.01, 6'000),
            browseMarket(Venue::kalshi, "K-WIND", "Will the wind pass 40 mph in Denver?", 0.02, 5'000),
            browseMarket(Venue::polymarketUS, "u1", "Will the home side win the derby?", 0.62, 4'000)};
}

TEST(Explore, TheVenueFilterKeepsThatVenuesCardsTilesAndHiddenCountAndAllBringsEveryVenueBack) {
    ExploreState s(threeVenues());
    EXPECT_EQ(s.cardVenues(), (std::vector<std::string>{"polymarket", "kalshi", "polymarketus"}));
    EXPECT_EQ(s.presenter.hiddenCount(), 3);

    // Of the three decided markets the striker is on another venue, so the count falls from 3 to 2
    // and the rain is the one card left.
    s.presenter.setVenue("kalshi");
    EXPECT_EQ(s.cardVenues(), (std::vector<std::string>{"kalshi"}));
    EXPECT_EQ(s.presenter.hiddenCount(), 2) << "the snow and the wind markets";
    // Without this check the loop below would pass on an empty tile list and prove nothing about
    // the filter.
    ASSERT_FALSE(s.presenter.tiles().isEmpty());
    for (const auto& tile : s.presenter.tiles())
        EXPECT_EQ(tile.toMap().value("market").value<Market>().venue, Venue::kalshi);

    s.presenter.setVenue("");
    EXPECT_EQ(s.cardVenues().size(), 3u);
    EXPECT_EQ(s.presenter.hiddenCount(), 3);
}

TEST(Explore, ASearchOfOneSpaceGoesToTheMatcherAndShowsTheEmptyStateWithNoChipSelected) {
    ExploreState s(threeVenues());
    // A space counts as a search although it has no word in it: it matches no market, and the
    // tiles and the chosen chip go away as they do for typed text.
    s.presenter.setSearch(" ");
    EXPECT_TRUE(s.presenter.cards().isEmpty());
    EXPECT_EQ(s.presenter.mode(), "empty");
    EXPECT_FALSE(s.presenter.showTiles());
    EXPECT_EQ(s.presenter.chosenChip(), "") << "no chip shows chosen";
    EXPECT_EQ(s.presenter.hiddenCount(), 3) << "the hidden count shows during a search too";

    // A search ignores the topic and shows decided markets that match; the chip ends it.
    s.presenter.setTopic("Politics");
    // The striker stands at 0.99, so its topic list hides it and only a search brings it up
    // without the decided switch. The id joins the venue's name and the market's own id with a
    // colon.
    s.presenter.setSearch("striker score");
    ASSERT_EQ(s.presenter.cards().size(), 1);
    EXPECT_EQ(s.presenter.cards().front().toMap().value("id").toString(), "polymarket:p2");
    // chooseTopic is what a chip does: it clears the search as well as picking the topic.
    // setTopic, used above, is no substitute when a test needs the search ended.
    s.presenter.chooseTopic("Trending");
    EXPECT_EQ(s.presenter.search(), "");
    EXPECT_EQ(s.presenter.chosenChip(), "Trending");
    EXPECT_TRUE(s.presenter.showTiles());
}

TEST(Explore, TheCardsOfATypedSearchShowAtOnceAndEveryOtherNewListComesIn) {
    ExploreState s(threeVenues());
    EXPECT_TRUE(s.presenter.revealCards()) << "the first list";
    // One change after another, each with whether its list's cards come in.
    const struct {
        // Each row changes the state the row before it left, so the order of rows is part of the
        // test. The venue, for example, is set while "wind" is still the search, and the new
        // market list arrives while "denver" is. Both still reveal their cards, which shows that
        // the kind of the last change decides and not whether a search is in place.
        const char* change;
        std::function<void(ExploreState&)> make;
        bool reveal;
    } steps[] = {
        {"a key typed", [](ExploreState& e) { e.presenter.setSearch("d"); }, false},
        {"the next key", [](ExploreState& e) { e.presenter.setSearch("denver"); }, false},
        {"the search taken back to nothing", [](ExploreState& e) { e.presenter.setSearch(""); }, false},
        {"a search again", [](ExploreState& e) { e.presenter.setSearch("rain"); }, false},
        {"a chip ending the search", [](ExploreState& e) { e.presenter.chooseTopic("Trending"); }, true},
        {"a search", [](ExploreState& e) { e.presenter.setSearch("wind"); }, false},
        {"a venue", [](ExploreState& e) { e.presenter.setVenue("kalshi"); }, true},
        {"a search", [](ExploreState& e) { e.presenter.setSearch("snow"); }, false},
        {"the decided switch", [](ExploreState& e) { e.presenter.setShowDecided(true); }, true},
        {"a search", [](ExploreState& e) { e.presenter.setSearch("denver"); }, false},
        {"a new market list", [](ExploreState& e) { e.state->setMarkets(threeVenues()); }, true},
    };
    // The flag is read right after each change, before another one can replace it.
    for (const auto& step : steps) {
        step.make(s);
        EXPECT_EQ(s.presenter.revealCards(), step.reveal) << step.change;
    }
}

// The wind market's question has "Denver" but not "Friday", and it is still kept, in last place: a
// market need not hold every word to match. The two that hold both words come first, the rain with
// the higher volume ahead of the snow.
TEST(Explore, ASearchKeepsTheChosenVenuesMatchesInRankOrder) {
    ExploreState s(threeVenues());
    s.presenter.setVenue("kalshi");
    s.presenter.setSearch("Denver Friday");
    std::vector<QString> ids;
    for (const auto& card : s.presenter.cards()) ids.push_back(card.toMap().value("id").toString());
    EXPECT_EQ(ids, (std::vector<QString>{"kalshi:K-RAIN", "kalshi:K-SNOW", "kalshi:K-WIND"}));
}

TEST(Explore, ATopicOfAHundredAndTwentyItemsShowsNinetyAndCardsFromTheTenthComeInAtOnce) {
    // Each volume is one less than the last, 10,000 down to 9,881, so no two markets tie, and a
    // price of 0.5 keeps all of them undecided.
    std::vector<Market> markets;
    for (int i = 0; i < 120; ++i)
        markets.push_back(browseMarket(Venue::polymarket, "m" + std::to_string(i),
                                       "Will item number " + std::to_string(i) + " ship?", 0.5, 10'000 - i));
    ExploreState s(markets);
    // The items keep the full 120 while the cards stop at the cap, so the cut is made when cards
    // are built from items and not when the topic is worked out.
    EXPECT_EQ(s.presenter.items().size(), 120u);
    ASSERT_EQ(s.presenter.cards().size(), ExplorePresenter::cardCap);
    // The delays grow by 0.05 a card: the first waits 0.05 and the ninth, at index 8, waits 9 ×
    // 0.05 = 0.45. The tenth would wait 0.5 by that rule but gets 0, so a long list is not held
    // back card by card.
    EXPECT_DOUBLE_EQ(s.presenter.cards()[0].toMap().value("delay").toDouble(), 0.05);
    EXPECT_DOUBLE_EQ(s.presenter.cards()[8].toMap().value("delay").toDouble(), 0.45);
    EXPECT_DOUBLE_EQ(s.presenter.cards()[9].toMap().value("delay").toDouble(), 0);
}

TEST(Explore, TheHiddenCountCoversTheWholePoolOnEveryTopicAndGoesOnceShown) {
    ExploreState s(threeVenues());
    // The topics differ in which cards they list, yet the count stays at 3 on each, because it is
    // taken over the venue's whole pool and not over the topic's own list.
    for (const char* topic : {"Trending", "Ending soon", "Big movers", "Culture"}) {
        SCOPED_TRACE(topic);
        s.presenter.setTopic(topic);
        EXPECT_EQ(s.presenter.hiddenCount(), 3);
    }
    EXPECT_EQ(s.presenter.hiddenText(),
              "3 almost-decided markets hidden (above 97% or below 3%). Show them");
    // One market takes the singular noun, and a count in the thousands gets a separator.
    EXPECT_EQ(ExploreCards::hiddenText(1), "1 almost-decided market hidden (above 97% or below 3%). Show them");
    EXPECT_EQ(ExploreCards::hiddenText(1200), "1,200 almost-decided markets hidden (above 97% or below 3%). Show them");
    s.presenter.setTopic("Trending");
    // The topic goes back to Trending before this count is taken, so both sizes are of the same
    // topic. The three hidden markets then join the three shown, and the hidden count drops to 0.
    const auto before = s.presenter.cards().size();
    s.presenter.setShowDecided(true);
    EXPECT_EQ(s.presenter.hiddenCount(), 0);
    EXPECT_EQ(s.presenter.cards().size(), before + 3);
}

// A card's value in the grid's model, by role name.
QVariant gridValue(KeyedListModel& model, int row, const QByteArray& role) {
    // Looks the role up backwards, from its name to its number, as the model's own data() takes
    // only numbers. A name the model does not have gives QHash's default of 0, which is
    // Qt::DisplayRole, so a misspelt role raises no error here.
    return model.data(model.index(row), model.roleNames().key(role));
}

TEST(Explore, TheGridsModelKeepsTheCardsASearchKeepsAndTheirTextsFollowTheClockAndTheMarkets) {
    auto markets = threeVenues();
    ExploreState s(markets);
    // The end date hangs on the harness's clock, which exists only once the state is built, so the
    // markets are changed and set a second time. The half hour keeps the end away from a whole
    // hour: 3 h 30 min is written as 3 h.
    markets[2].endDate = s.now() + 3h + 30min;  // the rain
    s.state->setMarkets(markets);
    KeyedListModel& model = *s.presenter.cardModel();
    // The counters start after both market lists are in, so they see only the row changes the
    // searches make. Qt gives the first and last row inclusively, hence the + 1: rows 1 to 2 are
    // two rows.
    int inserted = 0, removed = 0;
    QObject::connect(&model, &QAbstractItemModel::rowsInserted,
                     [&](const QModelIndex&, int first, int last) { inserted += last - first + 1; });
    QObject::connect(&model, &QAbstractItemModel::rowsRemoved,
                     [&](const QModelIndex&, int first, int last) { removed += last - first + 1; });

    // The grid goes from budget, rain and derby to rain, snow and wind. The rain's row is in both
    // lists and must stay; only the budget and the derby are removed.
    s.presenter.setSearch("Denver Friday");
    ASSERT_EQ(model.count(), 3);
    EXPECT_EQ(model.id(0), "kalshi:K-RAIN");
    EXPECT_EQ(gridValue(model, 0, "meta").toString(), "Kalshi · 7K contracts today · ends in 3 h");
    EXPECT_EQ(gridValue(model, 0, "kind").toString(), "ring");
    EXPECT_EQ(gridValue(model, 0, "rungs").toList().size(), 0) << "every card has every role";
    // Remembers the insert count after the first search, so later checks can show that no further
    // row was added, whatever the first search needed.
    const int afterSearch = inserted;

    // The same matches for a longer text: every row stays.
    s.presenter.setSearch("denver friday");
    EXPECT_EQ(inserted, afterSearch);
    EXPECT_EQ(removed, 2) << "only the topic's other two cards went, at the first search";

    // Two hours on, the next list writes the times again.
    s.harness.clock.advance(std::chrono::seconds(7200));
    // The 3 h 30 min are down to 1 h 30 min, written as 1 h. Only the case of the words differs
    // from the search before, so the matches are the same and the card is a kept one.
    s.presenter.setSearch("Denver Friday");
    EXPECT_EQ(gridValue(model, 0, "meta").toString(), "Kalshi · 7K contracts today · ends in 1 h");

    // A new price for a card on screen reaches it in its row.
    markets[2].outcomes = {{"Yes", 0.7, std::nullopt}, {"No", 0.3, std::nullopt}};
    // The lead changes sides as well as size: No led at 60% before, and Yes now leads at 70%. The
    // insert count shows that the row was updated and not replaced by a new one.
    s.state->setMarkets(markets);
    EXPECT_EQ(inserted, afterSearch);
    ASSERT_EQ(model.id(0), "kalshi:K-RAIN");
    EXPECT_EQ(gridValue(model, 0, "leadFigure").toString(), "70%");
    // The presenter's card list and the grid's model are two views of the same cards, and a price
    // that reached only one of them would fail here.
    EXPECT_EQ(s.presenter.cards().front().toMap().value("leadFigure").toString(), "70%");
}

// Emptying the search gives the topic's list as it stands then, though the clock and the markets
// moved on while the search was typed.
TEST(Explore, EmptyingTheSearchGivesTheTopicsListAsItStandsThen) {
    auto markets = threeVenues();
    ExploreState s(markets);
    markets[0].endDate = s.now() + 1h;  // the budget
    markets[2].endDate = s.now() + 3h;  // the rain
    markets[5].endDate = s.now() + 2h;  // the derby
    s.state->setMarkets(markets);
    KeyedListModel& model = *s.presenter.cardModel();
    // Reads the ids from the grid's model and not from the presenter's card list, so it checks the
    // order of the rows after they were inserted, moved or removed.
    const auto shown = [&] {
        std::vector<std::string> ids;
        for (int row = 0; row < model.count(); ++row) ids.push_back(model.id(row).toStdString());
        return ids;
    };
    using Ids = std::vector<std::string>;
    s.presenter.setTopic("Ending soon");
    // Sorted by end: the budget in 1 h, the derby in 2 h, the rain in 3 h. The other three markets
    // are decided and still hidden.
    EXPECT_EQ(shown(), (Ids{"polymarket:p1", "polymarketus:u1", "kalshi:K-RAIN"}));

    s.presenter.setSearch("Denver");
    // After 90 minutes the budget's end is half an hour past, while the derby has 30 minutes left
    // and the rain 90. A topic list saved from before the search would still hold the budget.
    s.harness.clock.advance(90min);
    s.presenter.setSearch("");
    EXPECT_EQ(shown(), (Ids{"polymarketus:u1", "kalshi:K-RAIN"})) << "the budget's end has passed";

    s.presenter.setSearch("derby");
    // The derby moves to 5 h from the present time, behind the rain, which still has 90 minutes.
    // The change comes while the search is on, so the topic's order must be worked out again when
    // the search ends.
    markets[5].endDate = s.now() + 5h;
    s.state->setMarkets(markets);
    s.presenter.setSearch("");
    EXPECT_EQ(shown(), (Ids{"kalshi:K-RAIN", "polymarketus:u1"})) << "the derby now ends later";

    s.presenter.setSearch("Denver");
    // The switch is turned on during a search and must still count once the search is emptied. The
    // five are the rain, the derby and the three decided markets, which have no end date and so
    // count as not ended.
    s.presenter.setShowDecided(true);
    s.presenter.setSearch("");
    EXPECT_EQ(shown().size(), 5u) << "the decided ones that have not ended, shown";
    s.presenter.setTopic("Trending");
    EXPECT_EQ(shown().size(), 6u) << "every market, the ended budget too";
}

// A card a later list keeps is not worked out again, but its meta line, which names the time
// left, follows the clock on either kind of card.
TEST(Explore, AKeptCardsMetaLineFollowsTheClock) {
    // One lone Kalshi market gives a ring card, and two markets that share an event give one bars
    // card. Three markets thus make two cards, one of each kind.
    std::vector<Market> markets = {browseMarket(Venue::kalshi, "K-RAIN", "Will it rain in Denver on Friday?", 0.4)};
    for (const char* inches : {"2", "4"}) {
        Market snow = browseMarket(Venue::polymarket, std::string("snow-") + inches,
                                   std::string("Will Denver get more than ") + inches + " inches of snow on Friday?", 0.3);
        snow.eventSlug = "denver-snow";
        snow.eventTitle = "Denver snow on Friday?";
        snow.groupLabel = std::string(inches) + " in";
        markets.push_back(snow);
    }
    ExploreState s(markets);
    markets[0].endDate = s.now() + 3h + 30min;
    markets[1].endDate = markets[2].endDate = s.now() + 5h + 30min;
    s.state->setMarkets(markets);
    KeyedListModel& model = *s.presenter.cardModel();
    // Finds a card by its kind, so the test does not depend on which of the two ranks first. An
    // absent kind gives an empty string, which no expected line equals.
    const auto metaOf = [&](const char* kind) {
        for (int row = 0; row < model.count(); ++row)
            if (gridValue(model, row, "kind").toString() == kind) return gridValue(model, row, "meta").toString();
        return QString();
    };

    s.presenter.setSearch("Denver Friday");
    ASSERT_EQ(model.count(), 2);
    EXPECT_EQ(metaOf("ring"), "Kalshi · 5K contracts today · ends in 3 h");
    EXPECT_EQ(metaOf("bars"), "Polymarket · 2 outcomes · ends in 5 h");

    // Both ends come two hours nearer: 3 h 30 min becomes 1 h 30 min and 5 h 30 min becomes 3 h 30
    // min. The lower-case search finds the same two cards, so only their meta lines have a reason
    // to change.
    s.harness.clock.advance(2h);
    s.presenter.setSearch("denver friday");
    EXPECT_EQ(metaOf("ring"), "Kalshi · 5K contracts today · ends in 1 h");
    EXPECT_EQ(metaOf("bars"), "Polymarket · 2 outcomes · ends in 3 h");
}

// A kept card's meta line is written again as soon as the minute it counts turns, not a moment
// later.
TEST(Explore, AKeptCardsMetaLineTurnsWithTheMinuteItNames) {
    Market rain = browseMarket(Venue::kalshi, "K-RAIN", "Will it rain in Denver on Friday?", 0.4);
    ExploreState s({rain});
    // With 2 min 30 s to go, the count of whole minutes must turn once 30 s have passed. The two
    // clock steps below stop just short of that moment and just after it.
    rain.endDate = s.now() + 2min + 30s;
    s.state->setMarkets({rain});
    KeyedListModel& model = *s.presenter.cardModel();
    // Sets a search and gives the one card's meta line. Callers switch between "Denver" and
    // "denver", so the text differs each time while the match stays. The "no card" text makes a
    // lost match readable in the failure message.
    const auto searchFor = [&](const char* words) {
        s.presenter.setSearch(words);
        return model.count() == 1 ? gridValue(model, 0, "meta").toString() : QStringLiteral("no card");
    };

    EXPECT_EQ(searchFor("Denver"), "Kalshi · 5K contracts today · ends in 2 min");
    // 29.5 s on, 2 min 0.5 s are left, still two whole minutes. A further 0.6 s leaves 1 min 59.9
    // s, so the line must now say 1 min, though the card itself has been kept throughout.
    s.harness.clock.advance(29'500ms);
    EXPECT_EQ(searchFor("denver"), "Kalshi · 5K contracts today · ends in 2 min");
    s.harness.clock.advance(600ms);
    EXPECT_EQ(searchFor("Denver"), "Kalshi · 5K contracts today · ends in 1 min");
}

// A ring card tells a screen reader, in one line, what it shows: the title, the lead, the other
// outcomes, the lead's cost, the meta line and the change; and the line follows the meta line.
TEST(Explore, ARingCardsSpokenLineSaysWhatItShowsAndFollowsTheClock) {
    Market rain = browseMarket(Venue::kalshi, "K-RAIN", "Will it rain in Denver on Friday?", 0.4, 50'000);
    rain.priceChange24h = -0.06;  // the Yes price fell six points: the lead, No, rose six
    // The lead is No, and its cost comes from the Yes bid: 1 - 0.39 = 0.61, spoken as 61.0¢. The
    // ask of 0.41 plays no part in that, and a fee rate of 0 adds nothing.
    rain.bestAsk = 0.41;
    rain.bestBid = 0.39;
    rain.takerFeeRate = 0;
    Market bare = browseMarket(Venue::polymarket, "bare", "Will anything happen?", 0.5);
    bare.outcomes.clear();
    ExploreState s({rain, bare});
    // A second list is needed because the end date depends on the clock inside the state built
    // from the first one.
    std::vector<Market> markets = {rain, bare};
    markets[0].endDate = s.now() + 3h + 30min;
    s.state->setMarkets(markets);
    s.presenter.setShowDecided(true);  // a market without outcomes counts as decided
    // Matches the end of the id, as the model's ids carry the venue in front, such as
    // "kalshi:K-RAIN".
    const auto spoken = [&](const char* id) {
        KeyedListModel& model = *s.presenter.cardModel();
        for (int row = 0; row < model.count(); ++row)
            if (model.id(row).endsWith(QLatin1String(id))) return gridValue(model, row, "spoken").toString();
        return QStringLiteral("no card");
    };

    EXPECT_EQ(spoken("K-RAIN"), "Will it rain in Denver on Friday?, 60% No, Yes 40%, No: 61.0¢ a share after fees, "
                                "Kalshi · 50K contracts today · ends in 3 h, +6 pts");
    EXPECT_EQ(spoken("bare"), "Will anything happen?, —, Polymarket · $5K today") << "no lead, cost or change to say";

    s.harness.clock.advance(2h);
    // The rain is kept by this search, so its spoken line must be renewed along with the meta line
    // inside it: 3 h has become 1 h while the other parts stay word for word.
    s.presenter.setSearch("Denver");
    EXPECT_EQ(spoken("K-RAIN"), "Will it rain in Denver on Friday?, 60% No, Yes 40%, No: 61.0¢ a share after fees, "
                                "Kalshi · 50K contracts today · ends in 1 h, +6 pts");
}

TEST(Explore, TheSkeletonShowsOnlyWhileTheFirstListLoads) {
    // Built by hand because ExploreState sets its markets before attaching the presenter, which
    // would skip the states this test looks at: no list at all, then a first load.
    StateHarness harness;
    AppState state(harness.options());
    ExplorePresenter presenter;
    presenter.setState(&state);
    EXPECT_EQ(presenter.mode(), "empty");
    state.setMarketsLoading(true);
    EXPECT_EQ(presenter.mode(), "loading");
    state.setMarkets(threeVenues());
    EXPECT_EQ(presenter.mode(), "cards") << "a refresh over a list keeps the grid";
    // No market in the list belongs to this venue, so the filter leaves no cards and the mode
    // turns to empty although the state still holds markets.
    presenter.setVenue("other");
    EXPECT_EQ(presenter.mode(), "empty");
}

TEST(Explore, EndsTextAtItsLimits) {
    // Sixty days on from this date is 9 May 2026, which gives the month in the 60-day row.
    const TimePoint now = testing::at("2026-03-10T12:00:00Z");
    struct Case {
        const char* name;
        double seconds;
        std::optional<std::string> text;
    };
    // The rows sit on both sides of each change of unit. Counts are cut down, not rounded: 3599 s
    // is 59 min and 86399 s is 23 h. Below one minute the text still says 1 min and never 0. From
    // one day up to two it says tomorrow, then counts days, and from 60 days on it names only the
    // month and year.
    const Case cases[] = {
        {"30 s", 30, "ends in 1 min"},
        {"a second under an hour", 3599, "ends in 59 min"},
        {"an hour", 3600, "ends in 1 h"},
        {"a second under a day", 86399, "ends in 23 h"},
        {"a day", 86400, "ends tomorrow"},
        {"a day and a half", 129600, "ends tomorrow"},
        {"two days", 172800, "ends in 2 days"},
        {"59 days 23 h", 59 * 86400 + 23 * 3600, "ends in 59 days"},
        {"60 days", 60 * 86400, "ends May 2026"},
        {"a second ago", -1, "end date passed, awaiting result"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A count of seconds held as a double does not convert to the clock's own duration by
        // itself, so the cast is spelled out.
        const TimePoint end = now + std::chrono::duration_cast<TimePoint::duration>(std::chrono::duration<double>(c.seconds));
        EXPECT_EQ(ExploreCards::endsText(end, now, "en_US"), c.text);
    }
    EXPECT_EQ(ExploreCards::endsText(std::nullopt, now, "en_US"), std::nullopt);
}

TEST(Explore, WhenTextTakesTheEarliestEndingMarketAndItsGame) {
    const TimePoint now = testing::at("2026-03-10T12:00:00Z");
    // The two base markets pull in different directions: this one ends first, in 3 h, and has no
    // game, while the next starts a game in 90 s but ends only in 72 h. Together they show that
    // the market is picked by its end and only then asked about its game.
    Market soonEnd = browseMarket(Venue::polymarket, "a", "Will A win?", 0.5);
    soonEnd.endDate = now + 3h;
    Market soonStart = browseMarket(Venue::polymarket, "b", "Will B win?", 0.5);
    soonStart.endDate = now + 72h;
    soonStart.gameStartTime = now + 90s;
    // The end is put 100 days off, so the "game over" text can come only from the status and not
    // from a date that has passed.
    Market ended = soonEnd;
    ended.gameStatus = GameStatus::ended;
    ended.endDate = now + 2400h;
    Market started = soonEnd;
    started.gameStartTime = now - 1s;
    struct Case {
        const char* name;
        std::vector<Market> markets;
        std::optional<std::string> text;
    };
    const Case cases[] = {
        {"earliest end wins over an earlier start", {soonStart, soonEnd}, "ends in 3 h"},
        {"a game starting in 90 s", {soonStart}, "starts in 1 min"},
        {"an ended game", {ended}, "game over, awaiting result"},
        {"a game that started a second ago", {started}, std::nullopt},
        {"nothing", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ExploreCards::whenText(c.markets, now, "en_US"), c.text);
    }
}

TEST(Explore, AMetaLineStandsUntilTheNextMinuteItCounts) {
    // Twenty seconds past the minute, so the clock's next minute is 40 s away. This is the answer
    // when no date sets an earlier turn.
    const TimePoint now = testing::at("2026-03-10T12:00:20Z");
    // Turns seconds from now into a time. The fractions used, .5 and .25, are exact in binary, so
    // the results can be compared for equality.
    const auto in = [&](double seconds) {
        return now + std::chrono::duration_cast<TimePoint::duration>(std::chrono::duration<double>(seconds));
    };
    Market plain = browseMarket(Venue::polymarket, "a", "Will A win?", 0.5);
    Market ending = plain;
    // 150.5 s reads as 2 min until exactly 120 s are left, which is 150.5 - 120 = 30.5 s from now.
    ending.endDate = in(150.5);
    Market endingOnTheMinute = plain;
    endingOnTheMinute.endDate = in(180);
    Market game = plain;
    // Two counts run here. The start, 95 s off, turns when 60 s are left, in 35 s; the end, 72 h
    // and 7 s off, falls below 72 h in 7 s. The earlier one sets the limit.
    game.gameStartTime = in(95);
    game.endDate = in(72 * 3600 + 7);
    Market passed = plain;
    passed.endDate = in(-10.25);
    struct Case {
        const char* name;
        std::vector<Market> markets;
        double standsFor;  // seconds
    };
    const Case cases[] = {
        {"no dates: the clock's next minute", {plain}, 40},
        {"an end: the next whole minute before it", {ending}, 30.5},
        {"an end a whole number of minutes away: its count drops now", {endingOnTheMinute}, 0},
        {"a game's start and its end: the earlier turn", {game}, 7},
        {"a passed end no longer counts", {passed}, 40},
        {"two markets: the earlier turn", {plain, ending}, 30.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ExploreCards::metaStandsUntil(c.markets, now), in(c.standsFor));
    }
}

TEST(Explore, ACardBuildsAGameTagOnlyWhenOneOfItsMarketsCanEverShowOne) {
    // A card without a game builds no tag: the flag must hold wherever the tag itself shows, at
    // any hour of the days around the game.
    const TimePoint now = testing::at("2025-12-14T12:00:00Z");
    const Market plain = browseMarket(Venue::polymarket, "p", "Will P?", 0.5);
    Market live = plain;
    live.gameStatus = GameStatus::live;
    Market starting = plain;
    starting.gameStartTime = now + 5h;
    // This market has neither a status nor a start time, so its tag can come only from its Kalshi
    // identifiers. The rain market below has the same date in its own and must still not pass for
    // a game.
    Market kalshiGame = browseMarket(Venue::kalshi, "KXNFLGAME-25DEC14NYGWAS-NYG", "Will New York win?", 0.5);
    kalshiGame.eventSlug = "KXNFLGAME-25DEC14NYGWAS";
    Market kalshiOther = browseMarket(Venue::kalshi, "KXRAIN-25DEC14-T1", "Will it rain?", 0.5);
    kalshiOther.eventSlug = "KXRAIN-25DEC14";
    struct Case {
        const char* name;
        std::vector<Market> markets;
        bool game;
    };
    const Case cases[] = {
        {"a plain market", {plain}, false},
        {"no markets", {}, false},
        {"a game being played", {live}, true},
        {"a game with a start time", {starting}, true},
        {"a Kalshi game, played today", {kalshiGame}, true},
        {"a Kalshi event that is no game", {kalshiOther}, false},
        {"an event with one game among its markets", {plain, starting}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ExploreCards::mayShowGameTag(c.markets), c.game);
        bool tagged = false;
        // Tries every hour from two days before to two days after, both ends included, and keeps
        // the result once a tag has shown. One time alone would not do, as a tag may show at some
        // hours and not at others.
        for (auto hour = -48h; hour <= 48h; hour += 1h) tagged = tagged || GameTag::tag(c.markets, now + hour).has_value();
        EXPECT_EQ(tagged, c.game) << "the flag follows whether the tag ever shows";
    }
}

TEST(Explore, TradedTodayFollowsTheFirstMarketsVenue) {
    const Market us = browseMarket(Venue::polymarketUS, "u", "Will U?", 0.5, 9'000);
    const Market poly = browseMarket(Venue::polymarket, "p", "Will P?", 0.5, 1'250'000);
    const Market kalshi = browseMarket(Venue::kalshi, "K", "Will K?", 0.5, 3'000);
    // The Polymarket market in second place has a volume that could be shown, but the first
    // market's venue decides and gives no text.
    EXPECT_EQ(ExploreCards::tradedToday({us, poly}, false), std::nullopt) << "a list starting with a US market";
    EXPECT_EQ(ExploreCards::tradedToday({poly}, false), "$1.2M traded today");
    // Kalshi's volume is worded as a number of contracts, without a dollar sign, where
    // Polymarket's is an amount of money.
    EXPECT_EQ(ExploreCards::tradedToday({kalshi}, true), "3K contracts today");
    EXPECT_EQ(ExploreCards::tradedToday({}, true), std::nullopt);
}

TEST(Explore, TheBiggestRiserSkipsBigJumpsEndingWithinTheWeek) {
    const TimePoint now = testing::at("2026-03-10T12:00:00Z");
    // Price, quotes, volume and liquidity are the same for all cases, so only the size of the
    // change and the time to the end can make the tile appear or vanish.
    const auto riser = [&](double change, std::chrono::hours ends) {
        Market market = browseMarket(Venue::polymarket, "r", "Will the riser rise?", 0.6, 50'000);
        market.priceChange24h = change;
        market.bestBid = 0.59;
        market.bestAsk = 0.61;
        market.liquidity = 20'000;
        market.endDate = now + ends;
        return market;
    };
    struct Case {
        const char* name;
        double change;
        std::chrono::hours ends;
        std::optional<std::string> value;
    };
    // The same 0.45 jump is left out five days before the end and shown ten days before it. With
    // five days left, 0.4 is still too big while 0.12 passes, so it takes both a big jump and a
    // near end to lose the tile.
    const Case cases[] = {
        {"0.45 ending in five days", 0.45, 5 * 24h, std::nullopt},
        {"0.45 ending in ten days", 0.45, 10 * 24h, "+45 pts"},
        {"0.4 ending in five days", 0.4, 5 * 24h, std::nullopt},
        {"0.12 ending in five days", 0.12, 5 * 24h, "+12 pts"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<std::string> value;
        // Looks for the tile by its label, since its place depends on which other tiles exist. If
        // there is none, the value stays empty, which is what the left-out cases expect.
        for (const auto& tile : ExploreCards::heroTiles({riser(c.change, c.ends)}, now, "en_US"))
            if (tile.label == "Biggest riser") value = tile.value;
        EXPECT_EQ(value, c.value);
    }
}

TEST(Explore, TheBusiestTileNamesTheYesPriceWhileTheRingShowsTheLeader) {
    const TimePoint now = testing::at("2026-03-10T12:00:00Z");
    Market noLeads = browseMarket(Venue::polymarket, "n", "Will the bill pass?", 0.3);
    // One second over 48 h, so the time left is safely past the two-day mark and reads as 2 days.
    noLeads.endDate = now + 48h + 1s;
    const auto tiles = ExploreCards::heroTiles({noLeads}, now, "en_US");
    ASSERT_EQ(tiles.size(), 2u) << "no riser: busiest and ending soonest stand alone";
    // The tile names Yes at 30% although No leads, while the ring card made from the same market
    // below shows No at 70%. The two figures are meant to differ.
    EXPECT_EQ(tiles[0].value, "30% Yes");
    EXPECT_EQ(tiles[1].label, "Ending soonest");
    EXPECT_EQ(tiles[1].value, "2 days");
    const auto ring = ExploreCards::ringCard(noLeads, now, "en_US");
    EXPECT_EQ(ring.leadFigure, "70%");
    EXPECT_EQ(ring.leadName, "No");
    EXPECT_EQ(ring.segments.back().tone, "lavender");
    // At 0.99 the only market counts as decided, so no tile is made for it, not even the one for
    // the busiest.
    EXPECT_EQ(ExploreCards::heroTiles({browseMarket(Venue::polymarket, "d", "Decided?", 0.99)}, now, "en_US").size(), 0u);
}

TEST(Explore, TheTilesTheBarsAndTheRingReadOneMarketsPriceAsTheSameWholePercent) {
    // Prices half-way between two whole percents, as venues quote them in tenths of a cent.
    const TimePoint now = testing::at("2026-03-10T12:00:00Z");
    struct Case {
        double yes;
        const char* percent;
    };
    // Halves go up: 8.5 becomes 9 and 62.5 becomes 63. 0.125 and 0.625 are exact in binary, so
    // rounding halves to the even number would give 12% and 62% and be caught here.
    for (const Case c : {Case{0.085, "9%"}, Case{0.125, "13%"}, Case{0.625, "63%"}, Case{0.995, "100%"},
                         Case{0.3, "30%"}}) {
        SCOPED_TRACE(c.yes);
        Market market = browseMarket(Venue::polymarket, "h", "Will it rain on the parade?", c.yes, 90'000);
        market.groupLabel = "Parade";
        market.eventTitle = "Parades";
        Market other = browseMarket(Venue::polymarket, "o", "Will it snow on the parade?", 0.5);
        other.groupLabel = "Snow";
        other.eventTitle = "Parades";
        const auto ring = ExploreCards::ringCard(market, now, "en_US");
        ASSERT_FALSE(ring.outcomes.empty());
        // The first outcome is Yes even where No leads, as at 0.085, so this compares the Yes
        // price and not the lead figure.
        EXPECT_EQ(ring.outcomes[0].percent, c.percent);
        const auto tiles = ExploreCards::heroTiles({market}, now, "en_US");
        // The 0.995 case is decided and gets no tile, so only its ring and its bars can be
        // compared.
        if (c.yes < 0.97) {
            ASSERT_FALSE(tiles.empty());
            EXPECT_EQ(tiles[0].value, std::string(c.percent) + " Yes");
        }
        const auto bars = ExploreCards::barsCard(ExploreItem::event("Parades", {market, other}), now, "en_US");
        ASSERT_FALSE(bars.rungs.empty());
        EXPECT_EQ(bars.rungs[0].percent, c.percent);
    }
}

TEST(Explore, BarsStandAtLeastSixteenHighGrownAndTwelveBefore) {
    // The flag tells the grown bar from the one before growing, and each has its own floor. A
    // price of 0.05 falls under both and gives 16 and 12, while 0.8 is far above the floor and
    // gives 120.
    EXPECT_DOUBLE_EQ(ExploreCards::barHeight(0.05, true), 16);
    EXPECT_DOUBLE_EQ(ExploreCards::barHeight(0.05, false), 12);
    EXPECT_DOUBLE_EQ(ExploreCards::barHeight(0.8, true), 120);

    std::vector<Market> event;
    // Eight markets of one event, priced from 0.05 to 0.40. The card draws five of them, but its
    // meta line still counts all eight outcomes.
    for (int i = 0; i < 8; ++i) {
        Market market = browseMarket(Venue::polymarket, "e" + std::to_string(i), "Who wins seat " + std::to_string(i) + "?",
                                     0.1 * (i + 1) / 2);
        market.groupLabel = "Seat " + std::to_string(i);
        market.eventTitle = "Seats";
        market.eventSlug = "seats";
        event.push_back(market);
    }
    const auto card = ExploreCards::barsCard(ExploreItem::event("Seats", event), testing::at("2026-03-10T12:00:00Z"), "en_US");
    EXPECT_EQ(card.rungs.size(), 5u);
    EXPECT_EQ(card.meta, "Polymarket · 8 outcomes");
}

TEST(Explore, ALadderCardShowsTheFiveRungsAroundEvenAndAnotherEventItsFirstFive) {
    const std::vector<double> prices = {0.97, 0.95, 0.9, 0.85, 0.8, 0.7, 0.52, 0.3, 0.1};
    std::vector<Market> markets;
    // Builds two events with the same nine prices, their markets mixed in the list. One has price
    // levels from $90k to $170k as labels, the other single letters, so a different choice of
    // rungs cannot come from the prices.
    for (std::size_t i = 0; i < prices.size(); ++i) {
        const std::string level = std::to_string(90 + 10 * i);
        Market rung = browseMarket(Venue::polymarket, "b" + level, "Bitcoin above $" + level + "k on June 30?",
                                   prices[i], 50'000);
        rung.eventTitle = "Bitcoin on June 30";
        rung.groupLabel = "$" + level + "k";
        markets.push_back(rung);
        Market name = browseMarket(Venue::polymarket, "n" + std::to_string(i), "Will candidate " +
                                   std::string(1, static_cast<char>('A' + i)) + " win?", prices[i], 40'000);
        name.eventTitle = "Who wins";
        name.groupLabel = std::string(1, static_cast<char>('A' + i));
        markets.push_back(name);
    }
    ExploreState s(markets);
    // Gives the market ids of the rungs on the card with this title, in drawing order, or an empty
    // list if there is no such card.
    const auto shownOf = [&](const std::string& title) {
        std::vector<std::string> shown;
        for (const auto& card : s.presenter.cards()) {
            if (card.toMap().value("title").toString().toStdString() != title) continue;
            for (const auto& rung : card.toMap().value("rungs").toList())
                shown.push_back(rung.toMap().value("market").value<Market>().venueID);
        }
        return shown;
    };
    // The level nearest to even is $150k at 0.52. Two rungs on each side of it give $130k to
    // $170k, and the near-certain low levels are left out. The other event simply keeps its first
    // five.
    EXPECT_EQ(shownOf("Bitcoin on June 30"), (std::vector<std::string>{"b130", "b140", "b150", "b160", "b170"}));
    EXPECT_EQ(shownOf("Who wins"), (std::vector<std::string>{"n0", "n1", "n2", "n3", "n4"}));
}

TEST(Explore, ARingCardWithoutOutcomesDrawsNoRingAndADash) {
    Market bare = browseMarket(Venue::polymarket, "bare", "Will anything happen?", 0.5);
    // With the outcomes gone there is no lead, so the card must not reach for a first outcome: the
    // figure becomes a dash, and the name and the cost stay empty.
    bare.outcomes.clear();
    const auto card = ExploreCards::ringCard(bare, testing::at("2026-03-10T12:00:00Z"), "en_US");
    EXPECT_TRUE(card.segments.empty());
    EXPECT_TRUE(card.outcomes.empty());
    EXPECT_EQ(card.leadFigure, "—");
    EXPECT_EQ(card.leadName, "");
    EXPECT_EQ(card.costLine, "");
}

TEST(Explore, TheRingQuotesTheLeadersCostAfterFees) {
    Market market = browseMarket(Venue::polymarket, "c", "Will the costs hold?", 0.62);
    // Yes leads at 0.62, so its cost is the ask itself, 0.63, and not the price on the ring. With
    // no fee to add it reads 63.0¢.
    market.bestAsk = 0.63;
    market.takerFeeRate = 0;
    const auto card = ExploreCards::ringCard(market, testing::at("2026-03-10T12:00:00Z"), "en_US");
    EXPECT_EQ(card.costLine, "Yes: 63.0¢ a share after fees");
    ASSERT_EQ(card.segments.size(), 2u);
    // The last segment ends at 1, so the two outcomes close the full circle with no gap.
    EXPECT_DOUBLE_EQ(card.segments[1].end, 1);
    EXPECT_EQ(card.meta, "Polymarket · $5K today");
}

TEST(Explore, ATapAsksAboutThatMarket) {
    // A tap starts an analysis, which needs more around it than the plain harness the other tests
    // use, so this one takes its state from the flow world.
    testing::FlowWorld flow;
    const Market market = testing::listedMarket("42", "Will the harbour bridge reopen in April?");
    flow.state->setMarkets({market});
    ExplorePresenter presenter;
    presenter.setState(flow.state.get());
    // Passes the market on in the card's own QVariant form, so the test also covers its way
    // through the card and back.
    presenter.analyse(presenter.cards().front().toMap().value("market"));
    testing::expectAskedAbout(*flow.state, market);
}

}  // namespace
}  // namespace ondrika
