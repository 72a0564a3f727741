#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/util/json.h"

namespace ondrika {

// The venue's answer to an accepted order, or a dry run's verdict. The amounts are shares and
// dollars as decimal text, as the venue writes them ("10", "18.1818"; empty when the reply has
// none): making is what the order gave (dollars for a buy, shares for a sell), taking what it got.
// A dry run writes its order's amounts the same way, never in millionths.
struct OrderResult {
    bool success = false;
    std::string orderID;  // the venue's id, or "dry-run"
    std::string status;   // the venue's status word, or the dry run's verdict
    std::string errorMsg;
    std::string makingAmount;
    std::string takingAmount;
    friend bool operator==(const OrderResult&, const OrderResult&) = default;
};

// A whole number of millionths ("19230700") as decimal text ("19.2307"): no trailing zeros, no
// point for a whole number ("10000000" gives "10"). Anything but digits is returned unchanged.
std::string decimalFromMillionths(std::string_view millionths);

// All six keys, all required.
Json toJson(const OrderResult& result);
OrderResult orderResultFromJson(JsonView json);

// What one token's order book says about trading it.
struct BookInfo {
    double tickSize = 0.01;     // the price step
    double minOrderSize = 5;    // the smallest order, in shares
    bool negRisk = false;       // trades on the neg-risk exchange
    bool isV2 = false;          // trades on the V2 exchange
    std::optional<double> bestAsk;
    std::optional<double> bestBid;
    friend bool operator==(const BookInfo&, const BookInfo&) = default;
};

}  // namespace ondrika
