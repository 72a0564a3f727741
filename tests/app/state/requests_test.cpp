/*
 * Puts typed text, pasted links and screenshots through AppState over fake venues and checks where
 * each request ends: at a market, at a sentence with markets to choose from, or at a plain error.
 * A typical test fills the venue fakes or the state's own list first, calls ask or askImage, waits
 * for settled() and only then reads live(), because the work runs on after the call returns. Links
 * are looked up at the configured endpoints, while words are matched against the list given to
 * setMarkets. Table tests build a new FlowWorld for each case, so no list, log or request record
 * carries over.
 */
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

#include "app/state/flow_world.h"
#include "support/time_at.h"

namespace ondrika {
namespace {

using testing::FakeWorld;
using testing::FlowWorld;
using testing::gammaMarket;
using testing::listedMarket;

// The slug is used three ways: for the event the fake serves, for the listed market's eventSlug
// and as the text searched for in recorded requests. All three must stay the same string.
const std::string fedEvent = "fed-decision-in-june";

// Keeps the order of the markets, so a comparison with a vector also checks how the suggestions
// are ranked.
std::vector<std::string> questions(const std::vector<Market>& markets) {
    std::vector<std::string> texts;
    for (const Market& market : markets) texts.push_back(market.question);
    return texts;
}

// Works on its own copy of the market and gives it the end date that deadline tests sort and
// expire by.
Market ending(Market market, const char* instant) {
    market.endDate = testing::at(instant);
    return market;
}

// The US website on a host of its own: on loopback every fake has the same address, and links
// are told apart by host.
void usOnItsOwnHost(AppState::Options& options) { options.endpoints.polymarketUSWeb = "http://us.localhost"; }

// Nothing is awaited here: the checks follow ask directly, so they hold only if blank text is
// turned away before any work begins.
TEST(Requests, TextOfOnlyWhiteSpaceStartsNothing) {
    FlowWorld flow;
    flow.state->ask(" \n\t  ");
    EXPECT_FALSE(flow.state->live());
    EXPECT_EQ(flow.state->route(), Route::home());
    // A counter still at zero shows that no run was ever started, which an empty live() alone
    // would not prove.
    EXPECT_EQ(flow.state->analysisGeneration, 0);
    EXPECT_FALSE(flow.state->analysisTask);
}

// The link names a page with several markets, so one must be picked. The pick is checked on the
// live market, in the prompt and again in the report, which must all agree.
TEST(Requests, AnEventLinkAnalysesItsPlainTradeableMarketElseTheMostLikely) {
    struct Case {
        const char* name;
        std::vector<Json> markets;
        const char* chosen;
        const char* prompt;
    };
    // In the first case market 3 has the highest price, 0.97, and markets 2 and 5 carry the larger
    // figures 900,000 and 800,000, yet 4 wins with 20,000. In the second, market 7 at 0.99 has no
    // bid and ask pair, so 8 at 0.97 beats 6 at 0.96. The prompt says "main" for the first kind of
    // choice and "most likely" for the second, and counts all markets on the page, including those
    // that could not be chosen.
    const Case cases[] = {
        {"the plain line over a richer spread line",
         {gammaMarket("1", "Will the Lions beat the Bears?", 0.5),  // no book
          gammaMarket("2", "Spread: Lions (-3.5)", 0.5, std::pair(0.45, 0.55), 900'000),
          gammaMarket("3", "Will the Lions win by 10 or more?", 0.97, std::pair(0.96, 0.98)),
          gammaMarket("4", "Will the Lions beat the Bears in regulation?", 0.52, std::pair(0.5, 0.54), 20'000),
          gammaMarket("5", "Lions vs. Bears: O/U 45.5", 0.5, std::pair(0.49, 0.51), 800'000)},
         "4",
         "Will the Lions beat the Bears in regulation? (the main of 5 markets on that page)"},
        {"the highest price among two-sided books when none is tradeable",
         {gammaMarket("6", "Will the Lions win by 3 or more?", 0.96, std::pair(0.95, 0.97)),
          gammaMarket("7", "Will the Lions win?", 0.99),
          gammaMarket("8", "Will the Lions win by 7 or more?", 0.97, std::pair(0.96, 0.98))},
         "8",
         "Will the Lions win by 7 or more? (the most likely of 3 markets on that page)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlowWorld flow;
        // The event's slug has to equal the last part of the link asked below, or the lookup finds
        // no page.
        flow.world.polymarket().setEvents({{{"id", "900"},
                                            {"title", "Lions vs. Bears"},
                                            {"slug", "lions-vs-bears"},
                                            {"markets", c.markets}}});
        // The link stands in the middle of a sentence, so it has to be picked out of the text
        // before it can be opened.
        flow.state->ask("Look at " + flow.state->endpoints().polymarketWeb + "/event/lions-vs-bears please");
        ASSERT_TRUE(flow.settled());
        const LiveAnalysis& live = *flow.state->live();
        EXPECT_EQ(live.error, std::nullopt);
        ASSERT_TRUE(live.market);
        EXPECT_EQ(live.market->venueID, c.chosen);
        // The typed words are replaced by the chosen question, which tells the user which of the
        // markets was taken.
        EXPECT_EQ(live.prompt, c.prompt);
        ASSERT_TRUE(live.report);
        EXPECT_EQ(live.report->market.venueID, c.chosen);
    }
}

// The four cases fail for different reasons, but share one outcome: an error, no market and no
// suggestions. The foreign address is quoted back in the sentence for unmatched words, which shows
// it was treated as text.
TEST(Requests, LinksThatLeadNowhereSayWhyAndAForeignHostIsText) {
    struct Case {
        const char* name;
        bool includeUS;
        bool brokenVenues;
        std::string link;
        std::string error;  // the whole sentence, or its beginning with `prefix`
        bool prefix;
    };
    // "{web}" stands for the fake venue's address, which is known only once the FlowWorld of the
    // case exists.
    const Case cases[] = {
        {"a US link while the US venue is off", false, false, "http://us.localhost/event/fed-decision",
         "Polymarket US is switched off. Turn on \u201cPolymarket US markets\u201d in Settings \u2192 Privacy to read "
         "this link.",
         false},
        {"an event that is not there", true, false, "{web}/event/no-such-event",
         "That link doesn't point to an open market I can read.", false},
        {"a venue that fails", true, true, "{web}/event/lions-vs-bears", "I couldn't open that link: ", true},
        {"a host of no venue", true, false, "https://example.org/event/lions-vs-bears",
         "I couldn't find an open market matching \u201chttps://example.org/event/lions-vs-bears\u201d. Try the words "
         "on the market's page, or paste a screenshot.",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlowWorld flow(usOnItsOwnHost);
        flow.change([&](AppSettings& settings) { settings.includePolymarketUS = c.includeUS; });
        // One unrelated market keeps the list from being empty, so the foreign link fails because
        // nothing matches its words and not because there is nothing to search.
        flow.state->setMarkets({listedMarket("1", "Will the Harbor Bridge reopen to traffic?")});
        if (c.brokenVenues) flow.world.breakOptionalServices();
        std::string link = c.link;
        // Five is the length of "{web}", so the path after it is joined to the real endpoint.
        if (link.starts_with("{web}")) link = flow.state->endpoints().polymarketWeb + link.substr(5);
        // Cleared as the last step before asking, so that requests made during setup do not count
        // in the zero check at the end.
        flow.world.polymarketUS().server().resetRecords();
        flow.state->ask(link);
        ASSERT_TRUE(flow.settled());
        const LiveAnalysis& live = *flow.state->live();
        ASSERT_TRUE(live.error);
        if (c.prefix) {
            EXPECT_TRUE(live.error->starts_with(c.error)) << *live.error;
            // A text longer than the prefix means that some reason follows it.
            EXPECT_GT(live.error->size(), c.error.size());
        } else {
            EXPECT_EQ(*live.error, c.error);
        }
        EXPECT_TRUE(live.suggestions.empty());
        EXPECT_FALSE(live.market);
        // Holds in all four cases: the switched-off US link is refused without a request, and the
        // other three links do not belong to that venue.
        EXPECT_EQ(flow.world.polymarketUS().server().requestCount(), 0u);
    }
}

// Each venue marks a settled market in its own way, and both must lead to the same kind of
// sentence, with the result in it and nothing stored.
TEST(Requests, ALinkToASettledMarketSaysSoAndAnalysesNothing) {
    struct Case {
        const char* name;
        // Settling and link building are functions because they need the case's own world and its
        // addresses, which do not exist while the table is being built.
        std::function<void(FakeWorld&)> settle;
        std::function<std::string(const Endpoints&)> link;
    };
    const Case cases[] = {
        {"a Polymarket market",
         [](FakeWorld& world) {
             Json settled = gammaMarket("77", "Will the Harbor Bridge reopen to traffic by May?", 1.0);
             settled["closed"] = true;
             // The prices are a JSON array written inside a string, as this venue sends them. The
             // first belongs to Yes, so "1" and "0" mean that Yes won.
             settled["outcomePrices"] = "[\"1\", \"0\"]";
             world.polymarket().setMarkets({settled});
         },
         [](const Endpoints& at) { return at.polymarketWeb + "/market/market-77"; }},
        {"a Kalshi market",
         [](FakeWorld& world) {
             // Its result is known and its book still stands while the settlement timer runs.
             Json settled = testing::fakeKalshiMarket("KXHARBOR-26MAY", "KXHARBOR-26MAY", 4000, "0.9700", "0.9900");
             settled["title"] = "Will the Harbor Bridge reopen to traffic by May?";
             // Only status and result tell that this market is over; its quotes of 0.97 and 0.99
             // look like those of a market still trading.
             settled["status"] = "determined";
             settled["result"] = "yes";
             world.kalshi().addMarket(settled);
         },
         // The venue's own address: on loopback every fake shares one host, which names no venue.
         [](const Endpoints&) { return std::string("https://kalshi.com/markets/kxharbor/harbor-bridge/kxharbor-26may"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlowWorld flow;
        c.settle(flow.world);
        // Both sizes are taken before asking, so the test checks for growth and does not depend on
        // how many entries a new world starts with.
        const std::size_t logged = flow.state->predictionLog().size();
        const std::size_t reports = flow.state->reports().size();

        flow.state->ask(c.link(flow.state->endpoints()));
        ASSERT_TRUE(flow.settled());
        const LiveAnalysis& live = *flow.state->live();
        ASSERT_TRUE(live.error);
        EXPECT_TRUE(live.error->starts_with("That market has closed")) << *live.error;
        // Both cases settle on Yes, one through its final prices and the other through its result
        // field, so one check serves both.
        EXPECT_NE(live.error->find("Yes"), std::string::npos) << "with its result: " << *live.error;
        EXPECT_FALSE(live.report);
        EXPECT_FALSE(live.market);
        EXPECT_EQ(flow.state->predictionLog().size(), logged) << "no waiting prediction";
        EXPECT_EQ(flow.state->reports().size(), reports);
    }
}

// The public address in the link only tells which venue is meant; the read itself must go to the
// endpoint in the settings.
TEST(Requests, AVenuesOwnLinkIsReadFromTheConfiguredAddress) {
    // As in the demo: every venue's address is a loopback fake, and the link pasted is the
    // venue's real one.
    struct Case {
        const char* name;
        const char* link;
        const char* market;
        // Counts the market reads that reached the venue's fake, which shows that the answer came
        // from there.
        std::function<std::size_t(FakeWorld&)> asked;
    };
    const Case cases[] = {
        {"polymarket.com", "https://polymarket.com/market/market-77", "77",
         [](FakeWorld& world) { return world.polymarket().server().requests("/markets").size(); }},
        {"kalshi.com", "https://kalshi.com/markets/kxharbor/harbor-bridge/kxharbor-26may", "KXHARBOR-26MAY",
         [](FakeWorld& world) { return world.kalshi().requests(testing::FakeKalshi::Endpoint::market).size(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlowWorld flow;
        // These two conditions give the test its meaning: with the public addresses configured, a
        // link followed literally would look the same as one that was translated.
        ASSERT_FALSE(flow.state->endpoints().polymarketWeb.starts_with("https://polymarket.com"));
        ASSERT_FALSE(flow.state->endpoints().kalshiWeb.starts_with("https://kalshi.com"));
        // Both fakes are filled in every case with the same question, so only the link can decide
        // which venue's market is returned.
        flow.world.polymarket().setMarkets(
            {gammaMarket("77", "Will the Harbor Bridge reopen to traffic by May?", 0.42, std::pair(0.41, 0.43))});
        Json open = testing::fakeKalshiMarket("KXHARBOR-26MAY", "KXHARBOR-26MAY", 4000, "0.4100", "0.4300");
        open["title"] = "Will the Harbor Bridge reopen to traffic by May?";
        flow.world.kalshi().addMarket(open);

        flow.state->ask(std::string("Look at ") + c.link);
        ASSERT_TRUE(flow.settled());
        const LiveAnalysis& live = *flow.state->live();
        EXPECT_EQ(live.error, std::nullopt);
        ASSERT_TRUE(live.market) << "read as a link, not as words to match";
        EXPECT_EQ(live.market->venueID, c.market);
        // At least one read is asked for and not exactly one, so repeated reads of the market are
        // allowed.
        EXPECT_GE(c.asked(flow.world), 1u);
    }
}

// The user names a price level that no listed market has, so the markets of the same question at
// other levels are offered, nearest first.
TEST(Requests, AMissingLevelOffersTheNearestLevelsWrittenWithGrouping) {
    FlowWorld flow;
    std::vector<Market> listed;
    // The levels are listed out of order, so the order of the suggestions has to come from their
    // distance to the level asked for and not from the list.
    for (const char* level : {"$100,000", "$140,000", "$200,000", "$160,000", "$120,000"}) {
        Market market = listedMarket(std::string("btc") + level, std::string("Will Bitcoin reach ") + level +
                                                                     " by December 31, 2026?");
        market.eventTitle = "What price will Bitcoin hit in 2026?";
        listed.push_back(market);
    }
    // A market on another subject, which must stay out of the offer: six are listed and five are
    // expected back.
    listed.push_back(listedMarket("ohio", "Will Marta Quell win the Ohio Senate race?"));
    flow.state->setMarkets(listed);

    flow.state->ask("will bitcoin reach 150k by december 31, 2026");
    ASSERT_TRUE(flow.settled());
    const LiveAnalysis& live = *flow.state->live();
    // "150k" is understood as 150,000 and written with a comma. The 31 and 2026 of the date must
    // not be taken for the level.
    EXPECT_EQ(live.error,
              "I couldn't find an open market at exactly 150,000. These are the nearest levels. Which one?");
    const std::vector<std::string> offered = questions(live.suggestions);
    ASSERT_EQ(offered.size(), 5u);
    // 140,000 and 160,000 are both 10,000 away from 150,000, so the first two are compared as a
    // set and their order is left open.
    EXPECT_EQ(std::set<std::string>(offered.begin(), offered.begin() + 2),
              (std::set<std::string>{"Will Bitcoin reach $140,000 by December 31, 2026?",
                                     "Will Bitcoin reach $160,000 by December 31, 2026?"}));
    // 100,000 and 200,000 are both 50,000 away, and here the order is fixed: the higher one comes
    // last, after 120,000 at 30,000 and after 100,000.
    EXPECT_EQ(offered.back(), "Will Bitcoin reach $200,000 by December 31, 2026?");
    EXPECT_FALSE(live.market);

    // Beyond every whole number of 64 bits the level is written as "%g" writes it.
    flow.state->ask("will bitcoin reach $20000000000000000000 by december 31, 2026");
    ASSERT_TRUE(flow.settled());
    // The number asked for is a 2 with nineteen zeros, above 2 to the power 64, which is about
    // 1.84e19, so the grouped form gives way to the short exponent form.
    EXPECT_EQ(flow.state->live()->error,
              "I couldn't find an open market at exactly 2e+19. These are the nearest levels. Which one?");
}

// Markets that differ only in their deadline count as one question. With several still open the
// user is asked; with one left it is taken without asking.
TEST(Requests, OneQuestionWithSeveralDeadlinesIsAskedBackAndAPassedOneGivesWayToTheOpenOne) {
    FlowWorld flow;
    // The bridge markets are listed as June, March, April and expected back as March, April, June.
    // That is the order of their end dates, and neither the list's order nor the alphabet's.
    flow.state->setMarkets({
        ending(listedMarket("june", "Will the Harbor Bridge reopen to traffic by June 30?"), "2026-06-30T00:00:00Z"),
        ending(listedMarket("march", "Will the Harbor Bridge reopen to traffic by March 31?"), "2026-03-31T00:00:00Z"),
        ending(listedMarket("april", "Will the Harbor Bridge reopen to traffic by April 30?"), "2026-04-30T00:00:00Z"),
        ending(listedMarket("old", "Will the Quay Tunnel open to traffic by March 1?"), "2026-03-01T00:00:00Z"),
        ending(listedMarket("new", "Will the Quay Tunnel open to traffic by April 1?"), "2026-04-01T00:00:00Z"),
    });

    flow.state->ask("will the harbor bridge reopen to traffic");
    ASSERT_TRUE(flow.settled());
    EXPECT_EQ(flow.state->live()->error, "That question runs to more than one deadline. Which one did you mean?");
    EXPECT_EQ(questions(flow.state->live()->suggestions),
              (std::vector<std::string>{"Will the Harbor Bridge reopen to traffic by March 31?",
                                        "Will the Harbor Bridge reopen to traffic by April 30?",
                                        "Will the Harbor Bridge reopen to traffic by June 30?"}));

    // Naming a month skips the choice.
    flow.state->ask("will the harbor bridge reopen to traffic by april 30");
    ASSERT_TRUE(flow.settled());
    ASSERT_TRUE(flow.state->live()->market);
    EXPECT_EQ(flow.state->live()->market->venueID, "april");

    // The clock stands at March 10: the March 1 tunnel has passed.
    flow.state->ask("will the quay tunnel open to traffic by march 1");
    // Waiting between the questions matters, as each ask replaces what live() shows.
    ASSERT_TRUE(flow.settled());
    ASSERT_TRUE(flow.state->live()->market);
    EXPECT_EQ(flow.state->live()->market->venueID, "old") << "a named date keeps the found market";
    // The same words without a date fit both tunnel markets, but only the one ending on April 1 is
    // still open, so no choice is offered.
    flow.state->ask("will the quay tunnel open to traffic");
    ASSERT_TRUE(flow.settled());
    ASSERT_TRUE(flow.state->live()->market);
    EXPECT_EQ(flow.state->live()->market->venueID, "new");
}

// The list holds one outcome of a larger event. Words without a number cannot say which outcome is
// meant, so the others are fetched from the venue of the matched market and offered.
TEST(Requests, AQuestionWithoutADigitOverSeveralOutcomesIsAskedBackFromTheMarketsOwnVenue) {
    std::vector<Json> outcomes;
    // Index i stands for 400 + 25 * i bps, so 0.6 belongs to 425 and 0.15 to 475. Sorted by
    // falling price this gives 425, 475, 450, 525, 400, 500, the order expected below.
    const double prices[] = {0.05, 0.6, 0.1, 0.15, 0.02, 0.08};
    for (int i = 0; i < 6; ++i) {
        Json market = gammaMarket("fed" + std::to_string(i), "Fed rate at " + std::to_string(400 + 25 * i) + " bps in June?",
                                  prices[i], std::pair(prices[i] - 0.01, prices[i] + 0.01));
        market["groupItemTitle"] = std::to_string(400 + 25 * i) + " bps";
        outcomes.push_back(market);
    }
    // Has the same id, question and label as the outcome at index 1. The other five are not in the
    // state's list, so they can only be offered after the event has been read through its slug.
    Market listed = listedMarket("fed1", "Fed rate at 425 bps in June?", 0.6);
    listed.groupLabel = "425 bps";
    listed.eventSlug = fedEvent;
    listed.eventTitle = "Fed decision in June";

    struct Case {
        const char* name;
        const char* text;
        Venue venue;
        bool askedBack;
    };
    // With "425" in the text one outcome is named and no question is needed. In the US case only
    // the other venue's fake is given the event, so the matched market is kept.
    const Case cases[] = {
        {"no digit", "fed rate in june", Venue::polymarket, true},
        {"a digit", "fed rate 425 in june", Venue::polymarket, false},
        {"a US market without a digit", "fed rate in june", Venue::polymarketUS, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlowWorld flow;
        flow.world.polymarket().setEvents(
            {{{"id", "77"}, {"title", "Fed decision in June"}, {"slug", fedEvent}, {"markets", outcomes}}});
        Market market = listed;
        market.venue = c.venue;
        flow.state->setMarkets({market, listedMarket("ohio", "Will Marta Quell win the Ohio Senate race?")});
        // Both records are emptied after the setup, so a request found later was caused by the
        // question itself.
        flow.world.polymarket().server().resetRecords();
        flow.world.polymarketUS().server().resetRecords();
        flow.state->ask(c.text);
        ASSERT_TRUE(flow.settled());
        const LiveAnalysis& live = *flow.state->live();
        if (c.askedBack) {
            EXPECT_EQ(live.error, "Your question covers several outcomes, each its own market. Which one?");
            EXPECT_EQ(questions(live.suggestions),
                      (std::vector<std::string>{"Fed rate at 425 bps in June?", "Fed rate at 475 bps in June?",
                                                "Fed rate at 450 bps in June?", "Fed rate at 525 bps in June?",
                                                "Fed rate at 400 bps in June?", "Fed rate at 500 bps in June?"}));
            EXPECT_FALSE(live.market);
        } else {
            EXPECT_EQ(live.error, std::nullopt);
            ASSERT_TRUE(live.market);
            EXPECT_EQ(live.market->venueID, "fed1");
        }
        // Searches the whole request target, so the slug is found whether it is sent in the path
        // or in the query.
        const auto asked = [&](const testing::FakeHTTPServer& server) {
            for (const auto& request : server.requests()) {
                if (request.target.find(fedEvent) != std::string::npos) return true;
            }
            return false;
        };
        // The Polymarket fake does hold an event under this slug, so asking the wrong venue would
        // succeed unnoticed. The records are the only way to see it.
        if (c.venue == Venue::polymarketUS) {
            EXPECT_TRUE(asked(flow.world.polymarketUS().server())) << "the US market's own venue is asked";
            EXPECT_FALSE(asked(flow.world.polymarket().server()));
        }
    }
}

// Covers the ways a screenshot can end: matched to a listed market, read but left unmatched
// because its venue is another one, or not read at all.
TEST(Requests, AScreenshotOfAnotherVenueIsNeverMatchedAndANonImageSaysSo) {
    const std::filesystem::path folder = std::filesystem::path(ONDRIKA_FIXTURES_DIR) / "screenshots";
    struct Case {
        const char* file;
        // An absent venue means that no market is expected; an absent error means that the request
        // must succeed.
        std::optional<Venue> venue;
        std::optional<std::string> venueID;
        std::optional<std::string> error;
    };
    const Case cases[] = {
        {"small_card.png", Venue::kalshi, "KXSNOW", std::nullopt},
        {"other_venue_card.png", Venue::other, std::nullopt, std::nullopt},
        {"not_an_image.png", std::nullopt, std::nullopt, "Could not read image"},
        {"blank.png", std::nullopt, std::nullopt,
         "I couldn't read a question and a price from this screenshot. Try a closer crop of the market, or type its "
         "name."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        FlowWorld flow;
        // Moved to Kalshi to agree with the venue expected for the card, as a match must be on the
        // same venue.
        Market snow = listedMarket("KXSNOW", "Will it snow in Denver on Friday?", 0.45);
        snow.venue = Venue::kalshi;
        flow.state->setMarkets({listedMarket("777", "Will the Fed cut rates in March?", 0.62), snow,
                                listedMarket("ohio", "Will Marta Quell win the Ohio Senate race?")});
        flow.state->askImage(folder / c.file);
        // Image and prompt are checked before waiting, because askImage sets them at once, while
        // the picture is still to be read.
        EXPECT_EQ(flow.state->live()->image, folder / c.file);
        EXPECT_EQ(flow.state->live()->prompt, "");
        ASSERT_TRUE(flow.settled());
        const LiveAnalysis& live = *flow.state->live();
        EXPECT_EQ(live.error, c.error);
        EXPECT_EQ(live.market ? std::optional<Venue>(live.market->venue) : std::nullopt, c.venue);
        // The id is compared only for the matched card. For the card of another venue the test
        // fixes the venue and leaves the id open.
        if (c.venueID) {
            EXPECT_EQ(live.market->venueID, *c.venueID);
        }
    }
}

// Calls find directly, without a request around it. The text names a level, but with no markets
// there are no nearest levels, so the answer is none and not a choice.
TEST(Requests, FindingInAnEmptyListGivesNoneWithNothingToOffer) {
    FlowWorld flow;
    const AppState::FindResult found = QCoro::waitFor(flow.state->find("will bitcoin reach 150k", 0.3));
    EXPECT_EQ(found.kind, AppState::FindResult::Kind::none);
    EXPECT_TRUE(found.markets.empty());
}

}  // namespace
}  // namespace ondrika
