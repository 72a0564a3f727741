#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/networking/http_client.h"
#include "core/util/cancel.h"
#include "core/util/encoding.h"
#include "core/util/json.h"

namespace ondrika {

// The system's one connection to the Polygon chain (chain 137): a JSON-RPC 2.0 client over HTTPS.
// A plain value; calls may run at once from any thread. Nothing is retried. Every failure of a
// chain call is RedeemError::rpc with a text, except the transport's own network errors
// (TransportError, Cancelled), which pass unchanged.
class PolygonRPC {
public:
    // Sends one request body to the address and gives the reply body; may throw.
    using Transport = std::function<std::string(const std::string& url, const std::string& body, const CancelToken&)>;

    static constexpr std::uint64_t polygonChainId = 137;
    // The floor of the tip (wei per gas) and the ceilings no fee may pass, so that a faulty or
    // hostile endpoint cannot make the wallet sign a fee that drains it: 1,000 gwei of tip and
    // 10,000 gwei in all per unit of gas (a 300,000-gas call then costs at most 3 POL).
    static constexpr std::uint64_t minimumTip = 25'000'000'000;
    static constexpr std::uint64_t tipCeiling = 1'000'000'000'000;
    static constexpr std::uint64_t maxFeeCeiling = 10'000'000'000'000;

    // The public endpoint the "Polygon RPC address" setting starts from.
    static std::string defaultURL();
    // One POST with Content-Type application/json, a 20-second idle timeout, no retry; a status
    // outside 200...299 throws RedeemError::rpc "HTTP " and the status.
    static Transport httpTransport(HTTPClient http = {}, Seconds timeout = Seconds(20));

    // The address must be https with a host, or plain http to this computer's loopback interface
    // (spaces and tabs around it are dropped), else
    // TradingError::notConfigured "The Polygon RPC address must be an https:// URL.". Without a
    // transport, httpTransport() is used.
    explicit PolygonRPC(std::string_view url, Transport transport = {});

    const std::string& url() const { return url_; }
    // The address's host, for messages.
    const std::string& host() const { return host_; }

    // The reply's "result", whatever it is (null too). An "error" object throws its message (and
    // its text data in brackets); a reply that is not a JSON object "Unreadable reply from <host>";
    // no result "No result from <host>".
    Json request(const std::string& method, const Json& params, const CancelToken& cancel = {}) const;
    // The result as text, else "Unexpected <method> reply".
    std::string string(const std::string& method, const Json& params, const CancelToken& cancel = {}) const;
    // The result as a quantity, else "Unexpected <method> value <text>".
    std::uint64_t quantity(const std::string& method, const Json& params, const CancelToken& cancel = {}) const;

    std::uint64_t chainId(const CancelToken& cancel = {}) const;
    Bytes call(const std::optional<std::string>& from, const std::string& to, const Bytes& data,
               const CancelToken& cancel = {}) const;
    std::uint64_t estimateGas(const std::string& from, const std::string& to, const Bytes& data,
                              const CancelToken& cancel = {}) const;
    std::uint64_t nonce(const std::string& address, const CancelToken& cancel = {}) const;
    double polBalance(const std::string& address, const CancelToken& cancel = {}) const;  // in POL

    // EIP-1559 fees in wei per gas: the tip is the node's suggestion but at least minimumTip (the
    // floor alone when the node has none); max = tip + 2 x the latest base fee. A tip above
    // tipCeiling or a max above maxFeeCeiling is refused with a sentence, so nothing is signed.
    struct Fees {
        std::uint64_t tip = 0;
        std::uint64_t max = 0;
        friend bool operator==(const Fees&, const Fees&) = default;
    };
    Fees fees(const CancelToken& cancel = {}) const;

    // The transaction hash.
    std::string sendRaw(const Bytes& transaction, const CancelToken& cancel = {}) const;
    // True for a receipt with status "0x1", false for another status or none; nullopt while the
    // transaction is not mined (a null result).
    std::optional<bool> receiptStatus(const std::string& hash, const CancelToken& cancel = {}) const;

    // {"to": to, "data": "0x..."} plus "from" when given.
    static Json callObject(const std::optional<std::string>& from, const std::string& to, const Bytes& data);

private:
    // The parsed reply, checked to be an object without an error and with a result.
    JsonDocument reply(const std::string& method, const Json& params, const CancelToken& cancel) const;
    std::string url_;
    std::string host_;
    Transport transport_;
};

}  // namespace ondrika
