/*
 * Checks how a flat list of markets becomes the explore list. Explore::items folds markets into
 * singles and events, Explore::cards filters and sorts them for a topic, and smaller functions
 * supply ladders, rounded percents, costs, titles and game phases. Lists are compared as ids, so a
 * wrong order fails as surely as a wrong member. The tests share no state, and "now" is passed in
 * as a fixed time, so results don't depend on the day they run.
 */
#include <gtest/gtest.h>

#include <limits>

#include "core/discovery/explore.h"
#include "market_samples.h"

namespace ondrika {
namespace {

using testing::at;
using testing::idsOf;
using testing::polymarket;
using testing::withEvent;

// A single's id reads "kalshi:K"; an event's id joins its title and the id of its first market, so
// comparing ids also shows which market leads an event.
std::vector<std::string> itemIDs(const std::vector<ExploreItem>& items) {
    std::vector<std::string> ids;
    for (const auto& item : items) ids.push_back(item.id());
    return ids;
}

// Two calls with the default ticker land in the same game, which is what lets them fold into one
// item. The outcomes are teams instead of Yes and No, and the ticker carries the date: 25DEC14 is
// 14 December 2025.
Market kalshiGame(std::string id, double volume, std::string ticker = "KXNBAGAME-25DEC14LALBOS") {
    Market market = testing::yesNo(Venue::kalshi, std::move(id), "Lakers vs Celtics winner?", 0.55);
    market.outcomes = {{"Lakers", 0.55, std::nullopt}, {"Celtics", 0.45, std::nullopt}};
    market.eventSlug = std::move(ticker);
    market.eventTitle = "Lakers at Celtics";
    market.volume24h = volume;
    return market;
}

TEST(ExploreItems, kalshiGamesKeepTheirBusiestMarket) {
    struct Case {
        const char* name;
        double first;
        double second;
        const char* kept;
    };
    // The tie at 800 pins the comparison: a later market must have strictly more volume to replace
    // the one already kept.
    const Case cases[] = {{"busier second", 500, 800, "kalshi:B"}, {"tie keeps the first", 800, 800, "kalshi:A"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto items = Explore::items({kalshiGame("A", c.first), kalshiGame("B", c.second)});
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].kind, ExploreItem::Kind::single);
        EXPECT_EQ(items[0].id(), c.kept);
    }
}

TEST(ExploreItems, groupsYesNoMarketsOfOneEventOnOneVenueAfterTheSingles) {
    const Market a = polymarket("A", "Single A", 0.5);
    const Market b1 = withEvent(polymarket("B1", "Fed cut 25?", 0.3), "Fed decision", "25 bps");
    const Market c = polymarket("C", "Single C", 0.5);
    const Market b2 = withEvent(polymarket("B2", "Fed hold?", 0.6), "Fed decision", "Hold");
    // Same event title and label as b2, but on another venue, so it must not join the Polymarket
    // group.
    Market otherVenue = withEvent(testing::yesNo(Venue::kalshi, "K", "Fed hold?", 0.6), "Fed decision", "Hold");
    // Shares the event title but has no group label, so it stays a single of its own.
    const Market noLabel = withEvent(polymarket("D", "Fed decision overall?", 0.5), "Fed decision");
    const Market alone = withEvent(polymarket("E", "Lonely?", 0.5), "Lonely event", "Only");

    const auto items = Explore::items({a, b1, c, b2, otherVenue, noLabel, alone});
    // Markets without a label come first, in input order: A, C, D. The labelled groups follow in
    // the order they first appear, so D precedes the Fed event although b1 came before it. K and E
    // are groups of one and come out as singles, but in their group's place after the event.
    const std::vector<std::string> expected = {"polymarket:A", "polymarket:C", "polymarket:D",
                                               "event:Fed decision:polymarket:B2", "kalshi:K", "polymarket:E"};
    EXPECT_EQ(itemIDs(items), expected);
    EXPECT_EQ(items[3].kind, ExploreItem::Kind::event);
    EXPECT_EQ(items[3].title, "Fed decision");
    // These labels form no ladder, so the higher price leads: B2 at 0.6 before B1 at 0.3. The
    // event's id ends in B2 for the same reason.
    EXPECT_EQ(idsOf(items[3].markets), (std::vector<std::string>{"polymarket:B2", "polymarket:B1"}));
    EXPECT_EQ(items[4].kind, ExploreItem::Kind::single);
}

TEST(ExploreItems, derivedMembers) {
    Market kalshi = withEvent(testing::yesNo(Venue::kalshi, "K1", "Rain?", 0.25), "Rain", "NYC");
    kalshi.volume24h = 500;  // dollars, as the mapping converts the venue's contracts
    kalshi.priceChange24h = -0.07;
    kalshi.endDate = at("2026-05-01T00:00:00Z");
    Market other = withEvent(testing::yesNo(Venue::kalshi, "K2", "Rain in LA?", 0.5), "Rain", "LA");
    other.volume24h = 50;
    other.priceChange24h = 0.03;
    // An undated market must not hide the date of the other one; the event still ends on 1 May.
    other.endDate = std::nullopt;
    const ExploreItem item = ExploreItem::event("Rain", {kalshi, other});
    EXPECT_DOUBLE_EQ(item.volume24h(), 550);
    EXPECT_EQ(item.endDate(), at("2026-05-01T00:00:00Z"));
    // Moves are compared by size without their sign, so the fall of 0.07 beats the rise of 0.03
    // and is returned as a positive number.
    EXPECT_DOUBLE_EQ(item.biggestMove(), 0.07);
    // An event with no markets must still answer: its id stops after the colon and its biggest
    // move is 0.
    EXPECT_EQ(ExploreItem::event("Empty", {}).id(), "event:Empty:");
    EXPECT_EQ(ExploreItem::event("Empty", {}).biggestMove(), 0);
}

// A ladder of rungs "↑ $Nk" with the given first prices.
std::vector<Market> ladder(const std::vector<double>& prices) {
    std::vector<Market> rungs;
    for (std::size_t i = 0; i < prices.size(); ++i) {
        // The level doubles as the market's id. Prices {0.9, 0.5, 0.1} give the ids 90, 100 and
        // 110, with the level in both the question and the label.
        const std::string level = std::to_string(90 + 10 * i);
        rungs.push_back(withEvent(polymarket(level, "Bitcoin above $" + level + "k on June 30?", prices[i]),
                                  "Bitcoin on June 30", "$" + level + "k"));
    }
    return rungs;
}

TEST(ExploreLadders, strikesFromLevelsOrLabels) {
    auto byLabel = ladder({0.9, 0.5, 0.1});
    // Takes the level out of the questions, so strikes can only come from the labels "$90k",
    // "$100k" and "$110k".
    for (auto& market : byLabel) market.question = "Bitcoin on June 30?";
    auto looseLabel = byLabel;
    // One label with words besides the amount is enough to deny the whole event its strikes.
    looseLabel[0].groupLabel = "90k or more";
    auto sameLabels = byLabel;
    // Rungs 0 and 1 now both read "$90k". Strikes must differ from one another, or the event is no
    // ladder.
    sameLabels[1].groupLabel = "$90k";
    struct Case {
        const char* name;
        std::vector<Market> markets;
        std::optional<std::vector<double>> expected;
    };
    const Case cases[] = {
        {"levels from the questions", ladder({0.9, 0.5, 0.1}), std::vector<double>{90000, 100000, 110000}},
        {"labels scale by k", byLabel, std::vector<double>{90000, 100000, 110000}},
        {"a label with other letters", looseLabel, std::nullopt},
        {"labels that repeat", sameLabels, std::nullopt},
        {"one market", ladder({0.5}), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto strikes = Explore::strikes(c.markets);
        // Must be an ASSERT: if only the strikes had a value, the loop below would go on to
        // dereference an empty expected.
        ASSERT_EQ(strikes.has_value(), c.expected.has_value());
        EXPECT_EQ(Explore::isLadder(c.markets), c.expected.has_value());
        // The event's card knows it for a ladder.
        const auto items = Explore::items(c.markets);
        // Holds for the lone market too: it gives one item, a single whose ladder flag is false.
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items.front().ladder, c.expected.has_value());
        if (!strikes) continue;
        std::vector<double> values;
        for (const auto& market : c.markets) values.push_back(strikes->at(market.id()));
        EXPECT_EQ(values, *c.expected);
    }
}

// Rising targets come first from low to high (100k, 120k), then falling ones from high to low
// (80k, 60k), so both halves start with the level nearest the middle. Sorting by price would give
// c, d, a, b instead.
TEST(ExploreLadders, orderedPutsRisesByStrikeThenFallsDownward) {
    std::vector<Market> event = {
        polymarket("a", "Will Bitcoin reach $120k?", 0.2), polymarket("b", "Will Bitcoin dip to $60k?", 0.1),
        polymarket("c", "Will Bitcoin reach $100k?", 0.6), polymarket("d", "Will Bitcoin dip to $80k?", 0.3)};
    EXPECT_EQ(idsOf(Explore::ordered(event)),
              (std::vector<std::string>{"polymarket:c", "polymarket:a", "polymarket:d", "polymarket:b"}));
    // With no levels to read, the higher price goes first, and x and z, tied at 0.2, keep their
    // input order.
    std::vector<Market> names = {polymarket("x", "Alice wins?", 0.2), polymarket("y", "Bram wins?", 0.6),
                                 polymarket("z", "Chen wins?", 0.2)};
    EXPECT_EQ(idsOf(Explore::ordered(names)),
              (std::vector<std::string>{"polymarket:y", "polymarket:x", "polymarket:z"}));
}

TEST(ExploreLadders, shownRungsCentreOnTheRungNearestEven) {
    struct Case {
        const char* name;
        std::vector<double> prices;
        std::int64_t count;
        std::vector<std::size_t> expected;
    };
    // The price nearest 0.5 is 0.52 at index 6.
    const std::vector<double> nearSix = {0.99, 0.95, 0.9, 0.85, 0.8, 0.7, 0.52, 0.3, 0.1};
    // Here the nearest is index 1, too close to the start for a centred window of five.
    const std::vector<double> nearOne = {0.7, 0.5, 0.4, 0.3, 0.2, 0.15, 0.1, 0.05, 0.01};
    // The window starts at the centre less half the count, then is held inside the list. Around
    // index 6, a count of 5 starts at 6 - 2 = 4 and a count of 4 also starts at 4, ending at 7.
    // Around index 1 the start would be -1 and is held at 0. A count of 9 or 12 shows all nine
    // rungs, and 0 shows none.
    const Case cases[] = {
        {"window around index 6", nearSix, 5, {4, 5, 6, 7, 8}},
        {"window held at the start", nearOne, 5, {0, 1, 2, 3, 4}},
        {"room for all", nearSix, 9, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {"more room than rungs", nearSix, 12, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {"even count", nearSix, 4, {4, 5, 6, 7}},
        {"no room", nearSix, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto rungs = ladder(c.prices);
        std::vector<std::string> expected;
        for (const auto index : c.expected) expected.push_back(rungs[index].id());
        EXPECT_EQ(idsOf(Explore::shownRungs(rungs, c.count, true)), expected);
    }
    // Markets that are no ladder show the first ones.
    std::vector<Market> names = {polymarket("x", "Alice?", 0.5), polymarket("y", "Bram?", 0.5),
                                 polymarket("z", "Chen?", 0.5)};
    // Without the ladder flag prices play no part, and the first two are taken as given.
    EXPECT_EQ(idsOf(Explore::shownRungs(names, 2, false)), (std::vector<std::string>{"polymarket:x", "polymarket:y"}));
}

// The pairs of values sit on either side of each limit, so a change from "at least" to "more than"
// shows up here.
TEST(ExploreMarkets, perMarketTests) {
    Market decided = polymarket("1", "Q", 0.98);
    Market edge = polymarket("2", "Q", 0.97);
    Market low = polymarket("3", "Q", 0.5);
    // Neither outcome is near 1, yet the market counts as decided, because no price lies between
    // 0.03 and 0.97. An empty outcome list meets that rule too.
    low.outcomes = {{"A", 0.02, std::nullopt}, {"B", 0.02, std::nullopt}};
    Market empty = polymarket("4", "Q", 0.5);
    empty.outcomes.clear();
    EXPECT_TRUE(Explore::isDecided(decided));
    EXPECT_FALSE(Explore::isDecided(edge));
    EXPECT_TRUE(Explore::isDecided(low));
    EXPECT_TRUE(Explore::isDecided(empty));
    EXPECT_FALSE(Explore::isDecided(polymarket("5", "Q", 0.03)));  // its No is at 97 %

    Market kalshi = testing::yesNo(Venue::kalshi, "K", "Q", 0.05);
    kalshi.volume24h = 2000;
    kalshi.priceChange24h = 0.02;
    EXPECT_TRUE(Explore::hasReliableMove(kalshi));
    kalshi.volume24h = 999;
    EXPECT_FALSE(Explore::hasReliableMove(kalshi));

    // Sits exactly on two limits: a spread of 0.44 - 0.40 = 0.04 and a liquidity of 5000 both
    // still pass. The copies below each break one of them.
    Market mover = polymarket("6", "Q", 0.42, 0.40, 0.44);
    mover.volume24h = 10000;
    mover.liquidity = 5000;
    mover.priceChange24h = 0.05;
    EXPECT_TRUE(Explore::isSolidMover(mover));
    Market wide = mover;
    wide.bestAsk = 0.45;
    EXPECT_FALSE(Explore::isSolidMover(wide));
    Market thin = mover;
    thin.liquidity = 4999;
    EXPECT_FALSE(Explore::isSolidMover(thin));
    Market thinKalshi = thin;
    // The same liquidity of 4999 doesn't rule out a Kalshi market, here with a volume of 12600.
    thinKalshi.venue = Venue::kalshi;
    thinKalshi.volume24h = 12600;
    EXPECT_TRUE(Explore::isSolidMover(thinKalshi));
}

TEST(ExploreMarkets, leadChangeAndPercents) {
    Market three = polymarket("1", "Q", 0.125);
    three.outcomes = {{"A", 0.125, std::nullopt}, {"B", 0.5, std::nullopt}, {"C", 0.375, std::nullopt}};
    // Halves round up, each outcome by itself: 12.5 gives 13 and 37.5 gives 38. The sum is 101, so
    // percents of several outcomes need not add up to 100.
    EXPECT_EQ(Explore::percents(three), (std::vector<std::int64_t>{13, 50, 38}));
    EXPECT_EQ(Explore::leadIndex(three), 1);
    // A pair does add up to 100: 55.5 becomes 56 and the other side 44, where rounding 44.5 up
    // would have given 45.
    EXPECT_EQ(Explore::percents(polymarket("2", "Q", 0.555)), (std::vector<std::int64_t>{56, 44}));
    Market tie = polymarket("3", "Q", 0.5);
    // Equal prices leave the lead with the first outcome.
    EXPECT_EQ(Explore::leadIndex(tie), 0);
    Market damaged = three;
    // A NaN price has to be caught before it is made an integer, as that conversion is undefined
    // in C++. It shows as 0 and leaves the other outcomes alone.
    damaged.outcomes[0].price = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(Explore::percents(damaged), (std::vector<std::int64_t>{0, 50, 38}));

    Market moved = polymarket("4", "Q", 0.5);
    EXPECT_FALSE(Explore::change(moved, 0).has_value());
    moved.priceChange24h = 0.04;
    EXPECT_EQ(Explore::change(moved, 0), 0.04);
    // The stored change belongs to the first outcome. The second moves by the same amount the
    // other way, and an index past the end gives no value.
    EXPECT_EQ(Explore::change(moved, 1), -0.04);
    EXPECT_FALSE(Explore::change(three, 1).has_value());
    EXPECT_FALSE(Explore::change(moved, 2).has_value());
}

TEST(ExploreMarkets, probabilityWords) {
    struct Case {
        double p;
        const char* expected;
    };
    // Lower bounds are inclusive: 0.15 is still "unlikely" while 0.149 falls to "long shot". The
    // computed 0.7 - 0.1 must read like a plain 0.6. NaN passes no lower bound, since comparisons
    // with it are false, and gets the lowest word.
    const Case cases[] = {{0.85, "very likely"}, {0.6, "likely"},         {0.4, "toss-up"},
                          {0.15, "unlikely"},    {0.149, "long shot"},    {0.7 - 0.1, "likely"},
                          {std::numeric_limits<double>::quiet_NaN(), "long shot"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.p);
        EXPECT_EQ(Explore::word(c.p), c.expected);
    }
}

TEST(ExploreMarkets, costsAfterFees) {
    Market kalshi = testing::yesNo(Venue::kalshi, "K", "Q", 0.5);
    kalshi.takerFeeRate = 0.07;
    Market other = polymarket("1", "Q", 0.4);
    other.takerFeeRate = 0.1;
    struct Case {
        const char* name;
        const Market& market;
        double price;
        double contracts;
        double expected;
    };
    // The fee on an order is rate × price × (1 - price) × contracts. Kalshi rounds that total up
    // to a cent before it is spread over the contracts: one at 0.50 owes 0.0175, rounded to 0.02,
    // and ten owe 0.175, rounded to 0.18 or 0.018 each. At 0.20 a hundred owe 1.12, and
    // floating-point excess must not push that to 1.13. The other venue adds 0.1 × 0.4 × 0.6 =
    // 0.024 unrounded, whatever the size.
    const Case cases[] = {
        {"kalshi one contract", kalshi, 0.50, 1, 0.52},
        {"kalshi ten contracts", kalshi, 0.50, 10, 0.518},
        {"kalshi a hundred", kalshi, 0.50, 100, 0.5175},
        {"fee a hair above a cent keeps the cent", kalshi, 0.20, 100, 0.2112},
        {"kalshi no contracts", kalshi, 0.50, 0, 0.50},
        {"other venue", other, 0.4, 1, 0.424},
        {"other venue, any size", other, 0.4, 100, 0.424},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(Explore::allIn(c.market, c.price, c.contracts), c.expected, 1e-12);
    }

    Market high = kalshi;
    high.outcomes[0].price = 0.99;
    // The fee of one contract rounds up to a cent, which would make the cost 1.00; it is capped at
    // 0.999.
    EXPECT_DOUBLE_EQ(Explore::costAfterFees(high, 0, 1), 0.999);
    Market quoted = polymarket("2", "Q", 0.55, 0.40, 0.57);
    // Buying the second outcome means taking the other side of the bid: 1 - 0.40 = 0.60. The first
    // costs the ask, 0.57, not the price of 0.55. An index with no outcome costs 0.
    EXPECT_DOUBLE_EQ(Explore::costAfterFees(quoted, 1, 100), 0.60);
    EXPECT_DOUBLE_EQ(Explore::costAfterFees(quoted, 0, 100), 0.57);
    EXPECT_DOUBLE_EQ(Explore::costAfterFees(quoted, 5, 100), 0);
}

TEST(ExploreMarkets, gameTitlesAndPhases) {
    Market yesNoGame = testing::yesNo(Venue::kalshi, "K1", "Will the Lakers win?", 0.5);
    yesNoGame.eventTitle = "Lakers at Celtics";
    yesNoGame.eventSlug = "KXNBAGAME-25DEC14LALBOS";
    const std::string day = "14 Dec";
    // A Yes/No game keeps its question as the title, since the event title wouldn't say which side
    // Yes stands for. A game with teams as outcomes uses the event title.
    EXPECT_EQ(Explore::cardTitle(yesNoGame), "Will the Lakers win? · " + day);
    EXPECT_EQ(Explore::cardTitle(kalshiGame("K2", 100)), "Lakers at Celtics · " + day);
    Market notGame = yesNoGame;
    // This ticker has no day and isn't a game's, so the title gets no date although the event
    // title is still set.
    notGame.eventSlug = "KXFED-25DEC";
    EXPECT_EQ(Explore::cardTitle(notGame), "Will the Lakers win?");
    EXPECT_EQ(Explore::cardTitle(polymarket("1", "Plain?", 0.5)), "Plain?");

    const TimePoint now = at("2025-12-14T20:00:00Z");
    Market game = kalshiGame("K3", 100);
    // Without a start time there is no phase, and only the day in the ticker can tell that the
    // game is today.
    EXPECT_FALSE(Explore::gamePhase(game, now).has_value());
    EXPECT_TRUE(Explore::isGameDay(game, now));
    EXPECT_FALSE(Explore::isGameDay(game, at("2025-12-16T20:00:00Z")));
    EXPECT_FALSE(Explore::isInPlay(game, now));
    // Half past midnight UTC on the 15th, while the ticker says the 14th: a known start time takes
    // over from the ticker's day.
    game.gameStartTime = at("2025-12-15T00:30:00Z");
    EXPECT_FALSE(Explore::isGameDay(game, now));  // a start time is known, even though the game is today
    EXPECT_EQ(Explore::gamePhase(game, now), GameStatus::upcoming);
    // The starting instant itself already counts as live.
    EXPECT_EQ(Explore::gamePhase(game, at("2025-12-15T00:30:00Z")), GameStatus::live);
    EXPECT_TRUE(Explore::isInPlay(game, at("2025-12-15T01:00:00Z")));
    // A status on the market outranks the clock: the game is ended although "now" is before its
    // start. isInPlay is true for ended games as well as live ones.
    game.gameStatus = GameStatus::ended;
    EXPECT_EQ(Explore::gamePhase(game, now), GameStatus::ended);
    EXPECT_TRUE(Explore::isInPlay(game, now));
}

TEST(ExploreCards, decidedItemsAndSubjects) {
    Market decidedA = withEvent(polymarket("a", "Fed cut?", 0.98), "Fed", "Cut");
    Market decidedB = withEvent(polymarket("b", "Fed hike?", 0.01), "Fed", "Hike");
    Market open = polymarket("c", "Bitcoin above 100k?", 0.97);
    const TimePoint now = at("2026-01-01T00:00:00Z");
    // Both Fed markets are decided, so their event goes. The open market at 0.97 stays, being
    // right on the limit.
    EXPECT_EQ(itemIDs(Explore::cards({decidedA, decidedB, open}, ExploreTopic::trending, false, now)),
              (std::vector<std::string>{"polymarket:c"}));
    EXPECT_EQ(Explore::cards({decidedA, decidedB, open}, ExploreTopic::trending, true, now).size(), 2u);
    EXPECT_EQ(itemIDs(Explore::cards({decidedA, decidedB, open}, ExploreTopic::crypto, true, now)),
              (std::vector<std::string>{"polymarket:c"}));
    EXPECT_TRUE(Explore::cards({open}, ExploreTopic::politics, true, now).empty());
}

TEST(ExploreCards, moversNeedAReliableMoveOfAPoint) {
    const TimePoint now = at("2026-01-01T00:00:00Z");
    const auto mover = [](std::string id, double move, double volume, Venue venue = Venue::polymarket) {
        Market market = testing::yesNo(venue, std::move(id), "Q", 0.5);
        market.priceChange24h = move;
        market.volume24h = volume;
        return market;
    };
    // "small" misses the limit of 0.01 and "thin" the volume of 1000, which "also-mid" just meets.
    // The rest sort by size of move whatever its sign, so -0.03 and 0.03 tie and keep the order
    // given.
    const std::vector<Market> markets = {
        mover("small", 0.009, 5000), mover("thin", 0.05, 999), mover("mid", -0.03, 5000), mover("big", 0.08, 5000),
        mover("kalshi", 0.02, 2000, Venue::kalshi), mover("also-mid", 0.03, 1000)};
    EXPECT_EQ(itemIDs(Explore::cards(markets, ExploreTopic::movers, true, now)),
              (std::vector<std::string>{"polymarket:big", "polymarket:mid", "polymarket:also-mid", "kalshi:kalshi"}));
}

TEST(ExploreCards, endingSoonDropsPassedItemsAndPutsUndatedLast) {
    const TimePoint now = at("2026-01-10T00:00:00Z");
    // Forms one event with the Friday market. The event ends with its earliest date, 5 January, so
    // it is dropped whole although Friday's market runs into February.
    Market passed = withEvent(polymarket("p1", "Rain on Monday?", 0.5), "Rain", "Mon");
    passed.endDate = at("2026-01-05T00:00:00Z");
    Market later = withEvent(polymarket("p2", "Rain on Friday?", 0.4), "Rain", "Fri");
    later.endDate = at("2026-02-01T00:00:00Z");
    Market soon = polymarket("s", "Snow?", 0.5);
    soon.endDate = at("2026-01-11T00:00:00Z");
    Market undated = polymarket("u", "Sun?", 0.5);
    undated.endDate = std::nullopt;
    Market next = polymarket("n", "Fog?", 0.5);
    next.endDate = at("2026-01-20T00:00:00Z");
    // The undated market is passed in first, to show that it is moved to the end and not merely
    // left there.
    EXPECT_EQ(itemIDs(Explore::cards({undated, next, passed, soon, later}, ExploreTopic::endingSoon, true, now)),
              (std::vector<std::string>{"polymarket:s", "polymarket:n", "polymarket:u"}));
}

TEST(ExploreCards, trendingSortsByDollarVolumeStably) {
    const TimePoint now = at("2026-01-01T00:00:00Z");
    const auto busy = [](std::string id, double volume, Venue venue = Venue::polymarket) {
        Market market = testing::yesNo(venue, std::move(id), "Q", 0.5);
        market.volume24h = volume;
        return market;
    };
    // "k" and "c" tie at 500 and keep their input order, across venues.
    EXPECT_EQ(itemIDs(Explore::cards({busy("a", 100), busy("k", 500, Venue::kalshi), busy("b", 700), busy("c", 500)},
                                     ExploreTopic::trending, true, now)),
              (std::vector<std::string>{"polymarket:b", "kalshi:k", "polymarket:c", "polymarket:a"}));
}

TEST(ExploreCards, theItemsAlreadyFoldedGiveTheSameListsAsTheMarkets) {
    // Of every kind the topics treat apart: decided, moving, ending, undated, grouped, games.
    const TimePoint now = at("2026-01-10T00:00:00Z");
    std::vector<Market> markets = {withEvent(polymarket("a", "Fed cut?", 0.98), "Fed", "Cut"),
                                   withEvent(polymarket("b", "Fed hike?", 0.4), "Fed", "Hike"),
                                   polymarket("c", "Bitcoin above 100k?", 0.6), kalshiGame("g1", 900),
                                   kalshiGame("g2", 4000), polymarket("u", "Sun?", 0.5)};
    markets[1].endDate = at("2026-01-05T00:00:00Z");
    markets[2].priceChange24h = 0.05;
    markets[2].volume24h = 8000;
    markets[2].endDate = at("2026-01-12T00:00:00Z");
    markets[5].endDate = std::nullopt;
    // Folded once and reused for all topics, while cards starts from the markets each time. The
    // two must agree, so a rule added to only one of the paths fails here.
    const auto folded = Explore::items(markets);
    for (const ExploreTopic topic : ExploreTopicInfo::allCases)
        for (const bool decided : {false, true})
            EXPECT_EQ(itemIDs(Explore::cardsOfItems(folded, topic, decided, now)),
                      itemIDs(Explore::cards(markets, topic, decided, now)))
                << ExploreTopicInfo::rawValue(topic) << (decided ? " with the decided" : "");
}

}  // namespace
}  // namespace ondrika
