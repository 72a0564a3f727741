#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/collect/contract_call.h"
#include "core/collect/redeemable_position.h"
#include "core/trading/signature_type.h"

namespace ondrika {

// One market to collect.
struct RedeemItem {
    WinningMarket market;
    std::uint64_t payout = 0;         // millionths of a dollar, as read on chain
    std::vector<ContractCall> calls;  // its redeem calls in sending order

    double amount() const { return static_cast<double>(payout) / 1'000'000; }  // dollars
    std::string sentence() const;  // "Collect $x from '<title>' into your Polymarket balance"
    friend bool operator==(const RedeemItem&, const RedeemItem&) = default;
};

// Who pays the network fee.
struct RedeemRoute {
    enum class Kind {
        pol,      // the wallet sends its own transactions and pays in POL
        gasless,  // the relayer sends and pays
    };
    Kind kind = Kind::gasless;
    double fee = 0;      // pol: the estimated fee in POL
    double balance = 0;  // pol: the wallet's POL balance

    static RedeemRoute pol(double fee, double balance) { return {Kind::pol, fee, balance}; }
    static RedeemRoute gasless() { return {}; }
    friend bool operator==(const RedeemRoute&, const RedeemRoute&) = default;
};

// What a collection will do, as prepared; a snapshot that execution checks again.
struct RedeemPlan {
    std::vector<RedeemItem> items;         // in the order of the chosen markets
    std::vector<ContractCall> approvals;   // missing one-time approvals, in order of first need
    RedeemRoute route;
    SignatureType accountType = SignatureType::eoa;
    std::vector<std::string> skipped;      // one sentence per chosen market left out

    // Every approval, then each item's calls.
    std::vector<ContractCall> calls() const;
    // The dollars the plan collects.
    double total() const;
    // The sends the user sees: every call for a plain key; 2 for a deposit wallet with
    // approvals, else 1.
    int steps() const;
    // Gas-free, or a POL fee the balance covers.
    bool canPay() const;
    std::string routeText() const;
    std::vector<std::string> notes() const;
    friend bool operator==(const RedeemPlan&, const RedeemPlan&) = default;
};

}  // namespace ondrika
