/*
 * Opens market pages through a whole application state that runs on fake servers. An attempt may
 * first request the website's home page as a probe, and the state remembers how that went, so the
 * tests move the fake clock and count the requests to "/" to tell a remembered answer from a new
 * one. An opener that only keeps addresses shows what would have been opened.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QtCore/QStringList>

#include <qcoro/qcorotask.h>

#include "app/state/flow_world.h"

namespace ondrika {
namespace {

using testing::FakeReply;
using testing::FlowWorld;
using testing::listedMarket;

// Keeps the addresses it is handed, as text.
class KeptPages final : public Opener {
public:
    QStringList pages;

protected:
    bool deliver(const QUrl& url) override {
        pages << url.toString();
        return true;
    }
};

TEST(MarketPage, AFailedProbeStandsFiveMinutesAndASuccessForTheProcess) {
    KeptPages opener;
    FlowWorld flow([&](AppState::Options& options) { options.opener = &opener; });
    auto& site = flow.world.polymarket().server();
    const auto probes = [&] { return site.requests("/").size(); };
    const Market market = listedMarket("1", "Will Marta Quell win the Ohio Senate race?");
    const auto open = [&] { return QCoro::waitFor(flow.state->openMarketPage(market)); };

    // The website's home page answers 404 until told otherwise.
    EXPECT_FALSE(open());
    EXPECT_EQ(probes(), 1u);
    // One second short of the five minutes: the site already answers, yet the remembered failure
    // decides and no second request goes out.
    flow.harness.clock.advance(Seconds(299));
    site.setReply("/", FakeReply::text("ok"));
    EXPECT_FALSE(open()) << "the failure still stands";
    EXPECT_EQ(probes(), 1u);
    EXPECT_TRUE(opener.pages.isEmpty());

    // 299 + 1 = 300 seconds after the failed probe, so this attempt asks again.
    flow.harness.clock.advance(Seconds(1));
    EXPECT_TRUE(open());
    EXPECT_EQ(probes(), 2u);
    ASSERT_EQ(opener.pages.size(), 1);
    EXPECT_EQ(opener.pages.front().toStdString(), flow.state->endpoints().polymarketWeb + "/market/market-1");

    site.setReply("/", FakeReply::text("gone", 503));
    flow.harness.clock.advance(Seconds(86400));
    EXPECT_TRUE(open());
    EXPECT_EQ(probes(), 2u) << "a success holds for the process";

    // Without the US venue no probe is made at all.
    flow.change([](AppSettings& settings) { settings.includePolymarketUS = false; });
    // Forgets the earlier success. The count staying at 2 is then due to the venue being off, and
    // a probe would meet the 503 set above.
    flow.state->polymarketWebReachable = false;
    EXPECT_TRUE(open());
    EXPECT_EQ(probes(), 2u);
}

TEST(MarketPage, APageThatIsNotAWebAddressIsRefused) {
    KeptPages opener;
    FlowWorld flow([&](AppState::Options& options) {
        options.opener = &opener;
        options.endpoints.kalshiWeb = "file:///tmp/kalshi";
    });
    Market ticker = listedMarket("KXSNOW", "Will it snow in Denver on Friday?");
    ticker.venue = Venue::kalshi;
    EXPECT_FALSE(QCoro::waitFor(flow.state->openMarketPage(ticker)));
    Market other = listedMarket("screenshot-1", "Will it snow in Denver on Friday?");
    other.venue = Venue::other;
    EXPECT_FALSE(QCoro::waitFor(flow.state->openMarketPage(other))) << "no page at all";
    EXPECT_TRUE(opener.pages.isEmpty());
}

}  // namespace
}  // namespace ondrika
