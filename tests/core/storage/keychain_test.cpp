#include "core/storage/keychain.h"

#include <libsecret/secret.h>
#include <unistd.h>

#include <cstdlib>
#include <random>

#include <gtest/gtest.h>

#include "support/fixtures.h"
#include "support/scoped_env.h"

namespace ondrika {
namespace {

using testing::ScopedEnv;

TEST(Keychain, WithoutASessionBusReadsNothingAndRefusesEveryWrite) {
    testing::TempDir runtime;  // a runtime folder without a bus socket in it
    ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", nullptr);
    ScopedEnv runtimeDir("XDG_RUNTIME_DIR", runtime.path().c_str());
    ScopedEnv display("DISPLAY", ":0");  // must not lead to an autolaunched bus either

    Keychain keychain;
    EXPECT_EQ(keychain.get(KeychainAccount::claudeAPIKey), std::nullopt);
    EXPECT_FALSE(keychain.exists(KeychainAccount::claudeAPIKey));

    const std::optional<std::string> values[] = {"sk-secret", "", std::nullopt};
    for (const auto& value : values) {
        SCOPED_TRACE(value.value_or("(absent)"));
        try {
            keychain.set(KeychainAccount::claudeAPIKey, value);
            ADD_FAILURE() << "a write succeeded without a keyring";
        } catch (const KeychainError& error) {
            EXPECT_STREQ(error.what(), "No system keyring is available");
        }
    }
}

TEST(Keychain, ABusWithoutASecretServiceIsReportedAsNoKeyring) {
    testing::TempDir runtime;
    const std::string address = "unix:path=" + (runtime / "no-such-bus").string();
    ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", address.c_str());

    Keychain keychain;
    EXPECT_EQ(keychain.get(KeychainAccount::dozAPIKey), std::nullopt);
    EXPECT_FALSE(keychain.exists(KeychainAccount::dozAPIKey));
    // A secret that occurs nowhere else: not in the account name, not in any message.
    const std::string secret = "doz-7Qv2Zr9Wm4Tx";
    try {
        keychain.set(KeychainAccount::dozAPIKey, secret);
        ADD_FAILURE() << "a write succeeded without a keyring";
    } catch (const KeychainError& error) {
        EXPECT_EQ(std::string(error.what()).rfind("No system keyring is available", 0), 0u) << error.what();
        EXPECT_EQ(std::string(error.what()).find("7Qv2Zr9Wm4Tx"), std::string::npos) << "names the secret";
    }
}

// Against a real Secret Service; tests/support/with-keyring.sh provides a private one.
class KeyringIntegration : public ::testing::Test {
protected:
    void SetUp() override {
        const char* enabled = std::getenv("ONDRIKA_KEYRING_TEST");
        if (!enabled || std::string(enabled) != "1") {
            GTEST_SKIP() << "set ONDRIKA_KEYRING_TEST=1 and run inside tests/support/with-keyring.sh";
        }
        // An account of its own, so a run can never touch a real secret.
        account = "ondrika-test-" + std::to_string(::getpid()) + "-" + std::to_string(std::random_device{}());
    }
    void TearDown() override {
        if (!account.empty()) keychain.set(account, std::nullopt);
    }

    // How many items carry this service and account, read past the class under test.
    static int itemCount(const std::string& account) {
        GError* error = nullptr;
        GList* items = secret_password_search_sync(&rawSchema(), SECRET_SEARCH_ALL, nullptr, &error, "service",
                                                   Keychain::service, "account", account.c_str(), nullptr);
        if (error) {
            ADD_FAILURE() << error->message;
            g_error_free(error);
            return -1;
        }
        const int count = static_cast<int>(g_list_length(items));
        g_list_free_full(items, g_object_unref);
        return count;
    }

    // Stores bytes that need not be text, as an earlier build or a keyring tool might.
    static void storeBytes(const std::string& account, const std::string& bytes) {
        SecretValue* value = secret_value_new(bytes.data(), static_cast<gssize>(bytes.size()), "text/plain");
        GError* error = nullptr;
        secret_password_store_binary_sync(&rawSchema(), SECRET_COLLECTION_DEFAULT, "raw bytes", value, nullptr, &error,
                                          "service", Keychain::service, "account", account.c_str(), nullptr);
        secret_value_unref(value);
        if (error) {
            ADD_FAILURE() << error->message;
            g_error_free(error);
        }
    }

    static const SecretSchema& rawSchema() {
        static const SecretSchema* schema =
            secret_schema_new(Keychain::service, SECRET_SCHEMA_DONT_MATCH_NAME, "service", SECRET_SCHEMA_ATTRIBUTE_STRING,
                              "account", SECRET_SCHEMA_ATTRIBUTE_STRING, nullptr);
        return *schema;
    }

    Keychain keychain;
    std::string account;
};

TEST_F(KeyringIntegration, StoresReplacesInPlaceAndReadsBack) {
    EXPECT_EQ(keychain.get(account), std::nullopt);
    EXPECT_FALSE(keychain.exists(account));
    keychain.set(account, "first secret");
    EXPECT_TRUE(keychain.exists(account));
    EXPECT_EQ(keychain.get(account), "first secret");

    const std::string second = R"({"key":"k","secret":"s/+=","passphrase":"pâss ✓"})";
    keychain.set(account, second);
    EXPECT_EQ(keychain.get(account), second);
    EXPECT_EQ(itemCount(account), 1);
}

TEST_F(KeyringIntegration, AnAbsentOrEmptyValueRemovesTheSecret) {
    const std::optional<std::string> removals[] = {std::nullopt, ""};
    for (const auto& removal : removals) {
        SCOPED_TRACE(removal ? "empty text" : "absent value");
        keychain.set(account, "to be removed");
        keychain.set(account, removal);
        EXPECT_EQ(keychain.get(account), std::nullopt);
        EXPECT_FALSE(keychain.exists(account));
        EXPECT_EQ(itemCount(account), 0);
        // Removing what is not there is no failure.
        EXPECT_NO_THROW(keychain.set(account, removal));
    }
}

TEST_F(KeyringIntegration, AccountsAreKeptApart) {
    const std::string other = account + "-other";
    keychain.set(account, "mine");
    keychain.set(other, "theirs");
    keychain.set(account, std::nullopt);
    EXPECT_EQ(keychain.get(other), "theirs");
    EXPECT_FALSE(keychain.exists(account));
    EXPECT_TRUE(keychain.exists(other));
    keychain.set(other, std::nullopt);
}

TEST_F(KeyringIntegration, BytesThatAreNotUTF8ReadWithReplacementCharacters) {
    storeBytes(account, "ab\xFF" "c\xC3");
    EXPECT_EQ(keychain.get(account), "ab\uFFFD" "c\uFFFD");
    // Writing through the class replaces that item in place.
    keychain.set(account, "clean");
    EXPECT_EQ(keychain.get(account), "clean");
    EXPECT_EQ(itemCount(account), 1);
}

// A keyring that is reachable but refuses the save: its default collection is locked, and no one
// can answer the prompt to unlock it. It stays locked, so this suite runs in a session of its own.
class LockedKeyringIntegration : public KeyringIntegration {
protected:
    void SetUp() override {
        KeyringIntegration::SetUp();
        if (IsSkipped()) return;
        GError* error = nullptr;
        SecretService* service = secret_service_get_sync(SECRET_SERVICE_LOAD_COLLECTIONS, nullptr, &error);
        SecretCollection* collection =
            service ? secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE,
                                                       nullptr, &error)
                    : nullptr;
        GList* collections = collection ? g_list_append(nullptr, collection) : nullptr;
        const int locked = collections ? secret_service_lock_sync(service, collections, nullptr, nullptr, &error) : 0;
        if (error) {
            ADD_FAILURE() << error->message;
            g_error_free(error);
        }
        EXPECT_EQ(locked, 1) << "the default collection could not be locked";
        g_list_free(collections);
        if (collection) g_object_unref(collection);
        if (service) g_object_unref(service);
    }
};

TEST_F(LockedKeyringIntegration, ARefusedSaveNamesTheAccountAndNeverTheSecret) {
    const std::string secret = "sk-ant-api03-0123456789abcdefXYZ";
    try {
        keychain.set(account, secret);
        FAIL() << "a locked keyring took the secret";
    } catch (const KeychainError& error) {
        const std::string text = error.what();
        EXPECT_EQ(text.rfind("The secret \"" + account + "\" could not be saved in the system keyring (", 0), 0u)
            << text;
        EXPECT_EQ(text.find("No system keyring"), std::string::npos) << "a refusal is not a missing keyring: " << text;
        EXPECT_EQ(text.find("0123456789abcdef"), std::string::npos) << "names the secret: " << text;
    }
}

}  // namespace
}  // namespace ondrika
