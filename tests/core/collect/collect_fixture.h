#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/collect/polygon_contracts.h"
#include "core/collect/redeem_positions.h"
#include "core/collect/redeemer.h"
#include "core/trading/polymarket_wallets.h"
#include "support/fake_chain.h"
#include "support/fake_relayer.h"
#include "support/fakes.h"
#include "helpers.h"

namespace ondrika::testing {

// One collector over a fake chain, a fake relayer and a journal store on a fake clock; every
// journal the store persists is kept. Markets are built the way the application builds them,
// from data-service positions through Redeem::winnings.
class CollectTest : public ::testing::Test {
protected:
    CollectTest();

    static std::string funderFor(SignatureType type);
    // The relayer credentials of the test wallet.
    static RelayerCredentials credentials();

    Redeemer redeemer(SignatureType type, bool withRelayer = true) const;
    Redeemer redeemer(SignatureType type, std::optional<RelayerClient> relayer) const;

    // A standard (or neg-risk) market where the user holds `yes` and `no` millionths and the
    // data service values the position at `apiValue` dollars; settled for Yes unless told.
    WinningMarket ctfMarket(const std::string& condition, const std::string& title, std::uint64_t yes,
                            std::uint64_t no, double apiValue, bool negRisk = false);
    void settle(const std::string& condition, std::vector<std::uint64_t> numerators, std::uint64_t denominator);
    // A V2 market holding both outcomes, valued by the data service at `apiValue`.
    WinningMarket v2Market(const std::string& condition, const std::string& title, std::uint64_t yes, std::uint64_t no,
                           double apiValue);

    // The token ids of a standard market's outcomes as the fixture names them.
    static std::string yesTokenOf(const std::string& condition);
    static std::string noTokenOf(const std::string& condition);

    RedeemJournal journal() const { return store->journal(); }

    FakeClock clock;
    FakeSleeper sleeper;
    FakeChain chain;
    FakeRelayer relayer;
    std::vector<RedeemJournal> persisted;
    bool journalSaves = true;  // false: every save of the journal fails
    std::shared_ptr<RedeemJournalStore> store;
    std::vector<RedeemStage> stages;
    Redeemer::Progress progress;
};

}  // namespace ondrika::testing
