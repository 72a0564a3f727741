/*
 * Gives the collecting tests one set of fakes wired to a single journal store, and ways to put a
 * winning market on the fake chain. ctfMarket and v2Market set the balances first and then run a
 * matching position through Redeem::winnings, so the market and the chain agree. Each call of
 * redeemer builds a new Redeemer over the same chain, store, sleeper and clock, so what one run
 * journals is seen by the next. Saves land in persisted and progress in stages, where the tests
 * read them back.
 */
#include "collect_fixture.h"

#include "core/trading/eth_encoding.h"
#include "core/trading/keccak.h"
#include "support/time_at.h"

namespace ondrika::testing {
namespace {

// A decimal token id derived from the condition and the outcome, so markets do not share ids.
std::string tokenOf(const std::string& condition, int outcome) {
    // The hash covers the text of the condition, a colon and the outcome, so outcomes 0 and 1 of
    // one condition get unrelated ids.
    const Bytes digest = Keccak::hash(condition + ":" + std::to_string(outcome));
    return decimalOf(digest);
}

}  // namespace

CollectTest::CollectTest()
    : clock(at("2026-03-01T12:00:00Z")),
      relayer(credentials()),
      store(std::make_shared<RedeemJournalStore>(
          RedeemJournal(), [this](const RedeemJournal& journal) {
              // A refused save is left out of persisted, which therefore lists the successful
              // saves alone, in order.
              if (!journalSaves) return false;
              persisted.push_back(journal);
              return true;
          }, clock)),
      progress([this](const RedeemStage& stage) { stages.push_back(stage); }) {}

std::string CollectTest::funderFor(SignatureType type) {
    const std::string signer = testWallet().address();
    switch (type) {
    case SignatureType::eoa:
        return signer;
    case SignatureType::polyProxy:
        return PolymarketWallets::proxyWallet(signer);
    case SignatureType::gnosisSafe:
        return PolymarketWallets::safeWallet(signer);
    case SignatureType::depositWallet:
        return PolymarketWallets::depositWalletBeacon(signer);
    }
    return signer;
}

RelayerCredentials CollectTest::credentials() {
    return RelayerCredentials("019a5ad1-8e2f-7c3b-9d40-5b6e7f8a9b0c", testWallet().address());
}

Redeemer CollectTest::redeemer(SignatureType type, bool withRelayer) const {
    return redeemer(type, withRelayer ? std::optional<RelayerClient>(relayer.client()) : std::nullopt);
}

Redeemer CollectTest::redeemer(SignatureType type, std::optional<RelayerClient> client) const {
    return Redeemer(TradingAccount(testWallet(), funderFor(type), type), chain.client(), std::move(client), store,
                    sleeper, clock);
}

std::string CollectTest::yesTokenOf(const std::string& condition) { return tokenOf(condition, 0); }
std::string CollectTest::noTokenOf(const std::string& condition) { return tokenOf(condition, 1); }

void CollectTest::settle(const std::string& condition, std::vector<std::uint64_t> numerators,
                         std::uint64_t denominator) {
    chain.setPayouts(hexBytes(condition), std::move(numerators), denominator);
}

WinningMarket CollectTest::ctfMarket(const std::string& condition, const std::string& title, std::uint64_t yes,
                                     std::uint64_t no, double apiValue, bool negRisk) {
    const std::string yesID = yesTokenOf(condition);
    const std::string noID = noTokenOf(condition);
    chain.setBalance(PolygonContracts::conditionalTokens, *UInt256Bytes::fromDecimal(yesID), yes);
    chain.setBalance(PolygonContracts::conditionalTokens, *UInt256Bytes::fromDecimal(noID), no);
    // Numerators {1, 0} over 1 pay a Yes token in full and a No token nothing. This runs on every
    // call, so a test that wants another payout has to call settle afterwards.
    settle(condition, {1, 0}, 1);
    const auto markets = Redeem::winnings({position(condition, yesID, 0, apiValue, 1, title, noID, negRisk)});
    EXPECT_EQ(markets.size(), 1u);
    return markets.at(0);
}

WinningMarket CollectTest::v2Market(const std::string& condition, const std::string& title, std::uint64_t yes,
                                    std::uint64_t no, double apiValue) {
    chain.setBalance(PolygonContracts::positionManager, v2Position(condition, 0), yes);
    chain.setBalance(PolygonContracts::positionManager, v2Position(condition, 1), no);
    // The position names the Yes token and leaves the opposite id empty; the No holding shows up
    // in the chain balance set above.
    const auto markets = Redeem::winnings({position(condition, decimalOf(v2Position(condition, 0)), 0, apiValue, 1, title, "")});
    EXPECT_EQ(markets.size(), 1u);
    return markets.at(0);
}

}  // namespace ondrika::testing
