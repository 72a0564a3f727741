// Replies and documents shaped like the real ones, for the decoding benchmark: a market listing
// as the market-data service sends it (numbers as strings, lists as JSON text inside strings,
// nested events and tags, long rules, many fields the reader skips, resolved and sports markets),
// a price history, a prediction log and an analysis history.
#pragma once

#include <cstdint>
#include <string>

#include <fmt/format.h>

#include "core/util/json.h"

namespace ondrika::bench {

inline std::string tokenID(std::uint64_t seed) {
    std::string digits;
    std::uint64_t state = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    for (int i = 0; i < 77; ++i) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        digits += char('0' + (state >> 33) % 10);
    }
    if (digits[0] == '0') digits[0] = '7';
    return digits;
}

inline std::string rules(int i) {
    std::string text = fmt::format(
        "This market will resolve to \"Yes\" if the official result published for question {} on or before the "
        "end date meets the threshold named in the title. Otherwise, this market will resolve to \"No\". ",
        i);
    for (int k = 0; k < 6; ++k) {
        text += "The primary resolution source will be the official announcement; a consensus of credible reporting "
                "may be used if it is unavailable. Revisions after resolution are not considered. ";
    }
    return text;
}

// One market of the listing; every seventh is a sports game with a spaced start time, every
// eleventh is resolved, and the ids alternate between text and numbers as the venue's do.
inline Json gammaMarket(int i) {
    const bool sports = i % 7 == 0;
    const bool resolved = i % 11 == 0;
    const double price = 0.05 + double((i * 37) % 90) / 100.0;
    Json market = {
        {"id", i % 2 ? Json(std::to_string(500000 + i)) : Json(500000 + i)},
        {"question", sports ? fmt::format("Lakers vs. Celtics game {}", i)
                            : fmt::format("Will Bitcoin reach ${},000 by March {}, 2027?", 80 + i % 60, 1 + i % 28)},
        {"conditionId", "0x" + tokenID(i).substr(0, 64)},
        {"slug", fmt::format("market-number-{}-of-the-listing", i)},
        {"resolutionSource", "https://www.example.org/source"},
        {"endDate", "2027-03-31T12:00:00Z"},
        {"liquidity", fmt::format("{:.4f}", 1000.0 + i * 13.7)},
        {"startDate", "2026-11-02T17:31:22.123Z"},
        {"image", fmt::format("https://polymarket-upload.s3.us-east-2.amazonaws.com/image-{}.png", i)},
        {"icon", fmt::format("https://polymarket-upload.s3.us-east-2.amazonaws.com/icon-{}.png", i)},
        {"description", rules(i)},
        {"outcomes", sports ? R"(["Lakers", "Celtics"])" : R"(["Yes", "No"])"},
        {"outcomePrices", resolved ? R"(["1", "0"])" : fmt::format(R"(["{:.3f}", "{:.3f}"])", price, 1 - price)},
        {"volume", fmt::format("{:.6f}", 250000.0 + i * 1234.5)},
        {"active", true},
        {"closed", resolved},
        {"marketMakerAddress", ""},
        {"createdAt", "2026-11-02T16:55:10.741437Z"},
        {"updatedAt", "2026-12-13T22:10:41.128461Z"},
        {"new", false},
        {"featured", false},
        {"submitted_by", "0x91430CaD2d3975766499717fA0D66A78D814E5c5"},
        {"archived", false},
        {"resolvedBy", "0x6A9D222616C90FcA5754cd1333cFD9b7fb6a4F74"},
        {"restricted", true},
        {"groupItemTitle", sports ? "" : fmt::format("${},000", 80 + i % 60)},
        {"groupItemThreshold", std::to_string(i % 12)},
        {"questionID", "0x" + tokenID(i + 7).substr(0, 64)},
        {"enableOrderBook", true},
        {"orderPriceMinTickSize", 0.01},
        {"orderMinSize", 5},
        {"volumeNum", 250000.0 + i * 1234.5},
        {"liquidityNum", 1000.0 + i * 13.7},
        {"endDateIso", "2027-03-31"},
        {"startDateIso", "2026-11-02"},
        {"hasReviewedDates", true},
        {"volume24hr", 10000.0 + i * 3.25},
        {"volume1wk", 50000.0 + i * 5.5},
        {"volume1mo", 150000.0 + i * 9.75},
        {"volume1yr", 250000.0 + i * 1234.5},
        {"clobTokenIds", fmt::format(R"(["{}", "{}"])", tokenID(2 * i), tokenID(2 * i + 1))},
        {"umaBond", "500"},
        {"umaReward", "5"},
        {"volume24hrClob", 10000.0 + i * 3.25},
        {"volume1wkClob", 50000.0 + i * 5.5},
        {"volumeClob", 250000.0 + i * 1234.5},
        {"liquidityClob", 1000.0 + i * 13.7},
        {"acceptingOrders", !resolved},
        {"negRisk", i % 3 == 0},
        {"negRiskMarketID", "0x" + tokenID(i + 11).substr(0, 64)},
        {"negRiskRequestID", "0x" + tokenID(i + 13).substr(0, 64)},
        {"ready", false},
        {"funded", false},
        {"acceptingOrdersTimestamp", "2026-11-02T17:30:09Z"},
        {"cyom", false},
        {"competitive", 0.8774},
        {"pagerDutyNotificationEnabled", false},
        {"approved", true},
        {"clobRewards", Json::array({{{"id", std::to_string(9000 + i)}, {"conditionId", "0x" + tokenID(i).substr(0, 64)},
                                      {"assetAddress", "0x2791Bca1f2de4661ED88A30C99A7a9449Aa84174"},
                                      {"rewardsAmount", 0}, {"rewardsDailyRate", 5}, {"startDate", "2026-11-02"},
                                      {"endDate", "2500-12-31"}}})},
        {"rewardsMinSize", 50},
        {"rewardsMaxSpread", 3.5},
        {"spread", 0.01},
        {"oneDayPriceChange", -0.015 + (i % 5) * 0.005},
        {"oneWeekPriceChange", 0.03},
        {"lastTradePrice", price},
        {"bestBid", price - 0.005},
        {"bestAsk", fmt::format("{:.3f}", price + 0.005)},
        {"automaticallyActive", true},
        {"clearBookOnStart", true},
        {"seriesColor", ""},
        {"showGmpSeries", false},
        {"showGmpOutcome", false},
        {"manualActivation", false},
        {"negRiskOther", false},
        {"umaResolutionStatuses", "[]"},
        {"pendingDeployment", false},
        {"deploying", false},
        {"rfqEnabled", false},
        {"holdingRewardsEnabled", false},
        {"feesEnabled", i % 4 == 0},
        {"feeSchedule", {{"rate", "0.02"}, {"exponent", 2}, {"takerOnly", true}}},
        {"tags", Json::array({{{"id", "21"}, {"label", "Crypto"}, {"slug", "crypto"}, {"forceShow", false}},
                              {{"id", "235"}, {"label", "Bitcoin"}, {"slug", "bitcoin"}, {"forceShow", false}}})},
        {"events", Json::array({{{"id", std::to_string(16000 + i / 4)},
                                 {"ticker", fmt::format("event-{}", i / 4)},
                                 {"slug", fmt::format("event-{}", i / 4)},
                                 {"title", sports ? "NBA: Lakers vs. Celtics" : "What price will Bitcoin hit in March?"},
                                 {"description", "The event groups the markets of one question."},
                                 {"startDate", "2026-11-02T17:31:22.123Z"},
                                 {"creationDate", "2026-11-02T17:31:22.123Z"},
                                 {"endDate", "2027-03-31T12:00:00Z"},
                                 {"image", "https://polymarket-upload.s3.us-east-2.amazonaws.com/event.png"},
                                 {"active", true},
                                 {"closed", resolved},
                                 {"archived", false},
                                 {"new", false},
                                 {"featured", false},
                                 {"restricted", true},
                                 {"liquidity", 54321.5},
                                 {"volume", 9876543.21},
                                 {"openInterest", 0},
                                 {"category", sports ? "Sports" : "Crypto"},
                                 {"negRiskAugmented", false},
                                 {"live", false},
                                 {"ended", resolved},
                                 {"commentCount", 42}}})},
    };
    if (sports) market["gameStartTime"] = fmt::format("2026-12-{:02d} 19:30:00+00", 1 + i % 28);
    return market;
}

inline std::string gammaListing(int count) {
    Json list = Json::array();
    for (int i = 0; i < count; ++i) list.push_back(gammaMarket(i));
    return list.dump();
}

// The price-history service's reply: {"history": [{"t": seconds, "p": price}, ...]}.
inline std::string priceHistory(int points) {
    Json history = Json::array();
    for (int i = 0; i < points; ++i) {
        history.push_back({{"t", 1765000000 + i * 60}, {"p", 0.3 + double(i % 400) / 1000.0}});
    }
    return Json{{"history", history}}.dump();
}

}  // namespace ondrika::bench
