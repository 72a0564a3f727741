#pragma once

#include <optional>
#include <string>

#include "core/storage/keychain.h"
#include "core/util/json.h"
#include "core/util/wipe.h"

// A record kept in the keyring as its JSON text (the exchange's API credentials, the relayer's
// key). The text is wiped from memory once it has been read or handed to the keyring.
namespace ondrika::SecretRecord {

// The record stored for `account`, read by `fromJson`; nullopt when none is stored or its text
// does not decode.
template <class Record>
std::optional<Record> read(const SecretStore& secrets, const char* account, Record (*fromJson)(JsonView)) {
    std::optional<std::string> text = secrets.get(account);
    if (!text) return std::nullopt;
    WipeOnExit wiping(*text);
    try {
        return fromJson(json::parse(*text));
    } catch (const DecodeError&) {
        return std::nullopt;
    }
}

// Keeps `record`'s text for `account`; throws KeychainError when the keyring refuses.
void store(SecretStore& secrets, const char* account, const Json& record);

}  // namespace ondrika::SecretRecord
