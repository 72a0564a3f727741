#pragma once

#include <optional>

namespace ondrika {

// The kind of exchange account, numbered as the venue numbers it: the raw value is the order's
// "signatureType" and the "signature_type" query item.
enum class SignatureType {
    eoa = 0,            // the key's own address holds the money
    polyProxy = 1,      // the venue's proxy wallet (email / Magic login)
    gnosisSafe = 2,     // a Safe (browser wallet)
    depositWallet = 3,  // the newer deposit wallet
};

inline constexpr SignatureType allSignatureTypes[] = {SignatureType::eoa, SignatureType::polyProxy,
                                                      SignatureType::gnosisSafe, SignatureType::depositWallet};

int rawValue(SignatureType type);
// The case with this raw value, or nullopt for any other integer. (Stored as the bare raw integer.)
std::optional<SignatureType> signatureType(long long raw);
// "Wallet key (EOA)", "Email / Magic login", "Browser wallet (Safe)", "Deposit wallet (new accounts)"
const char* label(SignatureType type);

}  // namespace ondrika
