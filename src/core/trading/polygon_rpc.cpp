#include "core/trading/polygon_rpc.h"

#include <fmt/format.h>

#include "core/models/endpoints.h"
#include "core/trading/eth_encoding.h"
#include "core/trading/quantity.h"
#include "core/trading/redeem_error.h"
#include "core/trading/trading_error.h"
#include "core/util/text.h"
#include "core/util/web_address.h"

namespace ondrika {
namespace {

constexpr const char* kNotHTTPS = "The Polygon RPC address must be an https:// URL.";

// The host of a web address: after the scheme, before the path, without user or port.
std::string hostOf(std::string_view url) {
    std::string_view rest = url.substr(url.find("://") + 3);
    rest = rest.substr(0, std::min(rest.find_first_of("/?#"), rest.size()));
    if (const auto at = rest.rfind('@'); at != std::string_view::npos) rest.remove_prefix(at + 1);
    if (!rest.empty() && rest.front() == '[') {
        const auto close = rest.find(']');
        return close == std::string_view::npos ? std::string() : std::string(rest.substr(0, close + 1));
    }
    return std::string(rest.substr(0, std::min(rest.find(':'), rest.size())));
}

std::string gwei(std::uint64_t wei) { return fmt::format("{:.0f}", static_cast<double>(wei) / 1e9); }

}  // namespace

std::string PolygonRPC::defaultURL() { return Endpoints().polygonRPC; }

PolygonRPC::Transport PolygonRPC::httpTransport(HTTPClient http, Seconds timeout) {
    return [http = std::move(http), timeout](const std::string& url, const std::string& body,
                                             const CancelToken& cancel) {
        HTTPRequest request;
        request.method = "POST";
        request.url = url;
        request.headers = {{"Content-Type", "application/json"}};
        request.body = body;
        request.idleTimeout = timeout;
        HTTPResponse response = http.send(request, cancel);
        if (response.status < 200 || response.status > 299) {
            throw RedeemError::rpc("HTTP " + std::to_string(response.status));
        }
        return std::move(response.body);
    };
}

PolygonRPC::PolygonRPC(std::string_view text, Transport transport) {
    const std::string url(Text::trimSpacesAndTabs(text));
    if (!isWebAddress(url)) throw TradingError::notConfigured(kNotHTTPS);
    // Plain http only reaches a node on this computer, such as a local stand-in for the chain.
    const auto host = webAddressHost(url);
    const bool loopback = url.rfind("http://", 0) == 0 && host && isLoopbackHost(*host);
    if (url.rfind("https://", 0) != 0 && !loopback) throw TradingError::notConfigured(kNotHTTPS);
    host_ = hostOf(url);
    if (host_.empty()) throw TradingError::notConfigured(kNotHTTPS);
    url_ = url;
    transport_ = transport ? std::move(transport) : httpTransport();
}

JsonDocument PolygonRPC::reply(const std::string& method, const Json& params, const CancelToken& cancel) const {
    Json body = Json::object();
    body["jsonrpc"] = "2.0";
    body["id"] = 1;
    body["method"] = method;
    body["params"] = params;
    const std::string text = transport_(url_, body.dump(), cancel);

    std::optional<JsonDocument> parsed = json::tryParse(text);
    if (!parsed || !parsed->root().isObject()) throw RedeemError::rpc("Unreadable reply from " + host_);
    if (const auto error = json::find(*parsed, "error"); error && error->isObject()) {
        std::string message = json::lenientString(*error, "message").value_or("error");
        if (const auto data = json::lenientString(*error, "data")) message += " (" + *data + ")";
        throw RedeemError::rpc(message);
    }
    // A null result is a result (a receipt not mined yet); no member at all is not.
    if (!parsed->root().member("result")) throw RedeemError::rpc("No result from " + host_);
    return std::move(*parsed);
}

Json PolygonRPC::request(const std::string& method, const Json& params, const CancelToken& cancel) const {
    const JsonDocument parsed = reply(method, params, cancel);
    return parsed.root().member("result")->toJson();
}

std::string PolygonRPC::string(const std::string& method, const Json& params, const CancelToken& cancel) const {
    const auto result = json::lenientString(reply(method, params, cancel), "result");
    if (!result) throw RedeemError::rpc("Unexpected " + method + " reply");
    return *result;
}

std::uint64_t PolygonRPC::quantity(const std::string& method, const Json& params, const CancelToken& cancel) const {
    const std::string text = string(method, params, cancel);
    const auto value = Quantity::parse(text);
    if (!value) throw RedeemError::rpc("Unexpected " + method + " value " + text);
    return *value;
}

std::uint64_t PolygonRPC::chainId(const CancelToken& cancel) const {
    return quantity("eth_chainId", Json::array(), cancel);
}

Bytes PolygonRPC::call(const std::optional<std::string>& from, const std::string& to, const Bytes& data,
                       const CancelToken& cancel) const {
    const std::string text = string("eth_call", Json::array({callObject(from, to, data), "latest"}), cancel);
    auto bytes = Hex::decode(text);
    if (!bytes) throw RedeemError::rpc("Unexpected eth_call value");
    return std::move(*bytes);
}

std::uint64_t PolygonRPC::estimateGas(const std::string& from, const std::string& to, const Bytes& data,
                                      const CancelToken& cancel) const {
    return quantity("eth_estimateGas", Json::array({callObject(from, to, data)}), cancel);
}

std::uint64_t PolygonRPC::nonce(const std::string& address, const CancelToken& cancel) const {
    return quantity("eth_getTransactionCount", Json::array({address, "pending"}), cancel);
}

double PolygonRPC::polBalance(const std::string& address, const CancelToken& cancel) const {
    const std::string text = string("eth_getBalance", Json::array({address, "latest"}), cancel);
    const auto wei = Quantity::asDouble(text);
    if (!wei) throw RedeemError::rpc("Unexpected balance " + text);
    return *wei / 1e18;
}

PolygonRPC::Fees PolygonRPC::fees(const CancelToken& cancel) const {
    std::uint64_t tip = minimumTip;
    try {
        tip = std::max(quantity("eth_maxPriorityFeePerGas", Json::array(), cancel), minimumTip);
    } catch (const Cancelled&) {
        throw;
    } catch (const std::exception&) {
        // A node that does not know the method: the floor serves as the tip.
    }
    if (tip > tipCeiling) {
        throw RedeemError::rpc("The priority fee asked (" + gwei(tip) + " gwei per gas) is above the ceiling of " +
                               gwei(tipCeiling) + " gwei, so nothing was signed. Try again later.");
    }

    const JsonDocument block = reply("eth_getBlockByNumber", Json::array({"latest", false}), cancel);
    const auto result = json::find(block, "result");
    const std::string text = result ? json::lenientString(*result, "baseFeePerGas").value_or("") : "";
    if (text.rfind("0x", 0) != 0 || !Quantity::asDouble(text)) throw RedeemError::rpc("No base fee from " + host_);
    if (text == "0x") return {tip, tip};
    const auto base = Quantity::parse(text);
    if (!base || *base >= (std::uint64_t{1} << 63) || tip > UINT64_MAX - 2 * *base) {
        throw RedeemError::rpc("Fee out of range");
    }
    const std::uint64_t max = tip + 2 * *base;
    if (max > maxFeeCeiling) {
        throw RedeemError::rpc("The network fee asked (up to " + gwei(max) + " gwei per gas) is above the ceiling of " +
                               gwei(maxFeeCeiling) + " gwei, so nothing was signed. Try again later.");
    }
    return {tip, max};
}

std::string PolygonRPC::sendRaw(const Bytes& transaction, const CancelToken& cancel) const {
    return string("eth_sendRawTransaction", Json::array({Hex::encode(transaction)}), cancel);
}

std::optional<bool> PolygonRPC::receiptStatus(const std::string& hash, const CancelToken& cancel) const {
    const JsonDocument parsed = reply("eth_getTransactionReceipt", Json::array({hash}), cancel);
    const auto receipt = json::find(parsed, "result");
    if (!receipt || !receipt->isObject()) return std::nullopt;
    return json::lenientString(*receipt, "status") == "0x1";
}

Json PolygonRPC::callObject(const std::optional<std::string>& from, const std::string& to, const Bytes& data) {
    Json object = Json::object();
    object["to"] = to;
    object["data"] = Hex::encode(data);
    if (from) object["from"] = *from;
    return object;
}

}  // namespace ondrika
