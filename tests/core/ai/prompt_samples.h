#pragma once

#include <string>

#include "core/ai/analysis_context.h"
#include "support/time_at.h"

namespace ondrika::testing {

// A two-outcome crypto market with every fact the prompt can show: moves, the day's range and
// burst, a spot price standing in for the one the rules name, rules, headlines and a saved page.
inline AnalysisContext twoOutcomeContext() {
    Market market;
    market.venue = Venue::polymarket;
    market.venueID = "501";
    market.question = "Will Bitcoin be above $70,000 on March 31?";
    market.details = "Resolves Yes if the Binance BTC/USDT 1-minute candle close at 12:00 ET on March 31, 2026 is "
                     "above $70,000. Otherwise resolves No.";
    market.outcomes = {{"Yes", 0.31, "t1"}, {"No", 0.69, "t2"}};
    market.endDate = at("2026-03-31T16:00:00Z");

    const std::vector<NewsItem> headlines = {
        {"Bitcoin slips below $64,000 as ETF outflows grow - Coin Ledger", "https://news.example/a", "Coin Ledger",
         at("2026-03-01T09:30:00Z")},
        {"Analysts see bitcoin range-bound through March - Market Wire", "https://news.example/b", "Market Wire",
         at("2026-02-28T17:05:00Z")},
        {"Crypto funds post third week of outflows", "https://news.example/c", std::nullopt, std::nullopt},
    };
    const std::map<std::string, std::string> excerpts = {
        {"https://news.example/a", "Spot bitcoin funds saw $420 million of outflows on Friday, the largest since "
                                   "January, while the price fell 4.1% over the day."},
    };
    const std::vector<Source> pages = {{1, Source::Kind::page, "Exchange notice",
                                        "Binance will run scheduled maintenance on March 30 from 02:00 to 04:00 UTC.",
                                        "https://exchange.example/notice", std::nullopt}};

    AnalysisContext ctx;
    ctx.market = market;
    ctx.sources = AnalysisContext::numberedSources(market.details, headlines, pages, excerpts);
    ctx.signals.momentum = -0.02;
    ctx.now = at("2026-03-01T12:00:00Z");
    MarketFacts facts;
    facts.move24h = -0.045;
    facts.move7d = 0.061;
    facts.high24h = 0.37;
    facts.low24h = 0.29;
    facts.burstFrom = 0.36;
    facts.burstTo = 0.30;
    facts.burstStart = at("2026-03-01T06:00:00Z");
    facts.burstEnd = at("2026-03-01T09:45:00Z");
    SpotPrice spot;
    spot.asset = "BTC";
    spot.name = "Bitcoin";
    spot.price = 63850.5;
    spot.source = "Coinbase";
    spot.at = at("2026-03-01T11:59:00Z");
    spot.strike = 70000;
    spot.wanted = "Binance";
    facts.spot = spot;
    ctx.facts = facts;
    return ctx;
}

// A five-outcome game market on Kalshi, live, with a sharp move and no day range.
inline AnalysisContext fiveOutcomeContext() {
    Market market;
    market.venue = Venue::kalshi;
    market.venueID = "KXCUP-26";
    market.question = "Which club wins the Northern Cup final series?";
    market.details = "  If a club wins three games of the final series, the market resolves to that club.\n"
                     "If the series is not completed by April 12, 2026, the market resolves to Other.  ";
    market.outcomes = {{"Riverside", 0.42, std::nullopt}, {"Harbor City", 0.3, std::nullopt}, {"Lakeshore", 0.155, std::nullopt}, {"Eastfield", 0.07, std::nullopt},
                       {"Other", 0.955, std::nullopt}};

    const std::vector<NewsItem> headlines = {
        {"Riverside take 2-1 lead in Northern Cup final - Daily Sport", "https://sport.example/1", "Daily Sport",
         at("2026-04-03T21:15:00Z")},
        {"Harbor City captain ruled out with knee injury", "https://sport.example/2", "City Courier",
         at("2026-04-02T08:00:00Z")},
    };
    AnalysisContext ctx;
    ctx.market = market;
    ctx.sources = AnalysisContext::numberedSources(market.details, headlines, {}, {});
    ctx.signals.momentum = 0.004;
    ctx.now = at("2026-04-04T18:30:00Z");
    MarketFacts facts;
    facts.startsAt = at("2026-04-04T18:00:00Z");
    facts.game = MarketFacts::GameState::live;
    facts.score = "2-1|Bo5";
    facts.move24h = -0.12;
    ctx.facts = facts;
    return ctx;
}

}  // namespace ondrika::testing
