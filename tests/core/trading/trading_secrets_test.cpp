#include "core/trading/trading_secrets.h"

#include <gtest/gtest.h>

#include "core/trading/trading_error.h"
#include "support/fakes.h"
#include "helpers.h"

namespace ondrika {
namespace {

using testing::InMemoryKeychain;

TEST(TradingSecrets, KeepsTheKeyAndTheCredentialsUnderTheirAccounts) {
    InMemoryKeychain keychain;
    EXPECT_EQ(TradingSecrets::wallet(keychain), std::nullopt);
    EXPECT_EQ(TradingSecrets::credentials(keychain), std::nullopt);

    const EthWallet fresh = EthWallet::random();
    TradingSecrets::storeWallet(keychain, fresh);
    EXPECT_TRUE(keychain.get(KeychainAccount::polymarketKey) == fresh.exportPrivateKeyHex()) << "the key, as hex";
    EXPECT_EQ(TradingSecrets::wallet(keychain)->address(), fresh.address());

    const ClobCredentials credentials{"key", "c2VjcmV0", "pass"};
    TradingSecrets::storeCredentials(keychain, credentials);
    EXPECT_EQ(testing::jsonOf(*keychain.get(KeychainAccount::polymarketClob)),
              testing::jsonOf(R"({"apiKey":"key","secret":"c2VjcmV0","passphrase":"pass"})"));
    EXPECT_EQ(TradingSecrets::credentials(keychain), credentials);

    TradingSecrets::forget(keychain);
    EXPECT_EQ(keychain.get(KeychainAccount::polymarketKey), std::nullopt);
    EXPECT_EQ(keychain.get(KeychainAccount::polymarketClob), std::nullopt);
}

TEST(TradingSecrets, DamagedCredentialsReadAsNoneAndADamagedKeyAsItsOwnError) {
    InMemoryKeychain keychain;
    for (const char* damaged : {"not json", R"({"apiKey":"k","secret":"s"})", R"({"apiKey":1,"secret":"s","passphrase":"p"})",
                                "[]"}) {
        SCOPED_TRACE(damaged);
        keychain.set(KeychainAccount::polymarketClob, damaged);
        EXPECT_EQ(TradingSecrets::credentials(keychain), std::nullopt);
    }
    keychain.set(KeychainAccount::polymarketKey, "0x1234");
    try {
        TradingSecrets::wallet(keychain);
        ADD_FAILURE() << "a damaged key was accepted";
    } catch (const TradingError& error) {
        EXPECT_EQ(error, TradingError::badKey());
    }
}

TEST(TradingSecrets, AKeyringThatRefusesWritesSaysSo) {
    InMemoryKeychain keychain;
    keychain.failWrites = true;
    EXPECT_THROW(TradingSecrets::storeWallet(keychain, EthWallet::random()), KeychainError);
    EXPECT_THROW(TradingSecrets::storeCredentials(keychain, {"k", "s", "p"}), KeychainError);
}

}  // namespace
}  // namespace ondrika
