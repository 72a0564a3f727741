// The real-money account of the state on the fake world: the client built from the keyring and the
// settings, the cash, the watched wallet's positions and their alerts, connecting and disconnecting.
#include <cstdlib>

#include "app/state/trading_fixture.h"
#include "core/analysis/display_title.h"
#include "core/trading/eth_wallet.h"
#include "core/trading/trading_secrets.h"

namespace ondrika::testing {
namespace {

// 42 characters with the 0x, so cutting it to 41 gives an address that is just one character
// short.
const std::string kWatched = "0x3a8c2f1e9b7d6a5c4e3f2a1b0c9d8e7f6a5b4c3d";

// One row of the positions reply. The value is passed separately and not worked out from size and
// price, so a test can pick the sort order freely.
Json position(const std::string& token, double size, double average, double current, double value) {
    return {{"proxy_wallet", kWatched}, {"token_id", token},        {"condition_id", "0xc0"},
            {"current_size", size},     {"avg_price", average},     {"current_price", current},
            {"current_value", value},   {"total_pnl", 0},           {"title", "Will the Harbor Bridge reopen?"},
            {"outcome", "Yes"}};
}

class TradingAccount : public TradingState {};

// Reads the account three times: with no key, with a key beside damaged data, and with everything
// in order. The secrets are written straight to the keyring instead of through connectTrading, so
// the request count at the end can be zero.
TEST_F(TradingAccount, TheClientComesFromTheKeyringAndTheSettingsWithoutARequest) {
    EXPECT_EQ(refusal([&] { state->tradingAccount(); }), "Connect your Polymarket account in Settings first.");

    TradingSecrets::storeWallet(*keychain, EthWallet(kKey));
    keychain->set(KeychainAccount::polymarketClob, "this is not JSON");
    setSettings([](AppSettings& s) {
        // 7 names no account kind. The client falls back to the proxy kind here instead of
        // failing.
        s.tradingAccountType = 7;
        s.tradingFunder = "   ";
    });
    const PolymarketTrader trader = state->tradingAccount();
    EXPECT_EQ(trader.account.signatureType, SignatureType::polyProxy) << "a kind outside 0 to 3";
    EXPECT_EQ(trader.account.funder, kAddress) << "a funder of spaces is the key's own address";
    EXPECT_EQ(trader.credentials, std::nullopt) << "damaged credentials give none, not a failure";

    // Overwrites the damaged entry, so the next client carries credentials again.
    TradingSecrets::storeCredentials(*keychain, world.clob().issued());
    setSettings([](AppSettings& s) {
        s.tradingAccountType = 2;
        // Whitespace on both sides, a tab included, must be gone before the address becomes the
        // funder.
        s.tradingFunder = "\t" + kProxy + " ";
    });
    const PolymarketTrader safe = state->tradingAccount();
    EXPECT_EQ(safe.account.signatureType, SignatureType::gnosisSafe);
    EXPECT_EQ(safe.account.funder, kProxy);
    EXPECT_EQ(safe.credentials, world.clob().issued());
    // Counts requests on every path: neither building a client nor falling back may reach the
    // exchange.
    EXPECT_EQ(world.clob().server().requestCount(), 0u);
}

TEST_F(TradingAccount, TheCashIsReadOnlyWhenConnectedAndForgottenWhenTheReadFails) {
    run(state->refreshTradingBalance());
    EXPECT_EQ(count("/balance-allowance"), 0u) << "not connected: nothing asked";

    run(state->connectTrading(kKey, SignatureType::eoa, ""));
    // Connecting has already read the cash. Clearing it proves that the value checked below comes
    // from the refresh itself.
    state->setTradingBalance(std::nullopt);
    run(state->refreshTradingBalance());
    EXPECT_EQ(state->tradingBalance(), 12.5) << "the fixture's 12500000 millionths";

    // The 12.5 read before must not survive a failed read: an unknown balance is shown as unknown,
    // not as an old figure.
    world.clob().setBalanceReply(FakeReply::text("upstream", 502));
    run(state->refreshTradingBalance());
    EXPECT_EQ(state->tradingBalance(), std::nullopt);
}

TEST_F(TradingAccount, TheWatchedWalletIsTrimmedAndAnAddressOfTheWrongLengthAsksNothing) {
    // The spaces make the setting 44 characters long, so it has to be trimmed before its length is
    // judged as well as before it is sent.
    setSettings([](AppSettings& s) { s.myWallet = " " + kWatched + " "; });
    run(state->refreshMyPositions(false));
    const auto asked = world.polymarket().server().requests("/v2/positions");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].queryValue("user"), kWatched);
    EXPECT_EQ(asked[0].queryValue("limit"), "100");
    ASSERT_EQ(state->myPositions().size(), 2u) << state->myPositionsError().value_or("the world's two positions");
    EXPECT_EQ(state->myPositions()[0].tokenID, "42134059191412600487198625152963926158445065392317001665150856141187243540043") << "largest value first";

    // Plants an error to show that an address of the wrong length empties the list but neither
    // sets nor clears the message.
    state->setMyPositionsError(std::string("earlier"));
    setSettings([](AppSettings& s) { s.myWallet = kWatched.substr(0, 41); });
    run(state->refreshMyPositions(false));
    EXPECT_TRUE(state->myPositions().empty());
    EXPECT_EQ(state->myPositionsError(), "earlier") << "left as it was";
    EXPECT_EQ(world.polymarket().server().requests("/v2/positions").size(), 1u) << "no request";
}

TEST_F(TradingAccount, RemnantsOfAHundredthOfAShareAreDroppedAndAFailureKeepsTheList) {
    // The limit is exclusive: 0.01 shares are dropped and 0.011 are kept. Token 1 has the largest
    // value, 90, so it would come first if it were not dropped. The other two are sorted by value,
    // 2 before 1, which puts token 3 ahead of token 2.
    world.polymarket().setPositions({position("1", 0.01, 0.5, 0.5, 90), position("2", 0.011, 0.5, 0.5, 1),
                                     position("3", 4, 0.5, 0.5, 2)});
    setSettings([](AppSettings& s) { s.myWallet = kWatched; });
    run(state->refreshMyPositions(false));
    ASSERT_EQ(state->myPositions().size(), 2u);
    EXPECT_EQ(state->myPositions()[0].tokenID, "3");
    EXPECT_EQ(state->myPositions()[1].tokenID, "2");
    EXPECT_EQ(state->myPositionsError(), std::nullopt);

    // A refused read differs from a wallet that cannot be asked about: the list stays and the
    // error is set.
    world.polymarket().server().enqueue("/v2/positions", FakeReply::text("no", 400));
    run(state->refreshMyPositions(false));
    EXPECT_EQ(state->myPositions().size(), 2u) << "the last good list stays";
    ASSERT_TRUE(state->myPositionsError());
    EXPECT_TRUE(state->myPositionsError()->starts_with("Couldn't read that wallet: ")) << *state->myPositionsError();
}

// A step is five points from the average price of 0.40, and only whole steps count: 0.55 is +15
// points, three steps, and 0.61 is +21 points, four steps with one point left over. What has been
// told is kept in `alerted`, so falling back to a step already told stays silent.
TEST_F(TradingAccount, AMoveIsNotifiedOncePerNewWholeStepAndOnlyWithAlerts) {
    std::vector<std::pair<QString, QString>> posted;
    QObject::connect(state.get(), &AppState::notificationPosted,
                     [&](const QString& title, const QString& body) { posted.emplace_back(title, body); });
    setSettings([](AppSettings& s) { s.myWallet = kWatched; });
    const auto at = [&](double current) { world.polymarket().setPositions({position("77", 10, 0.40, current, 5)}); };

    at(0.55);
    // A refresh without alerts must not mark the move as told either, or the next refresh with
    // alerts would pass over it.
    run(state->refreshMyPositions(false));
    EXPECT_TRUE(posted.empty()) << "no alerts asked for";
    EXPECT_TRUE(state->alerted.empty());

    const std::string label = "Yes in " + DisplayTitle::shortTitle("Will the Harbor Bridge reopen?");
    run(state->refreshMyPositions(true));
    ASSERT_EQ(posted.size(), 1u) << "three steps up";
    EXPECT_EQ(posted[0].first.toStdString(), "Your position has moved");
    EXPECT_EQ(posted[0].second.toStdString(), label + ": 40% \u2192 55% since you bought (+15 points).");

    at(0.61);
    run(state->refreshMyPositions(true));
    ASSERT_EQ(posted.size(), 2u) << "a fourth step";
    EXPECT_EQ(posted[1].second.toStdString(), label + ": 40% \u2192 61% since you bought (+21 points).");

    at(0.55);
    run(state->refreshMyPositions(true));
    EXPECT_EQ(posted.size(), 2u) << "back to three steps: told already";
    // One entry for each step told, the third and the fourth. The steps jumped over on the way to
    // 0.55 leave none.
    EXPECT_EQ(state->alerted.size(), 2u);
}

class Connect : public TradingState {};

TEST_F(Connect, APlainKeyGetsCredentialsSignedByItselfAndIsStoredWithItsCash) {
    // The spaces and the newline around the key stand for a careless paste and must be trimmed
    // before the key is checked.
    EXPECT_EQ(run(state->connectTrading("  " + kKey + "\n", SignatureType::eoa, "")), SignatureType::eoa);

    // The exchange derived nothing yet, so the credentials were created, signed by the key.
    const auto derive = world.clob().server().requests("/auth/derive-api-key");
    // Creating is the second choice: it follows only because the derive request found nothing, so
    // one request of each kind is expected.
    const auto create = world.clob().server().requests("/auth/api-key");
    ASSERT_EQ(derive.size(), 1u);
    ASSERT_EQ(create.size(), 1u);
    EXPECT_EQ(create[0].method, "POST");
    EXPECT_EQ(ClobChecks::l1Signer(create[0]), kAddress);
    const auto balance = world.clob().server().requests("/balance-allowance");
    ASSERT_EQ(balance.size(), 1u);
    // The balance request is signed with the secret just issued, which shows that the new
    // credentials work before the account counts as connected.
    EXPECT_TRUE(ClobChecks::l2SignatureValid(balance[0], world.clob().issued().secret));
    EXPECT_TRUE(world.clob().refusals().empty());

    EXPECT_EQ(TradingSecrets::wallet(*keychain)->address(), kAddress);
    EXPECT_EQ(TradingSecrets::credentials(*keychain), world.clob().issued());
    EXPECT_EQ(state->settings().tradingAccountType, 0);
    // A plain key stores no funder. The empty setting is turned into the key's own address when
    // the client is built, as checked below.
    EXPECT_EQ(state->settings().tradingFunder, "");
    EXPECT_EQ(state->tradingBalance(), 12.5);
    EXPECT_TRUE(state->tradingConnected());
    EXPECT_EQ(state->accountType(), SignatureType::eoa);
    EXPECT_EQ(state->tradingAccount().account.funder, kAddress);

    // The settings document holds what was stored.
    const auto stored = makeState(keychain);
    EXPECT_EQ(stored->settings().tradingAccountType, 0);
    EXPECT_TRUE(stored->tradingConnected());
}

// All five cases run on one state, and the checks after the loop hold for them together: no
// request, no stored key, no changed setting. Validation therefore has to be finished before the
// first request goes out.
TEST_F(Connect, WhatCannotBeAnAccountIsRefusedWithItsSentenceAndNothingIsAsked) {
    const std::string site = BuyTicket::website(world.endpoints());
    const std::string lookWrong = "That wallet address doesn't look right. It starts with 0x and has 42 characters.";
    struct Case {
        const char* name;
        std::string key;
        SignatureType chosen;
        std::string funder;
        std::string sentence;
    };
    const Case cases[] = {
        {"a key that is not 64 hex digits", kKey.substr(0, 60), SignatureType::eoa, "",
         "That private key isn't a valid 64-character hex key."},
        {"a proxy without an address", kKey, SignatureType::polyProxy, "",
         "Enter your Polymarket wallet address (copy it from the profile menu on " + site + ")."},
        {"an address written with 0X", kKey, SignatureType::polyProxy, "0X" + kProxy.substr(2), lookWrong},
        {"an address of 41 characters", kKey, SignatureType::gnosisSafe, kProxy.substr(0, 41), lookWrong},
        {"a deposit wallet that is not the key's", kKey, SignatureType::depositWallet, kOtherAddress,
         "That wallet address doesn't belong to this key. Copy the address from the profile menu on " + site +
             ", and the key from Polymarket's \u201CExport private key\u201D."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(refusal([&] { run(state->connectTrading(c.key, c.chosen, c.funder)); }), c.sentence);
    }
    EXPECT_EQ(world.clob().server().requestCount(), 0u);
    EXPECT_EQ(keychain->get(KeychainAccount::polymarketKey), std::nullopt);
    EXPECT_FALSE(state->tradingConnected());
    EXPECT_EQ(state->settings().tradingAccountType, AppSettings{}.tradingAccountType);
}

// The kind passed in is only a proposal; the address given with it settles the matter. The key's
// own address makes a plain account, and the proxy address derived from the key makes a proxy
// account even when a Safe was chosen.
TEST_F(Connect, TheAddressDecidesTheKind) {
    EXPECT_EQ(run(state->connectTrading(kKey, SignatureType::polyProxy, kAddress)), SignatureType::eoa)
        << "the key's own address chosen as a proxy";
    EXPECT_EQ(state->settings().tradingAccountType, 0);
    // An address that was typed in is stored, even where it equals the key's own; only a blank one
    // stays blank.
    EXPECT_EQ(state->settings().tradingFunder, kAddress);

    // Connecting again on the same state replaces the kind and the funder of the first connection.
    EXPECT_EQ(run(state->connectTrading(kKey, SignatureType::gnosisSafe, " " + kProxy + " ")),
              SignatureType::polyProxy);
    EXPECT_EQ(state->settings().tradingAccountType, 1);
    EXPECT_EQ(state->settings().tradingFunder, kProxy);
    EXPECT_EQ(state->tradingAccount().account.funder, kProxy);
}

// Switching accounts is all or nothing. Keyring entries, settings and client must still belong to
// the first key after each failure, so nothing of the new account may be stored until its cash has
// been read.
TEST_F(Connect, AFailingExchangeLeavesTheEarlierAccountAsItWas) {
    run(state->connectTrading(kKey, SignatureType::eoa, ""));
    const auto key = keychain->get(KeychainAccount::polymarketKey);
    const auto clob = keychain->get(KeychainAccount::polymarketClob);

    struct Case {
        const char* name;
        std::function<void()> breakIt;
    };
    const Case cases[] = {
        {"no credentials are issued",
         [&] {
             // Both paths have to fail: a failed derive alone would lead on to creating
             // credentials, and the connection would succeed.
             world.clob().server().enqueue("/auth/derive-api-key", FakeReply::json(R"({"error":"busy"})", 500));
             world.clob().server().enqueue("/auth/api-key", FakeReply::json(R"({"error":"busy"})", 500));
         }},
        {"the cash cannot be read", [&] { world.clob().server().enqueue("/balance-allowance", FakeReply::text("no", 500)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.breakIt();
        const std::string error =
            refusal([&] { run(state->connectTrading(kOtherKey, SignatureType::polyProxy, kOtherAddress)); });
        EXPECT_TRUE(error.starts_with("Polymarket said: ")) << error;
        // The search leaves out the 0x, so the digits would be found in an error with or without
        // the prefix.
        EXPECT_EQ(error.find(kOtherKey.substr(2)), std::string::npos) << "the key never enters an error";
        EXPECT_EQ(keychain->get(KeychainAccount::polymarketKey), key);
        EXPECT_EQ(keychain->get(KeychainAccount::polymarketClob), clob);
        EXPECT_EQ(state->settings().tradingAccountType, 0);
        EXPECT_EQ(state->settings().tradingFunder, "");
        EXPECT_TRUE(state->tradingConnected());
        EXPECT_EQ(state->tradingAccount().account.wallet.address(), kAddress);
    }
}

TEST_F(Connect, AKeyringThatRefusesWritesGivesItsSentenceAndStoresNothing) {
    keychain->failWrites = true;
    EXPECT_EQ(refusal([&] { run(state->connectTrading(kKey, SignatureType::eoa, "")); }),
              "No system keyring is available");
    keychain->failWrites = false;
    EXPECT_EQ(keychain->get(KeychainAccount::polymarketKey), std::nullopt);
    EXPECT_EQ(keychain->get(KeychainAccount::polymarketClob), std::nullopt);
    EXPECT_FALSE(state->tradingConnected());
    EXPECT_EQ(state->tradingBalance(), std::nullopt);
    // The settings keep their defaults too; otherwise they would describe an account whose key was
    // never stored.
    EXPECT_EQ(state->settings().tradingAccountType, AppSettings{}.tradingAccountType);
}

TEST_F(Connect, DisconnectingTurnsCopyingOffAndForgetsBothSecrets) {
    // Connects as a proxy, so that a funder is stored and the last check can show that it outlives
    // the disconnection.
    run(state->connectTrading(kKey, SignatureType::polyProxy, kProxy));
    CopyRules rules = state->copyRules();
    rules.enabled = true;
    rules.liveOrders = true;
    state->setCopyRules(rules);

    state->disconnectTrading();
    EXPECT_FALSE(state->copyRules().enabled);
    EXPECT_FALSE(state->copyRules().liveOrders);
    // A second state on the same keyring reads the rules afresh, so this checks what was saved and
    // not what is in memory.
    EXPECT_FALSE(makeState(keychain)->copyRules().enabled) << "saved";
    EXPECT_EQ(keychain->get(KeychainAccount::polymarketKey), std::nullopt);
    EXPECT_EQ(keychain->get(KeychainAccount::polymarketClob), std::nullopt);
    EXPECT_FALSE(state->tradingConnected());
    EXPECT_EQ(state->tradingBalance(), std::nullopt);
    EXPECT_TRUE(state->winnings().empty());
    EXPECT_EQ(state->accountType(), std::nullopt);
    EXPECT_EQ(state->settings().tradingFunder, kProxy) << "the settings stay";
}

// Against a real Secret Service (tests/support/with-keyring.sh); skipped anywhere else.
class KeyringTrading : public TradingState {};

// Runs the same connect and disconnect against the system keyring in place of the one in memory.
// It needs a keyring without a trading key at the start, because the first check expects no
// connection; disconnecting removes both items again.
TEST_F(KeyringTrading, ConnectAndDisconnectKeepAndForgetTheItemsOfTheSystemKeyring) {
    if (!std::getenv("ONDRIKA_KEYRING_TEST")) GTEST_SKIP() << "needs a private keyring";
    auto system = std::make_shared<Keychain>();
    // Replaces the state the fixture made, which is bound to the keyring in memory.
    state = makeState(system);
    EXPECT_FALSE(state->tradingConnected());

    EXPECT_EQ(run(state->connectTrading(kKey, SignatureType::eoa, "")), SignatureType::eoa);
    EXPECT_EQ(TradingSecrets::wallet(*system)->address(), kAddress);
    EXPECT_EQ(TradingSecrets::credentials(*system), world.clob().issued());
    EXPECT_TRUE(makeState(system)->tradingConnected()) << "a new state finds both items";

    state->disconnectTrading();
    EXPECT_FALSE(state->tradingConnected());
    EXPECT_EQ(system->get(KeychainAccount::polymarketKey), std::nullopt);
    EXPECT_EQ(system->get(KeychainAccount::polymarketClob), std::nullopt);
    EXPECT_FALSE(makeState(system)->tradingConnected());
}

}  // namespace
}  // namespace ondrika::testing
