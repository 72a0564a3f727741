#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/util/json.h"

namespace ondrika {

// One position the venue's data service reports as redeemable.
struct RedeemablePosition {
    std::string wallet;           // the holder ("proxy_wallet"); empty when absent
    std::string conditionID;      // lower-cased; "0x" and 64 hex digits when well formed
    std::string tokenID;          // the outcome token's id, decimal text
    std::string oppositeTokenID;  // the other outcome's token id; empty when absent
    std::int64_t outcomeIndex = 0;  // only 0 and 1 can be collected
    std::string outcome;
    std::string title;
    std::string slug;
    double size = 0;   // shares
    double price = 0;  // dollars per share
    bool negRisk = false;

    const std::string& id() const { return tokenID; }
    double value() const { return size * price; }  // dollars
    friend bool operator==(const RedeemablePosition&, const RedeemablePosition&) = default;
};

// The system that holds a market's positions and so decides how they are collected.
struct PositionSystem {
    enum class Kind {
        ctf,  // Conditional Tokens, through the standard or the neg-risk collateral adapter
        v2,   // the V2 position manager, through the V2 router
    };
    Kind kind = Kind::ctf;
    bool negRisk = false;  // ctf only; always false for v2

    static PositionSystem ctf(bool negRisk) { return {Kind::ctf, negRisk}; }
    static PositionSystem v2() { return {Kind::v2, false}; }
    friend bool operator==(const PositionSystem&, const PositionSystem&) = default;
};

// One settled market offered for collecting: the user's positions in it, all in one system.
struct WinningMarket {
    std::string conditionID;  // lower-cased
    std::string title;        // the first position's
    PositionSystem system;
    std::vector<RedeemablePosition> positions;  // in the order they were read

    const std::string& id() const { return conditionID; }
    double value() const;  // dollars: size x price summed in list order
    friend bool operator==(const WinningMarket&, const WinningMarket&) = default;
};

// Keys equal to the field names.
Json toJson(const RedeemablePosition& position);
RedeemablePosition redeemablePositionFromJson(JsonView json);  // throws DecodeError naming the key

}  // namespace ondrika
