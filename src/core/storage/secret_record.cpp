#include "core/storage/secret_record.h"

namespace ondrika::SecretRecord {

void store(SecretStore& secrets, const char* account, const Json& record) {
    std::optional<std::string> text = record.dump();
    WipeOnExit wiping(*text);
    secrets.set(account, text);
}

}  // namespace ondrika::SecretRecord
