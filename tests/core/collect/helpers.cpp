#include "helpers.h"

#include "core/collect/polygon_contracts.h"
#include "support/fixtures.h"

namespace ondrika::testing {

std::string decimalOf(const Bytes& word) {
    // Long division of the big-endian word by 10.
    Bytes digits = word;
    std::string text;
    while (std::any_of(digits.begin(), digits.end(), [](std::uint8_t b) { return b != 0; })) {
        unsigned remainder = 0;
        for (auto& byte : digits) {
            const unsigned value = remainder * 256 + byte;
            byte = static_cast<std::uint8_t>(value / 10);
            remainder = value % 10;
        }
        text.insert(text.begin(), static_cast<char>('0' + remainder));
    }
    return text.empty() ? "0" : text;
}

RedeemablePosition position(const std::string& conditionID, const std::string& tokenID, std::int64_t outcomeIndex,
                            double size, double price, const std::string& title, const std::string& opposite,
                            bool negRisk) {
    RedeemablePosition result;
    result.wallet = "0x6d8c4e9adf5748af82dabe2c6225207770d6b4fa";
    result.conditionID = conditionID;
    result.tokenID = tokenID;
    result.oppositeTokenID = opposite;
    result.outcomeIndex = outcomeIndex;
    result.outcome = outcomeIndex == 0 ? "Yes" : "No";
    result.title = title;
    result.slug = "will-it-rain";
    result.size = size;
    result.price = price;
    result.negRisk = negRisk;
    return result;
}

Json positionJson(const std::string& wallet, const std::string& conditionID, const std::string& tokenID,
                  int outcomeIndex, double size, double price, const std::string& title) {
    return {
        {"proxy_wallet", wallet},
        {"condition_id", conditionID},
        {"token_id", tokenID},
        {"opposite_token_id", noToken},
        {"outcome_index", outcomeIndex},
        {"outcome", outcomeIndex == 0 ? "Yes" : "No"},
        {"title", title},
        {"slug", "will-it-rain"},
        {"current_size", std::to_string(size)},
        {"current_price", price},
        {"avg_price", "0.41"},
        {"negative_risk", false},
        {"redeemable", true},
        {"status", "REDEEMABLE"},
    };
}

std::vector<ContractCall> snapshotCalls() {
    return {Redeem::approval(PolygonContracts::conditionalTokens, PolygonContracts::ctfAdapter),
            Redeem::ctfRedeem(hexBytes(standardCondition), false)};
}

std::string snapshot(const std::string& name) {
    std::string text = fixtureText("collect/" + name);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

}  // namespace ondrika::testing
