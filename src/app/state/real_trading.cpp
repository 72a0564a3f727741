/*
 * Turns what the user typed, the venue's market data and caught exceptions into values, sentences
 * or thrown errors, keeping no state between calls. Connecting runs through planConnect, which
 * settles key, address and account kind together, so a caller gets a complete plan or an
 * exception. For an order, the side and price helpers feed the panels, and the limit and cash
 * checks return a sentence only when something blocks. After a failure, answerLost has to be asked
 * before plainFailure, because a lost answer needs uncertainSentence instead of a plain refusal.
 */
#include "app/state/real_trading.h"

#include <algorithm>
#include <cctype>

#include "core/analysis/analysis_report.h"
#include "core/analysis/bet_call.h"
#include "core/networking/http_client.h"
#include "core/trading/buy_ticket.h"
#include "core/trading/eth_encoding.h"
#include "core/trading/polymarket_wallets.h"
#include "core/trading/sell_ticket.h"
#include "core/trading/ticket_rounding.h"
#include "core/trading/trading_error.h"
#include "core/util/text.h"
#include "core/util/wipe.h"

namespace ondrika::RealTrading {

std::string trimBlanks(std::string_view text) { return std::string(Text::trimSpacesAndTabs(text)); }

std::optional<std::string> watchedWallet(std::string_view text) {
    std::string address = trimBlanks(text);
    if (address.size() != 42 || !address.starts_with("0x")) return std::nullopt;
    // The lambda takes unsigned char because std::isxdigit is undefined for a negative char, which
    // a non-ASCII byte in pasted text could give.
    const bool hex = std::all_of(address.begin() + 2, address.end(), [](unsigned char c) { return std::isxdigit(c); });
    if (!hex) return std::nullopt;
    return address;
}

SignatureType accountKind(long long raw) { return signatureType(raw).value_or(SignatureType::polyProxy); }

ConnectPlan planConnect(std::string_view privateKey, SignatureType chosen, std::string_view funder,
                        const Endpoints& endpoints) {
    // The trimmed copy holds the private key, so the guard is set up right after it and wipes it
    // on every way out, including the throws below.
    std::string key = Text::trim(privateKey);
    WipeOnExit wiping(key);
    // Built before the address is looked at, so a bad key is reported ahead of a bad address.
    EthWallet wallet(key);

    std::string address = trimBlanks(funder);
    const std::string site = BuyTicket::website(endpoints);
    if (chosen != SignatureType::eoa && address.empty()) {
        throw TradingError::notConfigured("Enter your Polymarket wallet address (copy it from the profile menu on " +
                                          site + ").");
    }
    // Only eoa gets here without an address; the funder stays empty, meaning the key's own
    // address.
    if (address.empty()) return {wallet, {}, SignatureType::eoa};
    if (!address.starts_with("0x") || address.size() != 42 || !Hex::decode(address)) {
        throw TradingError::notConfigured(
            "That wallet address doesn't look right. It starts with 0x and has 42 characters.");
    }
    std::optional<SignatureType> kind = PolymarketWallets::classify(wallet.address(), address);
    // No match with the key's known wallets is fatal only for a deposit wallet. For the other
    // kinds the user's choice stands.
    if (!kind) {
        if (chosen == SignatureType::depositWallet) {
            throw TradingError::notConfigured(
                "That wallet address doesn't belong to this key. Copy the address from the profile menu on " + site +
                ", and the key from Polymarket's \u201CExport private key\u201D.");
        }
        kind = chosen;
    }
    return {wallet, address, *kind};
}

std::map<std::string, double> priceBook(const std::vector<Market>& markets) {
    std::map<std::string, double> book;
    for (const Market& market : markets) {
        const bool binary = market.isBinary();
        for (std::size_t j = 0; j < market.outcomes.size(); ++j) {
            const Outcome& outcome = market.outcomes[j];
            double price = outcome.price;
            // Selling the second outcome is priced off the first one's ask: with a best ask of
            // 0.62, the second fetches 1 - 0.62 = 0.38. A missing bid or ask leaves the outcome's
            // listed price.
            if (binary && j == 0 && market.bestBid) price = *market.bestBid;
            else if (binary && j == 1 && market.bestAsk) price = 1 - *market.bestAsk;
            const std::string key = outcome.tokenID ? *outcome.tokenID : market.id() + "|" + outcome.name;
            book[key] = price;
        }
    }
    return book;
}

std::optional<double> realHeld(const std::vector<WalletPosition>& positions, std::string_view tokenID) {
    for (const WalletPosition& position : positions) {
        if (position.tokenID == tokenID) return position.size;
    }
    return std::nullopt;
}

std::optional<std::int64_t> pickSide(const AnalysisReport* report) {
    if (!report || !report->pick) return std::nullopt;
    return report->pick->outcomeIndex;
}

std::int64_t buySide(std::optional<std::int64_t> side, const AnalysisReport* report, const Clock& clock) {
    if (side) return *side;
    if (const auto pick = pickSide(report)) return *pick;
    if (report) {
        if (const auto call = BetCall::of(*report, clock)) return call->side;
    }
    return 0;
}

std::vector<double> fairList(const AnalysisReport& report) {
    const std::vector<double>& probabilities = report.fair.probabilities;
    std::vector<double> fair(report.market.outcomes.size(), 0);
    // Bounded by both lists: three outcomes with probabilities 0.6 and 0.3 give 0.6, 0.3, 0, and
    // surplus probabilities are dropped.
    for (std::size_t i = 0; i < fair.size() && i < probabilities.size(); ++i) fair[i] = probabilities[i];
    return fair;
}

std::optional<std::string> overLimit(double total, double maxTrade) {
    if (total > maxTrade + tolerance) return BuyProblem::overLimit(maxTrade).message();
    return std::nullopt;
}

std::optional<std::string> shortOfCash(double total, double cash) {
    if (total <= cash + tolerance) return std::nullopt;
    // A total of 12.341 against 10 in cash is short by 2.341, told as 2.35, so adding the named
    // sum is enough.
    return BuyProblem::insufficient(cash, TicketRounding::ceilTo(total - cash, 100)).message();
}

// Rethrows to learn the error's type, so the pointer must hold an exception; a null one is
// undefined behaviour. Errors not recognised here count as a definite failure.
bool answerLost(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const TransportError& transport) {
        switch (transport.kind) {
        case TransportError::Kind::timedOut:
        case TransportError::Kind::connectionLost:
        case TransportError::Kind::cannotParseResponse:
        case TransportError::Kind::badServerResponse: return true;
        default: return false;
        }
    } catch (const TradingError& trading) {
        return trading.orderMayBePlaced();
    } catch (...) {
        return false;
    }
}

std::string uncertainSentence(const Endpoints& endpoints) {
    return "The connection dropped before Polymarket answered, so the order may or may not have gone through. "
           "Check Portfolio (it's refreshing now) or " +
           BuyTicket::website(endpoints) + " before trying again.";
}

std::string plainFailure(const std::exception_ptr& error, bool sell, bool covers,
                         std::optional<SignatureType> accountType, const Endpoints& endpoints) {
    const auto worded = [&](const std::string& text, bool known) {
        return sell ? SellTicket::plain(text, known, accountType, endpoints).message
                    : BuyTicket::plain(text, known, accountType, endpoints).message;
    };
    try {
        std::rethrow_exception(error);
    } catch (const TradingError& trading) {
        // A blocked error's own text skips the ticket wording. This handler precedes the
        // std::exception one, which would pass covers as false.
        if (trading.kind() == TradingError::Kind::blocked) return trading.what();
        return worded(trading.what(), covers);
    } catch (const std::exception& other) {
        return worded(other.what(), false);
    } catch (...) {
        return worded("Unknown error", false);
    }
}

std::vector<WalletPosition> keptPositions(std::vector<WalletPosition> positions) {
    // Written as a negated comparison so that a NaN size is dropped too; exactly 0.01 goes as
    // well.
    std::erase_if(positions, [](const WalletPosition& position) { return !(position.size > 0.01); });
    return positions;
}

void sortByValue(std::vector<WalletPosition>& positions) {
    std::stable_sort(positions.begin(), positions.end(),
                     [](const WalletPosition& a, const WalletPosition& b) { return a.currentValue > b.currentValue; });
}

}  // namespace ondrika::RealTrading
