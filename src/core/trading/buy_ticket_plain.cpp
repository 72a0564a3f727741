#include <string>
#include <vector>

#include "core/trading/buy_ticket.h"
#include "core/util/text.h"

namespace ondrika::BuyTicket {

namespace {

// The venue's phrases (or the network's) and what they mean for a buy, first match wins. The
// signature group depends on the account and is handled on its own.
struct Rule {
    std::vector<std::string_view> fragments;
    const char* sentence;
};

const Rule beforeSignature[] = {
    {{"allowlist", "whitelist", "not allowed to trade"},
     "Polymarket only takes orders from a plain wallet key once it has approved (allowlisted) that wallet. Connect "
     "the account you sign in to Polymarket with (email or browser wallet) instead."},
    {{"tick size", "tick_size", "min_tick"},
     "The price isn't on this market's price steps. Reopen the panel to get a fresh price."},
    {{"lower than the minimum", "min_size", "minimum size", "size_too_small"},
     "That's below Polymarket's minimum order for this market. Raise the amount."},
    {{"accuracy", "decimals"}, "Polymarket wanted fewer decimal places in the amount. Try a round amount."},
    {{"closed", "not accepting", "does not exist", "market not found", "resolved"},
     "This market isn't taking orders any more."},
    {{"no orders found to match", "couldn't be fully filled", "not filled", "fok", "fak", "no match"},
     "The price moved above your limit before the order arrived, so nothing was bought. Check the new price and try "
     "again."},
    {{"restricted", "geoblock", "region", "http 403"}, "Polymarket doesn't accept orders from your location."},
};
const std::vector<std::string_view> signatureFragments = {"signature", "unauthorized", "api key", "http 401"};
const Rule network = {{"timed out", "offline", "could not connect", "network"},
                      "Couldn't reach Polymarket. Check your connection. Nothing was bought."};

template <class Fragments>
bool containsAny(std::string_view lowered, const Fragments& fragments) {
    for (const std::string_view fragment : fragments) {
        if (lowered.find(fragment) != std::string_view::npos) return true;
    }
    return false;
}

std::string withoutEvery(std::string text, std::string_view part) {
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at)) text.erase(at, part.size());
    return text;
}

}  // namespace

bool mentions(std::string_view lowered, std::initializer_list<std::string_view> fragments) {
    return containsAny(lowered, fragments);
}

PlainError plain(std::string_view error, bool balanceCovers, std::optional<SignatureType> accountType,
                 const Endpoints& endpoints) {
    const std::string lowered = Text::lowercase(error);
    if (mentions(lowered, {"allowance", "not enough balance", "insufficient"})) {
        // With the money there, a refusal over funds means the venue's approval is missing.
        if (balanceCovers || (mentions(lowered, {"allowance"}) && !mentions(lowered, {"balance"}))) {
            return {approvalHelp(endpoints), true};
        }
        return {"Your Polymarket balance doesn't cover this order. Add funds on Polymarket or lower the amount.",
                false};
    }
    for (const Rule& rule : beforeSignature) {
        if (containsAny(lowered, rule.fragments)) return {rule.sentence, false};
    }
    if (containsAny(lowered, signatureFragments)) {
        if (accountType == SignatureType::depositWallet) return {depositWalletSignatureHelp(endpoints), false};
        return {"Polymarket didn't accept your account's signature. Disconnect and reconnect your account in Settings.",
                false};
    }
    if (containsAny(lowered, network.fragments)) return {network.sentence, false};
    return {"Polymarket turned the order down: " + withoutEvery(std::string(error), "Polymarket said: "), false};
}

std::string approvalHelp(const Endpoints& endpoints) {
    return "Polymarket needs a one-time approval before an account can trade through other apps. Sign in on " +
           website(endpoints) + " and make any small trade there once (it asks you to approve), then try again here.";
}

std::string depositWalletSignatureHelp(const Endpoints& endpoints) {
    return "Polymarket didn't accept the signature from your account. Accounts made on or after 4 May 2026 sign in a "
           "newer way: check that the wallet address in Settings is the one in your Polymarket profile menu, then "
           "disconnect and reconnect. If it still fails, trade on " +
           website(endpoints) + " and tell us what happened.";
}

}  // namespace ondrika::BuyTicket
