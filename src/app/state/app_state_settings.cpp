/*
 * Saves or removes an AI key in the secret store, then tells listeners which keys exist. It also
 * looks up the relayer address once and keeps it in relayerAddress_ for later calls.
 */
#include "app/state/app_state.h"
#include "core/util/text.h"
#include "core/util/wipe.h"

namespace ondrika {

void AppState::setAIKey(const std::string& account, std::string_view typed) {
    // A pasted key often brings its line break along, which would fail every request later.
    const std::string key = Text::trim(typed);
    std::exception_ptr refused;
    try {
        secrets().set(account, key.empty() ? std::nullopt : std::optional<std::string>(key));
    } catch (...) {
        // Held back so that both flags and the signal follow what the store really contains before
        // the caller sees the failure.
        refused = std::current_exception();
    }
    hasClaudeKey_ = secrets().exists(KeychainAccount::claudeAPIKey);
    hasDozKey_ = secrets().exists(KeychainAccount::dozAPIKey);
    Q_EMIT aiKeysChanged();
    if (refused) std::rethrow_exception(refused);
}

std::optional<std::string> AppState::relayerAddress() const {
    if (!hasRelayerKey_) return std::nullopt;
    if (!relayerAddress_) {
        std::optional<RelayerCredentials> credentials = relayerCredentials();
        std::string noKey;
        WipeOnExit wiping(credentials ? credentials->apiKey : noKey);
        // An empty string records that no credentials were found, so relayerCredentials() isn't
        // asked again.
        relayerAddress_ = credentials ? credentials->address : std::string();
    }
    if (relayerAddress_->empty()) return std::nullopt;
    return relayerAddress_;
}

}  // namespace ondrika
