#pragma once

#include <optional>
#include <string>

#include "core/util/error.h"

namespace ondrika {

// A secret could not be stored or removed.
class KeychainError : public Error {
public:
    using Error::Error;
};

// Where secrets live, one per account. The product uses the system keyring; tests use an
// in-memory one.
class SecretStore {
public:
    virtual ~SecretStore() = default;
    // The secret, or nothing (also when no keyring is reachable).
    virtual std::optional<std::string> get(const std::string& account) const = 0;
    // Whether a secret is stored for the account, asked without reading the secret itself into
    // memory; false when no keyring is reachable. Every "is there a key" question asks this.
    virtual bool exists(const std::string& account) const = 0;
    // Stores `value`, replacing any earlier secret in place; an absent or empty value removes it.
    // Throws KeychainError with a sentence for the user when that fails.
    virtual void set(const std::string& account, const std::optional<std::string>& value) = 0;
};

// Accounts in use.
namespace KeychainAccount {
inline constexpr const char* claudeAPIKey = "claude-api-key";
inline constexpr const char* dozAPIKey = "doz-api-key";
inline constexpr const char* polymarketKey = "polymarket-key";
inline constexpr const char* polymarketClob = "polymarket-clob";
inline constexpr const char* polymarketRelayer = "polymarket-relayer";
}  // namespace KeychainAccount

// The Secret Service (GNOME Keyring, KWallet) through libsecret: items of the service
// "app.ondrika" with an "account" attribute. Never falls back to a file.
class Keychain final : public SecretStore {
public:
    static constexpr const char* service = "app.ondrika";
    std::optional<std::string> get(const std::string& account) const override;
    // Searches the items without loading their secrets (and without unlocking them): a locked
    // item is there all the same.
    bool exists(const std::string& account) const override;
    void set(const std::string& account, const std::optional<std::string>& value) override;
};

}  // namespace ondrika
