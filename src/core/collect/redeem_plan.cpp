#include "core/collect/redeem_plan.h"

#include <fmt/printf.h>

#include "core/collect/redeem_positions.h"

namespace ondrika {

std::string RedeemItem::sentence() const { return Redeem::sentence(market.title, amount()); }

std::vector<ContractCall> RedeemPlan::calls() const {
    std::vector<ContractCall> all = approvals;
    for (const auto& item : items) all.insert(all.end(), item.calls.begin(), item.calls.end());
    return all;
}

double RedeemPlan::total() const {
    unsigned __int128 sum = 0;
    for (const auto& item : items) sum += item.payout;
    return static_cast<double>(sum) / 1'000'000;
}

int RedeemPlan::steps() const {
    switch (accountType) {
    case SignatureType::eoa:
        return static_cast<int>(calls().size());
    case SignatureType::depositWallet:
        return approvals.empty() ? 1 : 2;
    case SignatureType::polyProxy:
    case SignatureType::gnosisSafe:
        break;
    }
    return 1;
}

bool RedeemPlan::canPay() const { return route.kind == RedeemRoute::Kind::gasless || route.fee <= route.balance; }

std::string RedeemPlan::routeText() const {
    if (route.kind == RedeemRoute::Kind::gasless) return "Gasless: Polymarket's relayer pays the network fee.";
    // A fee or balance that is no number cannot be paid either: say so rather than "Paid in POL".
    if (!canPay()) {
        return fmt::sprintf(
            "Needs about %.4f POL for the network fee; your wallet has %.4f POL. Add POL to your wallet and try again.",
            route.fee, route.balance);
    }
    return fmt::sprintf("Paid in POL from your wallet: about %.4f POL network fee. You have %.4f POL.", route.fee,
                        route.balance);
}

std::vector<std::string> RedeemPlan::notes() const {
    std::vector<std::string> lines;
    if (!approvals.empty()) {
        lines.push_back("First time only: lets Polymarket's redeem contract move these shares.");
        if (accountType == SignatureType::depositWallet) {
            lines.push_back("This goes in two steps: the one-time permission, then the collection.");
        }
    }
    const std::size_t count = calls().size();
    if (accountType == SignatureType::eoa && count >= 2) {
        lines.push_back("Your wallet sends " + std::to_string(count) + " transactions, one after the other.");
    }
    lines.insert(lines.end(), skipped.begin(), skipped.end());
    return lines;
}

}  // namespace ondrika
