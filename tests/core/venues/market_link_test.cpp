#include "core/venues/market_link.h"

#include <gtest/gtest.h>

#include <ostream>

namespace ondrika {

// Readable failures: the case and its values.
void PrintTo(const MarketLink& link, std::ostream* out) {
    std::visit(
        [&](const auto& page) {
            using Page = std::decay_t<decltype(page)>;
            const auto optional = [](const std::optional<std::string>& text) { return text ? "\"" + *text + "\"" : "none"; };
            if constexpr (std::is_same_v<Page, MarketLink::PolymarketEvent>)
                *out << "polymarketEvent(\"" << page.slug << "\", " << optional(page.market) << ")";
            else if constexpr (std::is_same_v<Page, MarketLink::PolymarketMarket>)
                *out << "polymarketMarket(\"" << page.slug << "\")";
            else if constexpr (std::is_same_v<Page, MarketLink::Kalshi>)
                *out << "kalshi(\"" << page.ticker << "\")";
            else
                *out << "polymarketUS(\"" << page.event << "\", " << optional(page.market) << ")";
        },
        link.value);
}

namespace {

MarketLink eventLink(std::string slug, std::optional<std::string> market = std::nullopt) {
    return {MarketLink::PolymarketEvent{std::move(slug), std::move(market)}};
}
MarketLink single(std::string slug) { return {MarketLink::PolymarketMarket{std::move(slug)}}; }
MarketLink kalshi(std::string ticker) { return {MarketLink::Kalshi{std::move(ticker)}}; }
MarketLink us(std::string eventLink, std::optional<std::string> market = std::nullopt) {
    return {MarketLink::PolymarketUS{std::move(eventLink), std::move(market)}};
}

TEST(MarketLink, PastedTextGivesTheFirstVenueLink) {
    struct Case {
        const char* name;
        std::string text;
        std::optional<MarketLink> link;
    };
    const Case cases[] = {
        // Polymarket.
        {"an event page", "https://polymarket.com/event/fed-decision-in-march", eventLink("fed-decision-in-march")},
        {"an event page naming a market", "https://polymarket.com/event/fed-decision/fed-cuts-25bps/extra",
         eventLink("fed-decision", "fed-cuts-25bps")},
        {"a language segment is dropped", "https://polymarket.com/es/event/fed-decision", eventLink("fed-decision")},
        {"any two characters are a language", "https://polymarket.com/42/market/m", single("m")},
        {"two characters outside ASCII are a language", "https://polymarket.com/%E6%97%A5%E6%9C%AC/market/m", single("m")},
        {"one character of two bytes is none", "https://polymarket.com/%C3%A9/market/m", std::nullopt},
        {"a single-market page", "https://polymarket.com/market/will-btc-hit-100k", single("will-btc-hit-100k")},
        {"a subdomain, a query and a fragment", "http://www.polymarket.com/event/e?tid=17#top", eventLink("e")},
        {"doubled and trailing slashes", "https://polymarket.com//event//e//", eventLink("e")},
        {"an upper-case host", "https://POLYMARKET.COM/event/e", eventLink("e")},
        {"without a scheme", "see polymarket.com/event/e.", eventLink("e")},
        {"a profile page", "https://polymarket.com/profile/0xabc", std::nullopt},
        {"a leaderboard", "https://polymarket.com/leaderboard", std::nullopt},
        {"an event page without a slug", "https://polymarket.com/event", std::nullopt},
        {"a language and nothing else", "https://polymarket.com/es/event", std::nullopt},
        {"an upper-case path word", "https://polymarket.com/EVENT/e", std::nullopt},
        {"the home page", "https://polymarket.com", std::nullopt},
        {"a look-alike host", "https://notpolymarket.com/event/e", std::nullopt},
        {"the domain inside another host", "https://polymarket.com.evil.org/event/e", std::nullopt},
        // Polymarket US.
        {"a US event page", "https://polymarket.us/event/lal-bos-2026", us("lal-bos-2026")},
        {"a US event page naming a market", "https://polymarket.us/event/lal-bos/lal-win", us("lal-bos", "lal-win")},
        {"the query's market wins over the path's", "https://polymarket.us/event/lal-bos/lal-win?marketSlug=bos-win",
         us("lal-bos", "bos-win")},
        {"an empty query market is none", "https://polymarket.us/event/lal-bos?marketSlug=", us("lal-bos")},
        {"a sports page", "https://polymarket.us/sports/nba/games/lal-bos?marketSlug=lal-win",
         us("lal-bos", "lal-win")},
        {"a sports page without a market", "https://www.polymarket.us/sports/nba/lal-bos", us("lal-bos")},
        {"a sports page with only a league", "https://polymarket.us/sports/nba", std::nullopt},
        {"no language segment on the US site", "https://polymarket.us/es/event/e", std::nullopt},
        {"the query name is exact", "https://polymarket.us/sports/nba/e?marketslug=m", us("e")},
        {"the first query item counts", "https://polymarket.us/event/e?marketSlug=&marketSlug=m", us("e")},
        {"a US look-alike host", "https://fakepolymarket.us/event/e", std::nullopt},
        // Kalshi.
        {"a market page", "https://kalshi.com/markets/kxfed/fed-rate/kxfed-26mar", kalshi("KXFED-26MAR")},
        {"a market page of one segment", "https://kalshi.com/markets/kxnflgame-25dec14bufne",
         kalshi("KXNFLGAME-25DEC14BUFNE")},
        {"markets alone", "https://kalshi.com/markets", std::nullopt},
        {"another Kalshi page", "https://kalshi.com/events/kxfed", std::nullopt},
        {"a Kalshi subdomain", "https://www.kalshi.com/markets/kxfed", kalshi("KXFED")},
        {"a Kalshi look-alike", "https://mykalshi.com/markets/kxfed", std::nullopt},
        // Text around links.
        {"a news link before a Kalshi link",
         "Per https://news.example.org/fed/markets/story the odds moved: https://kalshi.com/markets/kxfed",
         kalshi("KXFED")},
        {"a venue link of an unknown shape is passed over",
         "https://polymarket.com/profile/x or https://polymarket.com/market/m", single("m")},
        {"in parentheses with a full stop", "(https://polymarket.us/event/e).", us("e")},
        {"no link at all", "Will the Fed cut rates in March?", std::nullopt},
        {"only other sites", "https://example.org/event/e and www.example.com/markets/x", std::nullopt},
        {"empty text", "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MarketLink::find(c.text), c.link);
    }
}

TEST(MarketLink, SegmentsArePercentDecodedOneByOne) {
    // Slugs are user input: they come back decoded, an escaped "/" still inside its segment, and
    // are never read as more path.
    struct Case {
        const char* text;
        MarketLink link;
    };
    const Case cases[] = {
        {"https://polymarket.com/event/a%2F..%2Fb", eventLink("a/../b")},
        {"https://polymarket.com/market/x%3Fy%3Dz%23w", single("x?y=z#w")},
        {"https://polymarket.us/event/e%20f/m%2Fn", us("e f", "m/n")},
        {"https://polymarket.us/event/%2E%2E?marketSlug=%2E%2E%2Fx", us("..", "../x")},
        {"https://kalshi.com/markets/kx%2Ffed%3Fa", kalshi("KX/FED?A")},
        {"https://polymarket.com/event/x/../y", eventLink("y")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(MarketLink::find(c.text), c.link);
    }
}

TEST(MarketLink, TheConfiguredWebsiteIsRecognisedBesideTheVenuesOwn) {
    Endpoints endpoints;
    endpoints.kalshiWeb = "https://kalshi.example";
    EXPECT_EQ(MarketLink::find("https://kalshi.example/markets/x", endpoints), kalshi("X"));
    // A stand-in's address (the demo's, on this computer) never hides the venue's own links.
    EXPECT_EQ(MarketLink::find("https://kalshi.com/markets/x", endpoints), kalshi("X"));
    Endpoints local;
    local.polymarketWeb = local.polymarketUSWeb = local.kalshiWeb = "http://127.0.0.1:41234";
    EXPECT_EQ(MarketLink::find("see https://polymarket.com/event/e", local), eventLink("e"));
    EXPECT_EQ(MarketLink::find("see https://www.kalshi.com/markets/kxfed/x", local), kalshi("X"));
    EXPECT_EQ(MarketLink::find("http://127.0.0.1:41234/event/e", local), eventLink("e"));
    EXPECT_EQ(MarketLink::find("https://notkalshi.com/markets/x", local), std::nullopt);
    const auto url = parseWebAddress("https://polymarket.com/event/e");
    ASSERT_TRUE(url);
    EXPECT_EQ(MarketLink::parse(*url), eventLink("e"));
}

TEST(MarketLink, NoPastedTextCrashes) {
    std::string many;
    for (int i = 0; i < 5000; ++i) many += "https://polymarket.com/profile/" + std::to_string(i) + " ";
    const std::string texts[] = {
        std::string("https://polymarket.com/event/\0x", 31),
        "https://polymarket.com/event/%",
        "https://polymarket.com/event/%C3",
        "https://kalshi.com/markets/%FF%FE",
        "https://kalshi.com/markets/%C3%9F",
        "https://polymarket.us/sports/%2F/%2F/%2F",
        "https://polymarket.us/event/e?marketSlug=%00",
        "https://polymarket.com:0/event/e",
        "https://[::1]/event/e",
        "polymarket.com/" + std::string(100000, 'e'),
        "\xFF\xFE\xFDhttps://kalshi.com/markets/x\xC3",
        many,
    };
    for (const auto& text : texts) {
        SCOPED_TRACE(text.substr(0, 40));
        (void)MarketLink::find(text);
    }
    EXPECT_EQ(MarketLink::find("https://kalshi.com/markets/%C3%9F"), kalshi("SS"));
    EXPECT_EQ(MarketLink::find(many), std::nullopt);
}

}  // namespace
}  // namespace ondrika
