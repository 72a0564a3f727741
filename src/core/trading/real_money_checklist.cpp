#include "core/trading/real_money_checklist.h"

#include "core/trading/buy_ticket.h"

namespace ondrika::RealMoneyChecklist {

std::vector<std::string> steps(const Endpoints& endpoints) {
    const std::string web = BuyTicket::website(endpoints);
    return {
        "Connect your account above: paste the key from Polymarket's “Export private key” and the wallet address "
        "from your profile menu on " + web + ", then Connect.",
        "Check your balance: it should say Connected with the same cash " + web + " shows.",
        "Practice first: open any market, press Buy, keep Practice and buy $1. It should appear under Portfolio → "
        "Positions.",
        "Real $1 buy: switch the Buy panel to Real money and pick a side priced under 20¢, so $1 gets at least 5 "
        "shares (Polymarket's usual minimum). Press Buy. It should say Filled.",
        "Check the position: within a minute it should show under Portfolio → Your Polymarket positions (press "
        "Refresh if not).",
        "Sell it back: press Sell on that position, choose 100%, keep Real money and press Sell. It should say Sold, "
        "and your balance goes back up, less the price gap and any fee.",
        "Later, redeem: when a market you hold is settled, collect the winnings with Redeem in Portfolio or on " +
            web + ".",
    };
}

std::string ifSomethingFails(std::string_view supportAddress) {
    return "If a step fails, email " + std::string(supportAddress) +
           " with the step number, the exact message Ondrika showed, your account type (shown next to Connected) and "
           "the time. Never send your private key, or a screenshot that shows it.";
}

}  // namespace ondrika::RealMoneyChecklist
