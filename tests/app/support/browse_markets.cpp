/*
 * Builds fixed sample data for the browse screens out of plain literals. Single markets come from
 * a table turned into full markets by one helper, and rungs and outcomes of a shared event go
 * through a second helper built on the first. The picks and the price mistakes each build the
 * catalogue anew and copy markets out of it by venue id, so those ids tie the three functions
 * together. Times are offsets from the `now` passed in, so the same `now` gives the same data.
 */
#include "app/support/browse_markets.h"

#include <chrono>
#include <string>
#include <utility>

namespace ondrika::testing::BrowseMarkets {
namespace {

using namespace std::chrono_literals;

// One row of the table of single markets. `id`, `question` and `category` are bare pointers, so a
// row has to be filled from string literals or other text that outlives it. `ends` counts from
// `now`, and an empty `change` means the market has no 24-hour change to show.
struct Sample {
    Venue venue;
    const char* id;
    const char* question;
    double yes;
    double volume;
    std::optional<double> change;
    std::chrono::hours ends;
    const char* category;
};

// Derives the figures a row does not give from its yes price and daily volume. For 701 (yes 0.58,
// volume 2,400,000) that makes No 0.42, bid 0.57, ask 0.59, a total volume of 28,800,000 and a
// liquidity of 1,200,000.
Market sampleMarket(const Sample& s, TimePoint now) {
    Market market;
    market.venue = s.venue;
    market.venueID = s.id;
    market.slug = std::string("sample-") + s.id;
    market.question = s.question;
    market.category = s.category;
    market.outcomes = {{"Yes", s.yes, std::nullopt}, {"No", 1 - s.yes, std::nullopt}};
    market.volume24h = s.volume;
    market.volumeTotal = s.volume * 12;
    market.liquidity = s.volume / 2;
    // Bid and ask lie a cent either side of yes and are not clamped, so a row's yes price has to
    // stay between 0.01 and 0.99 for both to be prices: 710 at 0.01 just gets a bid of 0.
    market.bestBid = s.yes - 0.01;
    market.bestAsk = s.yes + 0.01;
    market.priceChange24h = s.change;
    market.endDate = now + s.ends;
    market.takerFeeRate = s.venue == Venue::polymarket ? 0 : 0.07;
    return market;
}

// One market of an event whose markets share a slug and a title. The texts here are built at run
// time, so the row gets blanks and the strings are assigned afterwards. That includes the slug,
// which the row would leave as a bare "sample-". The category is "crypto" unless the caller
// changes it.
Market eventMarket(Venue venue, const std::string& id, const std::string& question, const std::string& label,
                   double yes, double volume, const std::string& event, const std::string& title, TimePoint end) {
    Market market = sampleMarket({venue, "", "", yes, volume, std::nullopt, 0h, "crypto"}, end);
    market.venueID = id;
    market.slug = "sample-" + id;
    market.question = question;
    market.groupLabel = label;
    market.eventSlug = event;
    market.eventTitle = title;
    market.endDate = end;
    return market;
}

// The catalogue's market with this venue id.
Market sampleNamed(const std::vector<Market>& markets, const std::string& id) {
    for (const auto& market : markets)
        if (market.venueID == id) return market;
    // An unknown id gives the first market (701) and no error, so an id changed in the catalogue
    // must be changed in the picks and mistakes too. The list must not be empty.
    return markets.front();
}

}  // namespace

// Returns 27 markets in a fixed order: 16 singles, the race, seven rungs of the ladder and three
// Fed outcomes. The venue ids have to stay unique, since a lookup stops at the first match.
std::vector<Market> catalogue(TimePoint now) {
    const Sample singles[] = {
        {Venue::polymarket, "701", "Will Marta Quell win the Ohio Senate race?", 0.58, 2'400'000, 0.06, 24h * 160, "politics"},
        {Venue::polymarket, "702", "Will the Harbor Bridge reopen to traffic by March 31?", 0.31, 640'000, -0.04, 24h * 40, "world"},
        {Venue::polymarket, "703", "Will the Lakers make the playoffs?", 0.44, 1'100'000, 0.12, 24h * 90, "sports"},
        {Venue::polymarket, "704", "Will the Fed cut rates in January?", 0.22, 3'800'000, -0.02, 24h * 45, "economy"},
        {Venue::polymarket, "705", "Will the summer blockbuster top $1B worldwide?", 0.67, 210'000, 0.03, 24h * 200, "culture"},
        {Venue::polymarket, "706", "Will Ethereum reach $6,000 by June 30?", 0.19, 980'000, -0.05, 24h * 210, "crypto"},
        {Venue::polymarket, "707", "Will the ceasefire hold through the end of the month?", 0.52, 470'000, 0.09, 24h * 15, "world"},
        {Venue::polymarket, "708", "Will the city council pass the transit levy tonight?", 0.73, 88'000, 0.02, 5h, "politics"},
        {Venue::polymarket, "709", "Will the incumbent win the mayoral race?", 0.985, 520'000, 0.0, 24h * 20, "politics"},
        {Venue::polymarket, "710", "Will the comet be visible to the naked eye?", 0.01, 35'000, 0.0, 24h * 8, "culture"},
        {Venue::kalshi, "KXHIGHNY-26DEC02-B45", "Will the high in New York be above 45°F tomorrow?", 0.61, 54'000, 0.08, 30h, "climate"},
        {Venue::kalshi, "KXGDP-26Q4-T2.5", "Will fourth-quarter GDP growth be above 2.5%?", 0.36, 31'000, -0.03, 24h * 70, "economics"},
        {Venue::kalshi, "KXCPI-26DEC-T0.3", "Will December CPI rise more than 0.3%?", 0.27, 22'000, 0.01, 24h * 25, "economics"},
        {Venue::kalshi, "KXSNOW-26DEC-DEN", "Will Denver get more than 10 inches of snow in December?", 0.02, 8'000, 0.0, 24h * 30, "climate"},
        {Venue::polymarketUS, "us-801", "Will the Chiefs beat the Bills on Sunday?", 0.55, 140'000, 0.04, 24h * 5, "sports"},
        {Venue::polymarketUS, "us-802", "Will the Celtics win the East?", 0.34, 90'000, -0.02, 24h * 120, "sports"},
    };
    std::vector<Market> markets;
    for (const auto& sample : singles) markets.push_back(sampleMarket(sample, now));

    // A multi-outcome race.
    Market race = sampleMarket({Venue::polymarket, "720", "Who will win the Ballon d'Or?", 0, 760'000, std::nullopt, 24h * 300, "sports"}, now);
    // Replaces the Yes and No made from the placeholder price of 0. The five prices add up to 1.
    race.outcomes = {{"Mbappé", 0.41, std::nullopt}, {"Haaland", 0.27, std::nullopt}, {"Bellingham", 0.18, std::nullopt},
                     {"Yamal", 0.09, std::nullopt}, {"Other", 0.05, std::nullopt}};
    // With a yes price of 0 the helper has set a bid of -0.01 and an ask of 0.01, which mean
    // nothing for a race of five, so both are cleared.
    race.bestBid.reset();
    race.bestAsk.reset();
    markets.push_back(race);

    // A price ladder of one event.
    const std::pair<const char*, double> levels[] = {{"$80,000", 0.93}, {"$90,000", 0.81}, {"$100,000", 0.62},
                                                     {"$110,000", 0.44}, {"$120,000", 0.27}, {"$130,000", 0.14},
                                                     {"$140,000", 0.06}};
    // Numbers the rungs: ids run from 730 to 736 and volumes fall from 900,000 to 360,000. Rung 2,
    // "$100,000", is therefore 732 and rung 3, "$110,000", is 733, the two that the ladder mistake
    // picks out.
    int n = 0;
    for (const auto& [level, yes] : levels) {
        markets.push_back(eventMarket(Venue::polymarket, "73" + std::to_string(n),
                                      std::string("Will Bitcoin be above ") + level + " on December 31?", level, yes,
                                      900'000 - 90'000 * n, "bitcoin-above-dec-31", "Bitcoin above ___ on December 31?",
                                      now + 24h * 30));
        ++n;
    }
    // A Kalshi event of three outcomes.
    const std::pair<const char*, double> fed[] = {{"Cut 25 bps", 0.22}, {"Hold", 0.74}, {"Hike 25 bps", 0.04}};
    // Starts again from 0 so that the ids are KXFED-27JAN-0 to KXFED-27JAN-2, in the order of the
    // table. Their yes prices add up to 1.
    n = 0;
    for (const auto& [label, yes] : fed) {
        Market market = eventMarket(Venue::kalshi, "KXFED-27JAN-" + std::to_string(n++),
                                    std::string("Fed decision in January: ") + label + "?", label, yes, 40'000,
                                    "KXFED-27JAN", "Fed decision in January", now + 24h * 45);
        market.category = "economics";
        markets.push_back(market);
    }
    return markets;
}

// Makes five reports, all dated two hours before `now`: 701, the New York temperature, us-801, 704
// and the ended 708.
std::vector<AnalysisReport> picks(TimePoint now) {
    const auto markets = catalogue(now);
    const auto find = [&markets](const std::string& id) { return sampleNamed(markets, id); };
    Market ended = find("708");
    // 708 closes five hours after `now` in the catalogue. Here it closed an hour ago, which is
    // still an hour after its report was made, so the pick was open when made and is over now.
    // Only this copy changes.
    ended.endDate = now - 1h;
    std::vector<AnalysisReport> reports;
    // The elements of a braced list are const, so the loop takes each market by value to have one
    // it can move into the report.
    for (Market market : {find("701"), find("KXHIGHNY-26DEC02-B45"), find("us-801"), find("704"), ended})
        reports.push_back(makeReport(now - 2h, std::move(market), {}, {}, {}, "sample"));
    return reports;
}

// Each mistake's cost is the sum of its legs' last figures, and both are typed by hand, not worked
// out from the catalogue's prices. Change a leg and its cost has to be changed with it.
std::vector<Opportunity> mistakes(TimePoint now) {
    const auto markets = catalogue(now);
    const auto find = [&markets](const std::string& id) { return sampleNamed(markets, id); };
    Opportunity ladder;
    ladder.kind = Opportunity::Kind::ladder;
    ladder.title = "Bitcoin above ___ on December 31?";
    ladder.detail = "“Above $110,000” costs more than “above $100,000”, though it can only win when the lower level wins too.";
    // Yes on above $100,000 and No on above $110,000: one of them pays wherever the price ends,
    // and both pay in between, hence the minimum payout of 1. The cost is 0.612 + 0.352 = 0.964.
    ladder.legs = {{find("732"), 0, 0.612}, {find("733"), 1, 0.352}};
    ladder.cost = 0.964;
    ladder.minPayout = 1;

    Opportunity set;
    set.kind = Opportunity::Kind::outcomeSet;
    set.title = "Fed decision in January";
    set.detail = "The three outcomes together cost less than the $1 one of them pays.";
    // Yes on each of the three outcomes: 0.231 + 0.712 + 0.041 = 0.984.
    set.legs = {{find("KXFED-27JAN-0"), 0, 0.231}, {find("KXFED-27JAN-1"), 0, 0.712}, {find("KXFED-27JAN-2"), 0, 0.041}};
    set.cost = 0.984;
    set.minPayout = 1;
    set.caution = "Kalshi rounds fees up per order.";

    Opportunity cross;
    cross.kind = Opportunity::Kind::crossVenue;
    cross.title = "Will the Fed cut rates in January?";
    cross.detail = "Polymarket and Kalshi price the same question differently.";
    // Yes on one venue against No on the other: 0.23 + 0.758 = 0.988.
    cross.legs = {{find("704"), 0, 0.23}, {find("KXFED-27JAN-0"), 1, 0.758}};
    cross.cost = 0.988;
    cross.minPayout = 1;
    cross.caution = "The two venues settle on different sources.";
    return {ladder, set, cross};
}

}  // namespace ondrika::testing::BrowseMarkets
