// The clients are small values copied freely into worker threads; the clock and sleeper they use
// are borrowed, so one made on the spot for the call would be gone before the client is used.
#include <type_traits>

#include <gtest/gtest.h>

#include "core/venues/kalshi_client.h"
#include "core/venues/polymarket_client.h"
#include "support/fakes.h"

namespace ondrika {
namespace {

using testing::FakeClock;
using testing::FakeSleeper;

TEST(ClientClocks, ATemporaryClockOrSleeperCannotBeHandedToAClient) {
    EXPECT_FALSE((std::is_constructible_v<KalshiClient, HTTPClient, Endpoints, FakeClock>));
    EXPECT_FALSE((std::is_constructible_v<PolymarketClient, HTTPClient, Endpoints, FakeClock>));
    EXPECT_FALSE((std::is_assignable_v<Borrowed<Clock>&, FakeClock>));
    EXPECT_FALSE((std::is_assignable_v<Borrowed<Sleeper>&, FakeSleeper>));

    // One that lives on is borrowed, by every copy alike.
    EXPECT_TRUE((std::is_constructible_v<KalshiClient, HTTPClient, Endpoints, FakeClock&>));
    EXPECT_TRUE((std::is_constructible_v<PolymarketClient, HTTPClient, Endpoints, const FakeClock&>));
    FakeClock clock(fromSecondsSinceEpoch(1'800'000'000));
    FakeSleeper sleeper;
    HTTPClient::Options options;
    options.sleeper = sleeper;
    const KalshiClient kalshi(HTTPClient(options), Endpoints(), clock);
    const KalshiClient copy = kalshi;
    EXPECT_EQ(&copy.clock.get(), &clock);
    EXPECT_EQ(&copy.http.options().sleeper.get(), &sleeper);
    EXPECT_EQ(&PolymarketClient().clock.get(), &SystemClock::shared());
    EXPECT_EQ(&HTTPClient().options().sleeper.get(), &RealSleeper::shared());
}

}  // namespace
}  // namespace ondrika
