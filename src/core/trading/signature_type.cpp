#include "core/trading/signature_type.h"

namespace ondrika {

int rawValue(SignatureType type) { return static_cast<int>(type); }

std::optional<SignatureType> signatureType(long long raw) {
    for (const SignatureType type : allSignatureTypes) {
        if (rawValue(type) == raw) return type;
    }
    return std::nullopt;
}

const char* label(SignatureType type) {
    switch (type) {
    case SignatureType::eoa:
        return "Wallet key (EOA)";
    case SignatureType::polyProxy:
        return "Email / Magic login";
    case SignatureType::gnosisSafe:
        return "Browser wallet (Safe)";
    case SignatureType::depositWallet:
        return "Deposit wallet (new accounts)";
    }
    return "";
}

}  // namespace ondrika
