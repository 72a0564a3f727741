#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/models/endpoints.h"
#include "core/networking/http_client.h"
#include "core/trading/exchange_records.h"
#include "core/trading/trading_account.h"
#include "core/util/borrowed.h"
#include "core/util/cancel.h"
#include "core/util/clock.h"

namespace ondrika {

// The client of Polymarket's order-book (CLOB) API for one account. A plain value; copies are
// independent and calls may run at once from any thread.
//  - Requests go to endpoints.polymarketClob through HTTPClient::send with exactly the headers
//    named here, a 20-second idle timeout and no retry; an order POST goes on a connection of its
//    own, so no layer can send it twice. A lost answer reaches the caller as the TransportError
//    of the transfer (timedOut, connectionLost, badServerResponse, cannotParseResponse ...).
//  - L1: an EIP-712 "ClobAuth" signature by the wallet's key, only to obtain the credentials.
//  - L2: an HMAC-SHA256 of timestamp + method + path + body keyed by the credentials' secret, on
//    every balance, allowance and order call.
//  - Token ids are accepted only as 1 to 78 decimal digits, and query values are percent-encoded.
// Failures are TradingError (texts below), DecodeError for a reply that should be JSON and is
// not, or the transport's own errors. Secrets never enter an error text.
class PolymarketTrader {
public:
    enum class Side { buy = 0, sell = 1 };
    static std::optional<Side> side(long long raw);
    static const char* name(Side side);  // "BUY", "SELL"

    // An order signed for the exchange contract.
    struct SignedOrder {
        std::uint64_t salt = 0;   // random, 1 to 2^52 - 1
        std::string maker;        // the account's funder
        std::string signer;       // the wallet's address, or the funder for a deposit wallet
        std::string tokenID;      // decimal
        std::string makerAmount;  // millionths the maker gives (dollars for a buy, shares for a sell)
        std::string takerAmount;  // millionths the maker receives
        Side side = Side::buy;
        int signatureType = 0;
        std::string timestamp;  // milliseconds since 1970
        std::string signature;  // "0x" and lower-case hex
        friend bool operator==(const SignedOrder&, const SignedOrder&) = default;
    };

    struct Decimals {
        int price = 2;
        int size = 2;
        int amount = 4;
        friend bool operator==(const Decimals&, const Decimals&) = default;
    };
    // An order's amounts in millionths as decimal text, and the shares they stand for.
    struct Amounts {
        std::string maker;
        std::string taker;
        double shares = 0;
    };
    // An exchange contract and the version of its EIP-712 domain.
    struct Exchange {
        std::string address;
        std::string version;
        friend bool operator==(const Exchange&, const Exchange&) = default;
    };

    static constexpr std::uint64_t chainId = 137;
    // 32 zero bytes: every order's metadata and builder, the deposit-wallet wrap's salt.
    static const Bytes& zero32();

    TradingAccount account;
    std::optional<ClobCredentials> credentials;
    HTTPClient http;
    Endpoints endpoints;
    Borrowed<Clock> clock = SystemClock::shared();  // timestamps of signatures and orders
    Seconds timeout{20};                          // idle timeout of each authenticated request

    // `clock` must outlive the trader and every copy of it (SystemClock::shared() does).
    PolymarketTrader(TradingAccount account, std::optional<ClobCredentials> credentials, HTTPClient http = {},
                     Endpoints endpoints = {}, Borrowed<Clock> clock = SystemClock::shared());

    // The order-book API's root address, without a trailing "/".
    const std::string& clob() const { return endpoints.polymarketClob; }

    // ---- account and credentials ----

    // POLY_ADDRESS, POLY_SIGNATURE, POLY_TIMESTAMP (whole seconds) and POLY_NONCE of a fresh
    // ClobAuth signature by the wallet's own key (also for proxy, Safe and deposit wallets).
    std::map<std::string, std::string> l1Headers(std::uint64_t nonce) const;
    // One L1 request (no body, no Content-Type, nonce 0). Status 200 with the three strings gives
    // the credentials; any other answer TradingError::exchange "no API credentials were issued",
    // followed by the reply's "error" string in brackets when it has one. The body itself never
    // enters the error: it may hold the credentials.
    ClobCredentials credentialsRequest(const std::string& method, const std::string& path,
                                       const CancelToken& cancel = {}) const;
    // The credentials the venue derives for this wallet ("GET /auth/derive-api-key"), or, when
    // that fails for any reason but cancellation, newly created ones ("POST /auth/api-key").
    ClobCredentials obtainCredentials(const CancelToken& cancel = {}) const;
    // URL-safe base64 of HMAC-SHA256(timestamp + method + path + body) keyed by the decoded
    // secret ("=" kept, 44 characters); nullopt when the secret is not URL-safe base64.
    static std::optional<std::string> l2Signature(std::string_view secret, std::string_view timestamp,
                                                  std::string_view method, std::string_view path,
                                                  std::string_view body);
    // One L2 request; the query (already encoded) is not signed. Without credentials, or with a
    // damaged secret, throws TradingError::notConfigured and sends nothing. A status outside
    // 200...299 throws TradingError::exchange "HTTP <status>: <message>".
    std::string l2Request(const std::string& method, const std::string& path, const std::string& query,
                          const std::optional<std::string>& body, const CancelToken& cancel = {}) const;
    // The same request, its reply returned whatever the status.
    HTTPResponse l2Send(const std::string& method, const std::string& path, const std::string& query,
                        const std::optional<std::string>& body, const CancelToken& cancel = {}) const;
    // The error text of a reply: its "error" string, else its "errorMsg" string, else its first
    // 300 bytes as UTF-8 (broken sequences replaced).
    static std::string message(std::string_view body);

    // ---- orders ----

    // Decimal places of price, size and amount for a tick size (exact comparison).
    static Decimals decimals(double tick);
    // usd down to cents, maxPrice down to the tick's price places, shares = spend / price down to
    // the amount places. Throws TradingError::badNumber for amounts that are not finite or do not
    // fit 64 bits (a price cap that rounds down to zero, say).
    static Amounts marketBuyAmounts(double usd, double maxPrice, double tick);
    // shares down to cents; the dollars in 128-bit integers, truncated to the tick's amount places.
    static Amounts marketSellAmounts(double shares, double minPrice, double tick);
    // A token id whose bytes 19 to 26 (of its 32-byte word) are zero; false for anything not decimal.
    static bool isV2PositionID(std::string_view tokenID);
    // The V2 contract for a V2 market or token, else neg-risk or standard.
    static Exchange exchange(std::string_view tokenID, bool negRisk, bool v2);
    // Signs an order for the exchange (wrapped for a deposit wallet). Throws the signing and
    // hashing errors; nothing is sent.
    static SignedOrder signOrder(const TradingAccount& account, const std::string& tokenID,
                                 const std::string& makerAmount, const std::string& takerAmount, Side side,
                                 std::uint64_t salt, const std::string& timestamp, const std::string& exchange,
                                 const std::string& version);
    // {"deferExec": false, "order": {...}, "orderType": ..., "owner": ...}
    static Json orderBody(const SignedOrder& order, const std::string& owner, const std::string& orderType);

    // An order with a fresh salt and timestamp, for the exchange the book names.
    SignedOrder sign(const std::string& tokenID, const BookInfo& book, const std::string& maker,
                     const std::string& taker, Side side) const;
    // POSTs the order fill-and-kill as compact JSON with sorted keys, once. A reply without
    // "success": true throws TradingError::exchange with its errorMsg or its text; a failed gateway
    // (502, 503, 504) throws TradingError::orderUnanswered, as the order may have gone through.
    OrderResult post(const SignedOrder& order, const CancelToken& cancel = {}) const;
    // A fill-and-kill buy of `usd` dollars up to maxPrice, or with dryRun everything but the POST
    // (credentials are needed only to send). Below the book's minimum: TradingError::blocked.
    OrderResult marketBuy(const std::string& tokenID, double usd, double maxPrice, bool dryRun,
                          const CancelToken& cancel = {}) const;
    // A fill-and-kill sale of `shares` down to minPrice.
    OrderResult marketSell(const std::string& tokenID, double shares, double minPrice, bool dryRun,
                           const CancelToken& cancel = {}) const;

    // ---- balances, allowances and books ----

    double collateralBalance(const CancelToken& cancel = {}) const;  // dollars
    void updateBalanceAllowance(const CancelToken& cancel = {}) const;
    double conditionalBalance(const std::string& tokenID, bool v2, const CancelToken& cancel = {}) const;  // shares
    void updateConditionalAllowance(const std::string& tokenID, bool v2, const CancelToken& cancel = {}) const;
    // "CONDITIONAL-V2" when v2 or the token id says so, else "CONDITIONAL".
    static std::string conditionalAssetType(std::string_view tokenID, bool v2);
    // The public book of a token (no credentials). A status outside 200...299, a reply that is not
    // an object or one with an "error" member throws TradingError::exchange, so an order is never
    // signed for a contract the venue did not name.
    static BookInfo book(const std::string& tokenID, const HTTPClient& http, const Endpoints& endpoints,
                         const CancelToken& cancel = {});
    BookInfo book(const std::string& tokenID, const CancelToken& cancel = {}) const;

    // 1 to 78 decimal digits (every 256-bit number fits); anything else is refused before a request.
    static bool isTokenID(std::string_view text);

private:
    // marketBuy (quantity in dollars, limit the highest price) or marketSell (shares, lowest price).
    OrderResult marketOrder(Side side, const std::string& tokenID, double quantity, double limit, bool dryRun,
                            const CancelToken& cancel) const;
    void requireCredentials() const;
    std::string balanceQuery(const std::optional<std::string>& tokenID, bool v2) const;
};

}  // namespace ondrika
