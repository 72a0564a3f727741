// The checks and wording of real-money trading that need no network: connecting, the price book,
// the buy panel's request, the order checks and which failures count as a lost answer.
#include <gtest/gtest.h>

#include <functional>

#include "app/state/real_trading.h"
#include "core/analysis/analysis_report.h"
#include "core/networking/http_client.h"
#include "core/trading/buy_ticket.h"
#include "core/trading/sell_ticket.h"
#include "core/trading/trading_error.h"
#include "support/chain_values.h"
#include "support/fakes.h"

namespace ondrika {
namespace {

// The first account of the common Ethereum development chain: a published key and its address,
// with the proxy wallet the venue's factory gives it (tests/fixtures/polymarket/derived_wallets.json).
const std::string kKey = "0xac0974bec39a17e36ba4a6b4d238ff944bacb478cbed5efcae784d7bf4f2ff80";
// Written in mixed case, and the tests compare it as exact text, so a connected wallet has to
// report its address with this same casing.
const std::string kAddress = "0xf39Fd6e51aad88F6F4ce6aB8827279cffFb92266";
const std::string kProxy = "0x365f0ca36ae1f641e02fe3b7743673da42a13a70";
// Has the shape of an address but is neither the key's own address nor its proxy, so it passes the
// shape checks and reaches the question of whom it belongs to.
const std::string kStranger = "0x1111111111111111111111111111111111111111";

// Turns a refusal into its wording, so a test can compare whole sentences. A call that throws
// nothing yields the fixed text below, which matches no expected sentence and shows up readably in
// the failure. Something thrown that is not a std::exception is not caught here.
std::string thrownText(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "(nothing thrown)";
}

TEST(TradingRules, ConnectRefusesWhatCannotBeAnAccountWithItsSentence) {
    const std::string badKey = "That private key isn't a valid 64-character hex key.";
    // This key has the full 64 characters but ends in a non-hex digit; the next one is hex but too
    // short. Both get the same sentence, so length and digits are each checked.
    EXPECT_EQ(thrownText([] { RealTrading::planConnect("0x" + std::string(63, '1') + "g", SignatureType::eoa, ""); }),
              badKey);
    EXPECT_EQ(thrownText([] { RealTrading::planConnect("0x1234", SignatureType::eoa, ""); }), badKey);
    // Three blanks trim down to nothing, and for a proxy wallet that is a missing address with its
    // own sentence, not a malformed one. A plain key may leave the address empty.
    EXPECT_EQ(thrownText([] { RealTrading::planConnect(kKey, SignatureType::polyProxy, "   "); }),
              "Enter your Polymarket wallet address (copy it from the profile menu on polymarket.com).");
    // A deposit wallet has to match the key. The same unknown address is accepted when a Safe is
    // chosen, as the next test shows.
    EXPECT_EQ(thrownText([] { RealTrading::planConnect(kKey, SignatureType::depositWallet, kStranger); }),
              "That wallet address doesn't belong to this key. Copy the address from the profile menu on "
              "polymarket.com, and the key from Polymarket's \u201CExport private key\u201D.");
    // An address must be "0x" (lower case), 42 characters and hex after its spaces are trimmed.
    for (const std::string& address : {"0X" + kProxy.substr(2), kProxy.substr(0, 41), "0x" + std::string(39, 'a') + "z",
                                       kProxy + "\n"}) {
        // The 41-character address lacks one digit, and the one ending in z has the right length
        // but a wrong digit. The line break is not trimmed from an address, although one pasted
        // after a key is.
        EXPECT_EQ(thrownText([&] { RealTrading::planConnect(kKey, SignatureType::polyProxy, address); }),
                  "That wallet address doesn't look right. It starts with 0x and has 42 characters.")
            << address;
    }
}

// The address outranks the chosen kind: if it is the key's own address or its known proxy, that
// kind is stored whatever was picked. The choice stands when the address is empty or, for a Safe,
// unknown.
TEST(TradingRules, ConnectStoresTheKindTheAddressIsAndTrimsWhatWasPasted) {
    struct Case {
        const char* name;
        std::string key;
        SignatureType chosen;
        std::string funder;
        SignatureType stored;
        std::string storedFunder;
    };
    const Case cases[] = {
        {"a plain key without an address", kKey, SignatureType::eoa, "", SignatureType::eoa, ""},
        {"the key pasted with blanks and a line break", "  " + kKey + "\n", SignatureType::eoa, "",
         SignatureType::eoa, ""},
        {"the key's own address chosen as proxy", kKey, SignatureType::polyProxy, kAddress, SignatureType::eoa,
         kAddress},
        {"its proxy chosen as a Safe", kKey, SignatureType::gnosisSafe, kProxy, SignatureType::polyProxy, kProxy},
        {"an address surrounded by spaces", kKey, SignatureType::polyProxy, "  " + kProxy + "\t",
         SignatureType::polyProxy, kProxy},
        {"an unknown address keeps the chosen Safe", kKey, SignatureType::gnosisSafe, kStranger,
         SignatureType::gnosisSafe, kStranger},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto plan = RealTrading::planConnect(c.key, c.chosen, c.funder);
        // The same address is expected in every row because each key is kKey once its surrounding
        // blanks are gone; the chosen kind and the funder do not change who signs.
        EXPECT_EQ(plan.wallet.address(), kAddress);
        EXPECT_EQ(plan.kind, c.stored);
        EXPECT_EQ(plan.funder, c.storedFunder);
    }
}

// Stored numbers 0 to 3 map one to one. Anything else, above or below, falls back to the proxy
// kind instead of throwing, so an odd stored value still gives a usable account kind.
TEST(TradingRules, AStoredKindOutsideTheFourReadsAsAProxyWallet) {
    const std::pair<long long, SignatureType> cases[] = {
        {0, SignatureType::eoa},       {1, SignatureType::polyProxy},       {2, SignatureType::gnosisSafe},
        {3, SignatureType::depositWallet}, {7, SignatureType::polyProxy}, {-1, SignatureType::polyProxy},
    };
    for (const auto& [raw, kind] : cases) EXPECT_EQ(RealTrading::accountKind(raw), kind) << raw;
}

TEST(TradingRules, TheWatchedWalletIsZeroXAndFortyHexDigitsAfterTrimming) {
    const std::string forty = "0x3a8c2f1e9b7d6a5c4e3f2a1b0c9d8e7f6a5b4c3d";
    struct Case {
        const char* name;
        std::string text;
        std::optional<std::string> wallet;
    };
    // Spaces and tabs around the text are trimmed, a line break is not. After trimming, the length
    // must be exactly 42: one character fewer or more gives no wallet, and nothing is cut or
    // padded to fit.
    const Case cases[] = {
        {"as it is", forty, forty},
        {"spaces around", " " + forty + " ", forty},
        {"a tab", "\t" + forty, forty},
        {"41 characters", forty.substr(0, 41), std::nullopt},
        {"43 characters", forty + "a", std::nullopt},
        {"a line break is not trimmed", forty + "\n", std::nullopt},
        {"not hex, so it cannot reach a query", "0x3a8c2f1e9b7d6a5c4e3f2a1b0c9d8e7f6a5b4&x=1", std::nullopt},
        {"upper-case 0X", "0X" + forty.substr(2), std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RealTrading::watchedWallet(c.text), c.wallet);
    }
}

// Builds a two-sided or many-sided market for the price book. The bid and ask describe the first
// outcome; a second outcome's price has to be worked out from them.
Market market(const std::string& id, std::vector<Outcome> outcomes, std::optional<double> bid,
              std::optional<double> ask) {
    Market m;
    m.venue = Venue::polymarket;
    m.venueID = id;
    m.outcomes = std::move(outcomes);
    m.bestBid = bid;
    m.bestAsk = ask;
    return m;
}

// With two outcomes, the first sells at the best bid, and the second at one less the ask, since
// buying the first is the other side of selling the second. A missing quote falls back to the
// outcome's listed price.
TEST(TradingRules, ThePriceBookGivesWhatASellerGetsNow) {
    const std::vector<Market> markets = {
        market("m1", {{"Yes", 0.43, "t-yes"}, {"No", 0.57, "t-no"}}, 0.41, 0.44),
        market("m2", {{"Yes", 0.30, "u-yes"}, {"No", 0.70, "u-no"}}, 0.29, std::nullopt),
        market("m3", {{"A", 0.2, "v-a"}, {"B", 0.3, "v-b"}, {"C", 0.5, std::nullopt}}, 0.19, 0.22),
    };
    const auto book = RealTrading::priceBook(markets);
    EXPECT_DOUBLE_EQ(book.at("t-yes"), 0.41) << "the best bid";
    // 1 - 0.44 = 0.56, not the listed 0.57: the quote wins over the outcome's own price.
    EXPECT_DOUBLE_EQ(book.at("t-no"), 0.56) << "one less the best ask";
    EXPECT_DOUBLE_EQ(book.at("u-yes"), 0.29);
    EXPECT_DOUBLE_EQ(book.at("u-no"), 0.70) << "no ask: its own price";
    // The 0.19 bid and 0.22 ask are ignored here, because one less the ask says nothing about a
    // single outcome once there are three.
    EXPECT_DOUBLE_EQ(book.at("v-a"), 0.2) << "three outcomes keep their prices";
    EXPECT_DOUBLE_EQ(book.at("v-b"), 0.3);
    EXPECT_DOUBLE_EQ(book.at(markets[2].id() + "|C"), 0.5) << "no token: market id and name";
    // Two, two and three outcomes make seven entries, so the outcome without a token is still
    // listed.
    EXPECT_EQ(book.size(), 7u);

    // A later market with the same token replaces the earlier entry.
    auto twice = markets;
    // This market has no quotes, so its listed 0.9 is what overwrites the 0.41 that came from m1.
    twice.push_back(market("m4", {{"Yes", 0.9, "t-yes"}}, std::nullopt, std::nullopt));
    EXPECT_DOUBLE_EQ(RealTrading::priceBook(twice).at("t-yes"), 0.9);
}

// Positions are matched by token and the first match is returned, so "b" gives 7, neither the
// later 9 nor the sum of 16. No match gives an empty result, which a caller can tell apart from
// holding zero shares.
TEST(TradingRules, HeldSharesComeFromTheFirstPositionOfTheToken) {
    std::vector<WalletPosition> positions(3);
    positions[0].tokenID = "a";
    positions[0].size = 5;
    positions[1].tokenID = "b";
    positions[1].size = 7;
    positions[2].tokenID = "b";
    positions[2].size = 9;
    EXPECT_EQ(RealTrading::realHeld(positions, "b"), 7);
    EXPECT_EQ(RealTrading::realHeld(positions, "B"), std::nullopt) << "exact text";
    EXPECT_EQ(RealTrading::realHeld({}, "a"), std::nullopt);
}

TEST(TradingRules, TheBuyPanelTakesTheSideAskedForThenThePickAndAFairValueForEveryOutcome) {
    testing::FakeClock clock;
    AnalysisReport report;
    report.market = market("m", {{"A", 0.2, "a"}, {"B", 0.3, "b"}, {"C", 0.5, "c"}}, std::nullopt, std::nullopt);
    report.fair.probabilities = {0.25, 0.35};
    // The list is fitted to the market's three outcomes: a missing value is filled with 0 here,
    // and the surplus fourth value is dropped below. An index valid for the outcomes is therefore
    // valid for the list as well.
    EXPECT_EQ(RealTrading::fairList(report), (std::vector<double>{0.25, 0.35, 0}));
    report.fair.probabilities = {0.25, 0.35, 0.3, 0.1};
    EXPECT_EQ(RealTrading::fairList(report), (std::vector<double>{0.25, 0.35, 0.3}));

    EdgeEngine::Pick pick;
    pick.outcomeIndex = 2;
    report.pick = pick;
    // The pick is outcome 2, so getting 1 proves that the side asked for comes first. Without one
    // the pick decides, and without a report buySide settles on 0 while pickSide stays empty.
    EXPECT_EQ(RealTrading::buySide(1, &report, clock), 1);
    EXPECT_EQ(RealTrading::buySide(std::nullopt, &report, clock), 2);
    EXPECT_EQ(RealTrading::pickSide(&report), 2);
    EXPECT_EQ(RealTrading::buySide(std::nullopt, nullptr, clock), 0);
    EXPECT_EQ(RealTrading::pickSide(nullptr), std::nullopt);
}

TEST(TradingRules, TheLimitAndTheCashAllowABillionthAndShowShortfallsInWholeCentsUp) {
    // The excess is half a billionth, within the tolerance, so rounding noise in a computed cost
    // does not block an order of exactly the limit.
    EXPECT_EQ(RealTrading::overLimit(100.0000000005, 100), std::nullopt);
    // Whole-dollar limits are written without cents, others with two decimals, as 25.5 shows
    // below.
    EXPECT_EQ(RealTrading::overLimit(100.01, 100), "That's over your $100 per-trade limit.");
    EXPECT_EQ(RealTrading::overLimit(30, 25.5), "That's over your $25.50 per-trade limit.");

    EXPECT_EQ(RealTrading::shortOfCash(25.40, 25.00), "You have $25.00 on Polymarket. That's $0.40 short.");
    // The balance is cut down to $25.39 and the half-cent gap is rounded up to $0.01. The user is
    // never told of more cash than there is, nor of a shortfall of $0.00.
    EXPECT_EQ(RealTrading::shortOfCash(25.40, 25.395), "You have $25.39 on Polymarket. That's $0.01 short.");
    EXPECT_EQ(RealTrading::shortOfCash(25.0000000005, 25), std::nullopt);
    EXPECT_EQ(RealTrading::shortOfCash(10, 25), std::nullopt);
}

TEST(TradingRules, OnlyATimeOutADropAnUnreadableReplyAndAFailedGatewayCountAsALostAnswer) {
    using Kind = TransportError::Kind;
    // The kinds marked true leave open whether the order was taken. A failed host lookup,
    // connection or secure handshake comes before any order can be sent, so trying again cannot
    // double it.
    const std::pair<Kind, bool> kinds[] = {
        {Kind::timedOut, true},          {Kind::connectionLost, true},
        {Kind::cannotParseResponse, true}, {Kind::badServerResponse, true},
        {Kind::cannotConnectToHost, false}, {Kind::cannotFindHost, false},
        {Kind::secureConnectionFailed, false}, {Kind::notConnectedToInternet, false},
        {Kind::replyTooLarge, false},    {Kind::refusedAddress, false},
        {Kind::other, false},
    };
    for (const auto& [kind, lost] : kinds) {
        EXPECT_EQ(RealTrading::answerLost(std::make_exception_ptr(TransportError(kind, "x"))), lost)
            << static_cast<int>(kind);
    }
    // The type decides, not the text: an exchange error is an answer even if it reads "timed out".
    // A plain 504 does not count either; a gateway failure counts once the order post reports it
    // as orderUnanswered.
    EXPECT_FALSE(RealTrading::answerLost(std::make_exception_ptr(TradingError::exchange("timed out"))));
    EXPECT_FALSE(RealTrading::answerLost(std::make_exception_ptr(HTTPError::badStatus(504, "gateway"))));
    EXPECT_TRUE(RealTrading::answerLost(std::make_exception_ptr(TradingError::orderUnanswered("HTTP 502: upstream"))))
        << "an order post that met a failed gateway";
    EXPECT_EQ(RealTrading::uncertainSentence(),
              "The connection dropped before Polymarket answered, so the order may or may not have gone through. "
              "Check Portfolio (it's refreshing now) or polymarket.com before trying again.");
}

TEST(TradingRules, FailuresAreWordedByTheBuyOrSellMappingAndABlockedOneStaysAsItIs) {
    // A blocked error already carries a sentence meant for the user, so neither the buy nor the
    // sell mapping may reword it.
    const auto blocked = std::make_exception_ptr(TradingError::blocked("Polymarket's minimum here is 5 shares."));
    EXPECT_EQ(RealTrading::plainFailure(blocked, false, true, SignatureType::eoa),
              "Polymarket's minimum here is 5 shares.");
    EXPECT_EQ(RealTrading::plainFailure(blocked, true, true, SignatureType::eoa),
              "Polymarket's minimum here is 5 shares.");

    const std::string raw = "not enough balance / allowance";
    // The exchange's raw text gets the "Polymarket said: " prefix before it is mapped. The second
    // argument chooses the ticket: false for buying, true for selling.
    const auto exchange = std::make_exception_ptr(TradingError::exchange(raw));
    // Both values are run so that the flag is seen to reach the mapping unchanged.
    for (const bool covers : {false, true}) {
        SCOPED_TRACE(covers);
        EXPECT_EQ(RealTrading::plainFailure(exchange, false, covers, SignatureType::polyProxy),
                  BuyTicket::plain("Polymarket said: " + raw, covers, SignatureType::polyProxy).message);
        EXPECT_EQ(RealTrading::plainFailure(exchange, true, covers, SignatureType::polyProxy),
                  SellTicket::plain("Polymarket said: " + raw, covers, SignatureType::polyProxy).message);
    }
    // Errors from outside the trading layer never claim to know the cash.
    const auto refused = std::make_exception_ptr(TransportError(TransportError::Kind::cannotConnectToHost, "refused"));
    // The call passes true for covered cash, yet the expected text is built with false. The text
    // also goes in without the exchange prefix, as the exchange never said it.
    EXPECT_EQ(RealTrading::plainFailure(refused, false, true, std::nullopt),
              BuyTicket::plain("refused", false, std::nullopt).message);
}

TEST(TradingRules, PositionsKeepMoreThanAHundredthOfAShareAndSortByValue) {
    std::vector<WalletPosition> positions(4);
    // The bound is strict: 0.01 is dropped and 0.011 kept. The empty position has the highest
    // value, 100, so a filter looking at value instead of shares would fail here.
    const double sizes[] = {0.01, 0.011, 5, 0};
    const double values[] = {9, 1, 3, 100};
    for (int i = 0; i < 4; ++i) {
        positions[i].tokenID = std::to_string(i);
        positions[i].size = sizes[i];
        positions[i].currentValue = values[i];
    }
    // Filtering keeps the incoming order, "1" before "2". Sorting is a separate step in place and
    // puts the value of 3 ahead of the value of 1.
    auto kept = RealTrading::keptPositions(positions);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].tokenID, "1");
    EXPECT_EQ(kept[1].tokenID, "2");
    RealTrading::sortByValue(kept);
    EXPECT_EQ(kept[0].tokenID, "2");
    EXPECT_EQ(kept[1].tokenID, "1");
}

}  // namespace
}  // namespace ondrika
