#include "app/state/app_state.h"
#include "core/util/text.h"

namespace ondrika {

void AppState::setAIKey(const std::string& account, std::string_view typed) {
    // A pasted key often brings its line break along, which would fail every request later.
    const std::string key = Text::trim(typed);
    std::exception_ptr refused;
    try {
        secrets().set(account, key.empty() ? std::nullopt : std::optional<std::string>(key));
    } catch (...) {
        refused = std::current_exception();
    }
    hasClaudeKey_ = secrets().get(KeychainAccount::claudeAPIKey).has_value();
    hasDozKey_ = secrets().get(KeychainAccount::dozAPIKey).has_value();
    Q_EMIT aiKeysChanged();
    if (refused) std::rethrow_exception(refused);
}

}  // namespace ondrika
