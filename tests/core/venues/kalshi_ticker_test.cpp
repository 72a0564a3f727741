#include <gtest/gtest.h>

#include "core/venues/kalshi_client.h"
#include "support/fake_kalshi.h"
#include "support/thrown.h"

namespace ondrika {
namespace {

using testing::FakeKalshi;
using testing::fakeKalshiMarket;
using Endpoint = FakeKalshi::Endpoint;
using Items = std::vector<std::pair<std::string, std::string>>;

class KalshiTicker : public ::testing::Test {
protected:
    KalshiTicker() {
        fake.addMarket(fakeKalshiMarket("KXFED-26MAR-T4.00", "KXFED-26MAR", 300));
        fake.addMarket(fakeKalshiMarket("KXFED-26MAR-T4.25", "KXFED-26MAR", 900));
        // Not priced: no market comes of it.
        fake.addMarket(fakeKalshiMarket("KXFED-26MAR-T4.50", "KXFED-26MAR", 50, "0.0000", "1.0000"));
        fake.addMarket(fakeKalshiMarket("KXBTC-1", "KXBTC", 10));
    }

    std::vector<std::string> tickers(const std::string& asked) {
        std::vector<std::string> result;
        for (const auto& market : client.markets(asked)) result.push_back(market.venueID);
        return result;
    }

    FakeKalshi fake;
    const KalshiClient client = fake.client();
};

TEST_F(KalshiTicker, AMarketTickerGivesThatMarketAlone) {
    EXPECT_EQ(tickers("KXFED-26MAR-T4.00"), (std::vector<std::string>{"KXFED-26MAR-T4.00"}));
    const auto requests = fake.server().requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/trade-api/v2/markets/KXFED-26MAR-T4.00");

    // Mapped without series, event or siblings: the plain wording and the base fee rate.
    const auto market = client.markets("KXFED-26MAR-T4.00").front();
    EXPECT_EQ(market.question, "Market KXFED-26MAR-T4.00");
    EXPECT_EQ(market.takerFeeRate, 0.07);
    EXPECT_EQ(market.category, "Economics");
    EXPECT_EQ(market.eventSlug, "KXFED-26MAR");
}

TEST_F(KalshiTicker, AnEventTickerGivesTheEventsOpenMarketsInThePagesOrder) {
    // The market request is answered 404, and the ticker is asked for as an event's.
    EXPECT_EQ(tickers("KXFED-26MAR"), (std::vector<std::string>{"KXFED-26MAR-T4.00", "KXFED-26MAR-T4.25"}));
    const auto pages = fake.requests(Endpoint::marketPages);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].query, (Items{{"event_ticker", "KXFED-26MAR"}, {"status", "open"}}));
    EXPECT_EQ(fake.requests(Endpoint::market).size(), 1u);

    // A market that cannot be priced, or read, is asked for as an event too.
    fake.resetRecords();
    EXPECT_TRUE(tickers("KXFED-26MAR-T4.50").empty());
    EXPECT_EQ(fake.requests(Endpoint::marketPages).size(), 1u);
    fake.answer(FakeKalshi::on(Endpoint::market), testing::FakeReply::json(R"({"market":{"ticker":"X"}})"));
    EXPECT_EQ(tickers("KXFED-26MAR").size(), 2u);
    EXPECT_TRUE(tickers("NOTHING").empty());
}

TEST_F(KalshiTicker, OnlyTheEventRequestsFailureReachesTheCaller) {
    fake.fail(FakeKalshi::on(Endpoint::market), 500);
    fake.fail(FakeKalshi::on(Endpoint::marketPages), 403);
    const auto failure = testing::thrown<HTTPError>([&] { client.markets("KXFED-26MAR"); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->status(), 403);
    // The first request was retried as any 5xx is; the second failed at once.
    EXPECT_EQ(fake.requests(Endpoint::market).size(), 3u);
    EXPECT_EQ(fake.requests(Endpoint::marketPages).size(), 1u);
}

TEST_F(KalshiTicker, ATickerThatIsNoPlainSegmentIsOnlyEverAQueryValue) {
    for (const std::string ticker : {"KX/../SERIES?A#B", "..", ".", "KX%2FFED", "KX FED", "KX\xC3\x89", ""}) {
        SCOPED_TRACE(ticker);
        fake.resetRecords();
        EXPECT_TRUE(tickers(ticker).empty());
        const auto requests = fake.server().requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].path, "/trade-api/v2/markets");
        EXPECT_EQ(requests[0].query, (Items{{"event_ticker", ticker}, {"status", "open"}}));
    }
}

}  // namespace
}  // namespace ondrika
