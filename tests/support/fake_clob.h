#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/models/endpoints.h"
#include "core/trading/trading_account.h"
#include "core/util/json.h"
#include "support/fake_http_server.h"

namespace ondrika::testing {

// What the exchange itself checks of a request, worked out here from the published rules with
// typed-data words laid out by hand, not through the client's own EIP-712 code.
namespace ClobChecks {
// The address the L1 "ClobAuth" signature in the request's headers recovers to, or nullopt.
std::optional<std::string> l1Signer(const RecordedRequest& request);
// Whether POLY_SIGNATURE is the URL-safe base64 HMAC-SHA256 of timestamp + method + path + body
// under the URL-safe base64 secret.
bool l2SignatureValid(const RecordedRequest& request, const std::string& secret);
// The address an order's signature recovers to for this exchange and domain version, or nullopt.
// A deposit wallet's 317-byte wrap is checked and its inner signature over the nested struct is
// recovered.
std::optional<std::string> orderSigner(const Json& order, const std::string& exchange, const std::string& version);
// The exchange contract and domain version an order for this token belongs to, by the book's
// "neg_risk" and "version" and the token id's V2 bits.
std::pair<std::string, std::string> exchangeFor(const std::string& tokenID, const Json& book);
}  // namespace ClobChecks

// A loopback stand-in for the venue's order-book API that checks what the real one checks:
//  - "/auth/derive-api-key" (GET) and "/auth/api-key" (POST): the L1 signature must recover to
//    POLY_ADDRESS with nonce 0; derive answers 400 until credentials were created (or
//    `credentialsExist` is set), create answers the issued credentials;
//  - "/balance-allowance", "/balance-allowance/update", "/order": the API key, passphrase and L2
//    HMAC must match the issued credentials, else 401; an order's signature must recover to its
//    "signer" for the exchange its book names, else 400 "invalid signature";
//  - "/book": the book set for "token_id" (the standard fixture by default).
// Replies queued on server() for a path come first and skip the checks.
class FakeClob {
public:
    FakeClob();

    Endpoints endpoints() const;
    FakeHTTPServer& server() { return server_; }
    // The credentials this exchange issues and accepts.
    const ClobCredentials& issued() const { return issued_; }

    void setCredentialsExist(bool exist);
    void setBook(const std::string& tokenID, const Json& book);
    void setBalanceReply(FakeReply reply);
    void setOrderReply(FakeReply reply);

    // Why requests were refused, in order ("L1 signature", "L2 signature", "order signature" ...).
    std::vector<std::string> refusals() const;

private:
    FakeReply deriveOrCreate(const RecordedRequest& request, bool create);
    FakeReply authenticated(const RecordedRequest& request, const FakeReply& reply);
    FakeReply order(const RecordedRequest& request);
    FakeReply book(const RecordedRequest& request);
    FakeReply refuse(std::string reason, int status, const std::string& body);

    mutable std::mutex mutex_;
    ClobCredentials issued_;
    bool credentialsExist_ = false;
    std::map<std::string, Json> books_;
    FakeReply balanceReply_;
    FakeReply orderReply_;
    std::vector<std::string> refusals_;
    FakeHTTPServer server_;
};

}  // namespace ondrika::testing
