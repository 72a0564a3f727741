#pragma once

#include <optional>
#include <string>

#include "core/util/json.h"

namespace ondrika {

// The venue's answer to an accepted order, or a dry run's verdict. Amounts are the venue's texts
// (a dry run gives the order's own amounts in millionths).
struct OrderResult {
    bool success = false;
    std::string orderID;  // the venue's id, or "dry-run"
    std::string status;   // the venue's status word, or the dry run's verdict
    std::string errorMsg;
    std::string makingAmount;
    std::string takingAmount;
    friend bool operator==(const OrderResult&, const OrderResult&) = default;
};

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
