#include "core/trading/polymarket_trader.h"

#include <chrono>
#include <cmath>

#include <fmt/format.h>
#include <fmt/printf.h>

#include "core/trading/eip712.h"
#include "core/trading/eth_encoding.h"
#include "core/trading/polymarket_wallets.h"
#include "core/trading/trading_error.h"
#include "core/util/text.h"

namespace ondrika {
namespace {

// The exchange contracts on Polygon, one per kind of market, with their domain versions.
constexpr const char* kStandardExchange = "0xE111180000d2663C0091e4f400237545B87B996B";
constexpr const char* kNegRiskExchange = "0xe2222d279d744050d28e00520010520000310F59";
constexpr const char* kV2Exchange = "0xe3333700cA9d93003F00f0F71f8515005F6c00Aa";
constexpr const char* kZeroWordText = "0x0000000000000000000000000000000000000000000000000000000000000000";
constexpr std::uint64_t kSaltMask = (std::uint64_t{1} << 52) - 1;

double power10(int places) {
    static constexpr double table[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
    return table[places];
}

// Down to `places` decimal places, with a nudge of 1e-9 so that 0.29 does not fall to 0.28.
double downTo(double value, int places) {
    const double scale = power10(places);
    return std::floor(value * scale + 1e-9) / scale;
}

// Millionths, rounded half away from zero; refuses what is not finite or does not fit 64 bits.
std::int64_t millionths(double value) {
    const double scaled = std::round(value * 1e6);
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.2e18) throw TradingError::badNumber(fmt::format("{}", value));
    return static_cast<std::int64_t>(scaled);
}

void checkTokenID(const std::string& tokenID) {
    if (!PolymarketTrader::isTokenID(tokenID)) throw TradingError::badNumber(tokenID);
}

std::uint64_t freshSalt() {
    for (;;) {
        const Bytes bytes = secureRandomBytes(8);
        std::uint64_t value = 0;
        for (const std::uint8_t byte : bytes) value = value << 8 | byte;
        value &= kSaltMask;
        if (value != 0) return value;
    }
}

std::string milliseconds(const Clock& clock) {
    const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(clock.now().time_since_epoch());
    return std::to_string(since.count());
}

}  // namespace

PolymarketTrader::Decimals PolymarketTrader::decimals(double tick) {
    if (tick == 0.1) return {1, 2, 3};
    if (tick == 0.005 || tick == 0.001) return {3, 2, 5};
    if (tick == 0.0025 || tick == 0.0001) return {4, 2, 6};
    return {2, 2, 4};
}

PolymarketTrader::Amounts PolymarketTrader::marketBuyAmounts(double usd, double maxPrice, double tick) {
    const Decimals places = decimals(tick);
    const double spend = downTo(usd, 2);
    const std::int64_t maker = millionths(spend);
    const double price = downTo(maxPrice, places.price);
    const double shares = downTo(spend / price, places.amount);
    const std::int64_t taker = millionths(shares);
    return {std::to_string(maker), std::to_string(taker), shares};
}

PolymarketTrader::Amounts PolymarketTrader::marketSellAmounts(double shares, double minPrice, double tick) {
    const Decimals places = decimals(tick);
    const double size = downTo(shares, 2);
    const std::int64_t maker = millionths(size);
    const std::int64_t price = millionths(downTo(minPrice, places.price));
    const auto step = static_cast<__int128>(power10(6 - places.amount));
    const __int128 taker = static_cast<__int128>(maker) * price / (step * 1'000'000) * step;
    if (taker > INT64_MAX || taker < INT64_MIN) throw TradingError::badNumber(fmt::format("{}", minPrice));
    return {std::to_string(maker), std::to_string(static_cast<std::int64_t>(taker)), size};
}

bool PolymarketTrader::isV2PositionID(std::string_view tokenID) {
    const auto word = UInt256Bytes::fromDecimal(tokenID);
    if (!word) return false;
    return std::all_of(word->begin() + 19, word->begin() + 27, [](std::uint8_t byte) { return byte == 0; });
}

PolymarketTrader::Exchange PolymarketTrader::exchange(std::string_view tokenID, bool negRisk, bool v2) {
    if (v2 || isV2PositionID(tokenID)) return {kV2Exchange, "3"};
    if (negRisk) return {kNegRiskExchange, "2"};
    return {kStandardExchange, "2"};
}

PolymarketTrader::SignedOrder PolymarketTrader::signOrder(const TradingAccount& account, const std::string& tokenID,
                                                          const std::string& makerAmount,
                                                          const std::string& takerAmount, Side side,
                                                          std::uint64_t salt, const std::string& timestamp,
                                                          const std::string& exchange, const std::string& version) {
    const bool deposit = account.signatureType == SignatureType::depositWallet;
    const std::string& maker = account.funder;
    const std::string signer = deposit ? account.funder : account.wallet.address();
    const EIP712Value domain = EIP712::domain("Polymarket CTF Exchange", version, chainId, exchange);
    const EIP712Value order = EIP712Value::structure(
        "Order", {
                     {"salt", "uint256", EIP712Value::uint(std::to_string(salt))},
                     {"maker", "address", EIP712Value::address(maker)},
                     {"signer", "address", EIP712Value::address(signer)},
                     {"tokenId", "uint256", EIP712Value::uint(tokenID)},
                     {"makerAmount", "uint256", EIP712Value::uint(makerAmount)},
                     {"takerAmount", "uint256", EIP712Value::uint(takerAmount)},
                     {"side", "uint8", EIP712Value::uint(std::to_string(static_cast<int>(side)))},
                     {"signatureType", "uint8", EIP712Value::uint(std::to_string(rawValue(account.signatureType)))},
                     {"timestamp", "uint256", EIP712Value::uint(timestamp)},
                     {"metadata", "bytes32", EIP712Value::bytes32(zero32())},
                     {"builder", "bytes32", EIP712Value::bytes32(zero32())},
                 });
    Bytes signature;
    if (deposit) {
        const EIP712Value wrapped = PolymarketWallets::typedDataSign(order, signer);
        signature = PolymarketWallets::wrap(account.wallet.sign(EIP712::digest(domain, wrapped)), domain, order);
    } else {
        signature = account.wallet.sign(EIP712::digest(domain, order));
    }
    return {salt, maker, signer, tokenID, makerAmount, takerAmount, side, rawValue(account.signatureType), timestamp,
            Hex::encode(signature)};
}

Json PolymarketTrader::orderBody(const SignedOrder& order, const std::string& owner, const std::string& orderType) {
    Json body = Json::object();
    body["salt"] = order.salt;
    body["maker"] = order.maker;
    body["signer"] = order.signer;
    body["tokenId"] = order.tokenID;
    body["makerAmount"] = order.makerAmount;
    body["takerAmount"] = order.takerAmount;
    body["side"] = name(order.side);
    body["signatureType"] = order.signatureType;
    body["timestamp"] = order.timestamp;
    body["expiration"] = "0";  // sent, but not part of the signed struct
    body["metadata"] = kZeroWordText;
    body["builder"] = kZeroWordText;
    body["signature"] = order.signature;
    Json wrapper = Json::object();
    wrapper["deferExec"] = false;
    wrapper["order"] = std::move(body);
    wrapper["orderType"] = orderType;
    wrapper["owner"] = owner;
    return wrapper;
}

PolymarketTrader::SignedOrder PolymarketTrader::sign(const std::string& tokenID, const BookInfo& book,
                                                     const std::string& maker, const std::string& taker,
                                                     Side side) const {
    checkTokenID(tokenID);
    const Exchange target = exchange(tokenID, book.negRisk, book.isV2);
    return signOrder(account, tokenID, maker, taker, side, freshSalt(), milliseconds(*clock), target.address,
                     target.version);
}

OrderResult PolymarketTrader::post(const SignedOrder& order, const CancelToken& cancel) const {
    const std::string owner = credentials ? credentials->apiKey : std::string();
    // Keys sorted and no spaces: these exact bytes are signed and sent.
    const std::string body = orderBody(order, owner, "FAK").dump();
    HTTPResponse response = l2Send("POST", "/order", "", body, cancel);
    if (response.status < 200 || response.status > 299) {
        std::string text = "HTTP " + std::to_string(response.status) + ": " + message(response.body);
        // A gateway in front of the exchange failed: it may have passed the order on first.
        const bool gateway = response.status == 502 || response.status == 503 || response.status == 504;
        if (gateway) throw TradingError::orderUnanswered(std::move(text));
        throw TradingError::exchange(std::move(text));
    }
    const std::string reply = std::move(response.body);

    // A reply that is not JSON reads as an empty object.
    const std::optional<JsonDocument> document = json::tryParse(reply);
    const JsonView parsed = document ? document->root() : JsonView();
    const auto amountText = [parsed](const char* key) -> std::string {
        if (auto text = json::lenientString(parsed, key)) return *text;
        if (auto number = json::lenientNumber(parsed, key)) return fmt::format("{}", *number);
        return {};
    };
    OrderResult result;
    result.success = json::lenientBool(parsed, "success").value_or(false);
    result.orderID = json::lenientString(parsed, "orderID").value_or("");
    result.status = json::lenientString(parsed, "status").value_or("");
    result.errorMsg = json::lenientString(parsed, "errorMsg").value_or("");
    result.makingAmount = amountText("makingAmount");
    result.takingAmount = amountText("takingAmount");
    if (!result.success) {
        // An empty message would tell the user nothing: then the reply itself is the message.
        std::string text = !result.errorMsg.empty() ? result.errorMsg : message(reply);
        if (text.empty()) text = Text::validUTF8(std::string_view(reply).substr(0, 300));
        throw TradingError::exchange(std::move(text));
    }
    return result;
}

OrderResult PolymarketTrader::marketOrder(Side side, const std::string& tokenID, double quantity, double limit,
                                          bool dryRun, const CancelToken& cancel) const {
    if (!dryRun) requireCredentials();
    checkTokenID(tokenID);
    const BookInfo info = book(tokenID, cancel);
    const bool buying = side == Side::buy;
    const Amounts amounts = buying ? marketBuyAmounts(quantity, limit, info.tickSize)
                                   : marketSellAmounts(quantity, limit, info.tickSize);
    if (amounts.shares < info.minOrderSize) {
        throw TradingError::blocked(
            buying ? fmt::sprintf("Polymarket's minimum here is %.0f shares; $%.2f buys %.2f.", info.minOrderSize,
                                  quantity, amounts.shares)
                   : fmt::sprintf("Polymarket's minimum here is %.0f shares.", info.minOrderSize));
    }
    const SignedOrder order = sign(tokenID, info, amounts.maker, amounts.taker, side);
    if (!dryRun) return post(order, cancel);
    // The verdict of a dry run: would the limit meet the best price on the other side?
    const bool fills = buying ? info.bestAsk && limit >= *info.bestAsk : info.bestBid && limit <= *info.bestBid;
    const char* status = fills     ? "would fill"
                         : buying ? "would not fill (best ask above your limit)"
                                  : "would not fill (best bid below your floor)";
    return {true, "dry-run", status, "", decimalFromMillionths(amounts.maker), decimalFromMillionths(amounts.taker)};
}

OrderResult PolymarketTrader::marketBuy(const std::string& tokenID, double usd, double maxPrice, bool dryRun,
                                        const CancelToken& cancel) const {
    return marketOrder(Side::buy, tokenID, usd, maxPrice, dryRun, cancel);
}

OrderResult PolymarketTrader::marketSell(const std::string& tokenID, double shares, double minPrice, bool dryRun,
                                         const CancelToken& cancel) const {
    return marketOrder(Side::sell, tokenID, shares, minPrice, dryRun, cancel);
}

}  // namespace ondrika
