#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

#include "core/models/market.h"
#include "core/trading/buy_ticket.h"
#include "core/trading/exchange_records.h"
#include "core/trading/paper_ledger.h"
#include "support/decode_failure.h"
#include "support/time_at.h"
#include "ticket_printers.h"

namespace ondrika {
namespace {

using testing::errorOf;
using Status = Geoblock::Status;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

BuyQuote expectedQuote(double ask, double limit, double tick, double feeRate, double feePerShare, double shares,
                       double spend, double fee, double total, double minShares, double worstTotal, bool capped) {
    return BuyQuote{ask,   limit, tick,  feeRate,   feePerShare, ask + feePerShare, shares,
                    spend, fee,   total, minShares, worstTotal,  capped};
}

// Prices and money compared to a billionth: the quote's sums carry binary rounding.
void expectNear(const BuyQuote& actual, const BuyQuote& expected) {
    const double actuals[] = {actual.ask,   actual.limit, actual.tick,  actual.feeRate,   actual.feePerShare,
                              actual.costPerShare, actual.shares, actual.spend, actual.fee, actual.total,
                              actual.minShares, actual.worstTotal};
    const double expecteds[] = {expected.ask,   expected.limit, expected.tick,  expected.feeRate,
                                expected.feePerShare, expected.costPerShare, expected.shares, expected.spend,
                                expected.fee, expected.total, expected.minShares, expected.worstTotal};
    const char* names[] = {"ask",   "limit", "tick",  "feeRate",   "feePerShare", "costPerShare",
                           "shares", "spend", "fee", "total", "minShares", "worstTotal"};
    for (int i = 0; i < 12; ++i) EXPECT_NEAR(actuals[i], expecteds[i], 1e-9) << names[i];
    EXPECT_EQ(actual.capped, expected.capped);
}

TEST(BuyTicket, QuotesSpendFeeTotalLimitAndWorstCase) {
    struct Case {
        const char* name;
        double ask, tick, feeRate, amount;
        BuyAmountMode mode;
        double slippage;
        std::optional<double> cap;
        BuyQuote expected;
    };
    const Case cases[] = {
        // 10 / 1.01 = 9.90 spend; 19.8 shares; fee 0.099; 9.90 / 0.52 = 19.03846 guaranteed.
        {"ten dollars at an even ask", 0.5, 0.01, 0.02, 10, BuyAmountMode::dollars, 0.02, std::nullopt,
         expectedQuote(0.5, 0.52, 0.01, 0.02, 0.005, 19.8, 9.90, 0.10, 10.00, 19.0384, 10.00, false)},
        {"a cap lowers the limit", 0.5, 0.01, 0.02, 10, BuyAmountMode::dollars, 0.02, 0.51,
         expectedQuote(0.5, 0.51, 0.01, 0.02, 0.005, 19.8, 9.90, 0.10, 10.00, 19.4117, 10.00, true)},
        // Below the ask the fee at the limit is the larger: 9.90 + 0.02 x 0.45 x 0.55 x 22 = 10.0089.
        {"a cap below the ask", 0.5, 0.01, 0.02, 10, BuyAmountMode::dollars, 0.02, 0.45,
         expectedQuote(0.5, 0.45, 0.01, 0.02, 0.005, 19.8, 9.90, 0.10, 10.00, 22, 10.01, true)},
        // 10.005 shares are 10 shares; 10 x 0.333 = 3.33.
        {"shares mode floors the shares asked", 0.333, 0.01, 0, 10.005, BuyAmountMode::shares, 0, std::nullopt,
         expectedQuote(0.333, 0.33, 0.01, 0, 0, 10, 3.33, 0, 3.33, 10.0909, 3.33, false)},
        // 3 x 0.335 = 1.005, up to 1.01 (never less than the shares cost).
        {"shares mode rounds the spend up", 0.335, 0.001, 0, 3, BuyAmountMode::shares, 0, std::nullopt,
         expectedQuote(0.335, 0.335, 0.001, 0, 0, 3.01, 1.01, 0, 1.01, 3.01492, 1.01, false)},
        // 1.6 / 1.0192 = 1.5699 spend 1.56; fee 0.000768 x 39 = 0.029952.
        {"a small order at a low ask", 0.04, 0.01, 0.02, 1.6, BuyAmountMode::dollars, 0.01, std::nullopt,
         expectedQuote(0.04, 0.05, 0.01, 0.02, 0.000768, 39, 1.56, 0.03, 1.59, 31.2, 1.59, false)},
        {"a negative fee rate counts as none", 0.5, 0, -0.5, 5, BuyAmountMode::dollars, -0.1, std::nullopt,
         expectedQuote(0.5, 0.5, 0.01, 0, 0, 10, 5, 0, 5, 10, 5, false)},
        // 10 / 0.47 = 21.2765...: the ticket shows 21.27 shares, never 21.28.
        {"shares shown are floored to hundredths", 0.47, 0.01, 0, 10, BuyAmountMode::dollars, 0, std::nullopt,
         expectedQuote(0.47, 0.47, 0.01, 0, 0, 21.27, 10, 0, 10, 21.2765, 10, false)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto quote = BuyTicket::quote(c.ask, c.tick, c.feeRate, c.amount, c.mode, c.slippage, c.cap);
        ASSERT_TRUE(quote.has_value());
        expectNear(*quote, c.expected);
    }
    const auto first = BuyTicket::quote(0.5, 0.01, 0.02, 10, BuyAmountMode::dollars, 0.02, std::nullopt);
    EXPECT_NEAR(first->payout(), 19.8, 1e-9);
    EXPECT_NEAR(first->slippage(), 0.02, 1e-9);
}

TEST(BuyTicket, GivesNoQuoteWithoutAnAskInsideTheRangeOrWithoutSpend) {
    struct Case {
        const char* name;
        std::optional<double> ask;
        double amount;
        BuyAmountMode mode;
    };
    const Case cases[] = {
        {"no ask", std::nullopt, 10, BuyAmountMode::dollars},
        {"ask 0", 0, 10, BuyAmountMode::dollars},
        {"ask 1", 1, 10, BuyAmountMode::dollars},
        {"ask NaN", nan, 10, BuyAmountMode::dollars},
        {"amount 0", 0.5, 0, BuyAmountMode::dollars},
        {"amount NaN", 0.5, nan, BuyAmountMode::dollars},
        {"under a cent of spend", 0.5, 0.009, BuyAmountMode::dollars},
        {"under a hundredth of a share", 0.5, 0.004, BuyAmountMode::shares},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BuyTicket::quote(c.ask, 0.01, 0.02, c.amount, c.mode, 0.02, std::nullopt), std::nullopt);
    }
}

TEST(BuyTicket, KeepsPricesOnTheTickGridWithinOneTickAndTheTopStep) {
    struct Align {
        double price, tick, expected;
    };
    const Align aligns[] = {
        {0.559, 0.01, 0.55}, {0.55, 0.01, 0.55}, {0.57, 0.01, 0.57},   {0.1234, 0.001, 0.123},
        {0.127, 0.005, 0.125}, {0.33339, 0.0001, 0.3333}, {0.3324, 0.0025, 0.33}, {0.19, 0.1, 0.1},
        {0.559, 0, 0.55},      {0.559, -1, 0.55},
    };
    for (const Align& a : aligns) {
        SCOPED_TRACE(::testing::Message() << a.price << " on " << a.tick);
        EXPECT_NEAR(BuyTicket::alignDown(a.price, a.tick), a.expected, 1e-12);
    }

    struct Limit {
        const char* name;
        double ask, slippage, tick;
        std::optional<double> cap;
        BuyTicket::LimitPrice expected;
    };
    const Limit limits[] = {
        {"ask plus slippage", 0.5, 0.02, 0.01, std::nullopt, {0.52, false}},
        {"never below one tick", 0.004, 0, 0.01, std::nullopt, {0.01, false}},
        {"never above the top step", 0.995, 0.05, 0.01, std::nullopt, {0.99, false}},
        {"the top step of a fine grid", 0.9995, 0.05, 0.001, std::nullopt, {0.999, false}},
        {"a cap on the grid", 0.5, 0.05, 0.01, 0.537, {0.53, true}},
        {"a limit at the cap is not capped", 0.5, 0.03, 0.01, 0.53, {0.53, false}},
        {"negative slippage counts as none", 0.5, -0.2, 0.01, std::nullopt, {0.5, false}},
    };
    for (const Limit& l : limits) {
        SCOPED_TRACE(l.name);
        const BuyTicket::LimitPrice limit = BuyTicket::limitPrice(l.ask, l.slippage, l.tick, l.cap);
        EXPECT_NEAR(limit.price, l.expected.price, 1e-12);
        EXPECT_EQ(limit.capped, l.expected.capped);
    }

    EXPECT_EQ(BuyTicket::tickDecimals(0.1), 1);
    EXPECT_EQ(BuyTicket::tickDecimals(0.05), 2);
    EXPECT_EQ(BuyTicket::sharePrecision(0.0025), 6);
    EXPECT_NEAR(BuyTicket::allIn(0.5, 0.02), 0.505, 1e-12);
}

TEST(BuyTicket, SuggestsTheHighestGridPriceThatStillCostsLessThanFair) {
    struct Case {
        const char* name;
        double fair, rate, tick;
        std::optional<double> expected;
    };
    const Case cases[] = {
        // 0.60 costs 0.6048 with its fee; 0.59 costs 0.594838.
        {"one step under fair with a fee", 0.60, 0.02, 0.01, 0.59},
        {"strictly less than fair", 0.50, 0, 0.001, 0.499},
        {"a negative rate is kept", 0.50, -0.1, 0.01, 0.50},
        {"at most the top step", 1.5, 0, 0.01, 0.99},
        {"nothing below one tick", 0.005, 0, 0.01, std::nullopt},
        {"nothing when fair is not a number", nan, 0, 0.01, std::nullopt},
        {"a grid finer than its decimals ends", 0.5, 0, 1e-15, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<double> price = BuyTicket::suggestedMaxPrice(c.fair, c.rate, c.tick);
        ASSERT_EQ(price.has_value(), c.expected.has_value());
        if (price) {
            EXPECT_NEAR(*price, *c.expected, 1e-12);
        }
    }
}

TEST(BuyTicket, NamesTheFirstProblemInOrder) {
    const auto quoteFor = [](double amount) {
        return BuyTicket::quote(0.5, 0.01, 0.02, amount, BuyAmountMode::dollars, 0.02, std::nullopt);
    };
    const auto ten = quoteFor(10);   // spend 9.90, total 10.00, 19.0384 shares at worst, 0.505 a share
    const auto small = quoteFor(1);  // spend 0.99
    // Exactly a dollar of spend, without a fee and from 3 shares at 33.3¢ (0.999 up to the cent).
    const auto dollar = BuyTicket::quote(0.5, 0.01, 0, 1, BuyAmountMode::dollars, 0, std::nullopt);
    const auto dollarOfShares = BuyTicket::quote(0.333, 0.001, 0, 3, BuyAmountMode::shares, 0, std::nullopt);
    struct Case {
        const char* name;
        std::optional<BuyQuote> quote;
        std::optional<double> ask, cap;
        double minOrderSize;
        std::optional<double> maxTrade, balance, paperCash;
        std::optional<BuyProblem> expected;
        const char* message;
    };
    const Case cases[] = {
        {"no ask before anything", ten, std::nullopt, 0.45, 50, 1, 0, 0, BuyProblem::noSeller(),
         "No one is selling this side right now."},
        {"above the cap before anything else", ten, 0.5, 0.45, 50, 1, 0, std::nullopt,
         BuyProblem::aboveCap(0.5, 0.45),
         "The price is 50¢, above 45¢, the most this analysis says it's worth. The order wouldn't fill."},
        {"an ask a hair above the cap is at the cap", ten, 0.5 + 1e-10, 0.5, 5, std::nullopt, std::nullopt,
         std::nullopt, std::nullopt, ""},
        {"no quote, no problem", std::nullopt, 0.5, std::nullopt, 5, std::nullopt, 0, std::nullopt, std::nullopt, ""},
        {"under a dollar even in practice", small, 0.5, std::nullopt, 0, std::nullopt, std::nullopt, 1000,
         BuyProblem::underOneDollar(), "Polymarket's smallest order is $1."},
        {"exactly a dollar is the smallest order", dollar, 0.5, std::nullopt, 0, std::nullopt, std::nullopt,
         std::nullopt, std::nullopt, ""},
        {"a dollar worked out from shares", dollarOfShares, 0.333, std::nullopt, 0, std::nullopt, std::nullopt,
         std::nullopt, std::nullopt, ""},
        {"below the minimum", ten, 0.5, std::nullopt, 20, std::nullopt, std::nullopt, std::nullopt,
         BuyProblem::belowMinimum(20, 10.10), "Polymarket's minimum here is 20 shares (about $10.10)."},
        {"a minimum with a fraction", ten, 0.5, std::nullopt, 19.5, std::nullopt, std::nullopt, 1000,
         BuyProblem::belowMinimum(19.5, 9.85), "Polymarket's minimum here is 19.50 shares (about $9.85)."},
        {"practice cash short", ten, 0.5, std::nullopt, 5, 1, 0, 9.99, BuyProblem::paperCash(9.99),
         "You have $9.99 of practice money left."},
        {"practice never looks at the limit or the balance", ten, 0.5, std::nullopt, 5, 1, 0, 10, std::nullopt, ""},
        {"over the per-trade limit", ten, 0.5, std::nullopt, 5, 5, 0, std::nullopt, BuyProblem::overLimit(5),
         "That's over your $5 per-trade limit."},
        {"a limit with cents", ten, 0.5, std::nullopt, 5, 7.5, 100, std::nullopt, BuyProblem::overLimit(7.5),
         "That's over your $7.50 per-trade limit."},
        {"a limit above the spend but under the total with its fee", ten, 0.5, std::nullopt, 5, 9.95, 100,
         std::nullopt, BuyProblem::overLimit(9.95), "That's over your $9.95 per-trade limit."},
        {"a limit equal to the total with its fee", ten, 0.5, std::nullopt, 5, 10, 100, std::nullopt, std::nullopt,
         ""},
        {"the balance short", ten, 0.5, std::nullopt, 5, 100, 7.005, std::nullopt,
         BuyProblem::insufficient(7.005, 3.00), "You have $7.00 on Polymarket. That's $3.00 short."},
        {"a cent short", ten, 0.5, std::nullopt, 5, std::nullopt, 9.99, std::nullopt,
         BuyProblem::insufficient(9.99, 0.01), "You have $9.99 on Polymarket. That's $0.01 short."},
        {"everything covered", ten, 0.5, 0.6, 5, 10, 10, std::nullopt, std::nullopt, ""},
        // Thousands are grouped as on every other figure on screen, never "$1000.00".
        {"a thousand of practice cash short", quoteFor(1500), 0.5, std::nullopt, 5, std::nullopt, std::nullopt,
         1000, BuyProblem::paperCash(1000), "You have $1,000.00 of practice money left."},
        {"a large balance short", quoteFor(20000), 0.5, std::nullopt, 5, std::nullopt, 12345.678, std::nullopt,
         BuyProblem::insufficient(12345.678, 7654.33), "You have $12,345.68 on Polymarket. That's $7,654.33 short."},
        {"a large limit", quoteFor(2000), 0.5, std::nullopt, 5, 1500, 5000, std::nullopt, BuyProblem::overLimit(1500),
         "That's over your $1,500 per-trade limit."},
        {"a large minimum", ten, 0.5, std::nullopt, 2500, std::nullopt, std::nullopt, std::nullopt,
         BuyProblem::belowMinimum(2500, 1262.5), "Polymarket's minimum here is 2,500 shares (about $1,262.50)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<BuyProblem> problem =
            BuyTicket::problem(c.quote, c.ask, c.cap, c.minOrderSize, c.maxTrade, c.balance, c.paperCash);
        ASSERT_EQ(problem.has_value(), c.expected.has_value());
        if (!problem) continue;
        EXPECT_EQ(problem->kind, c.expected->kind);
        EXPECT_NEAR(problem->first, c.expected->first, 1e-9);
        EXPECT_NEAR(problem->second, c.expected->second, 1e-9);
        EXPECT_EQ(problem->message(), c.message);
    }
}

TEST(BuyTicket, WordsCentsAndNumbers) {
    struct Cents {
        double price;
        const char* text;
    };
    const Cents cents[] = {{0.535, "53.5¢"}, {0.5, "50¢"}, {0.0702, "7¢"}, {0.004, "0.4¢"}, {0.999, "99.9¢"},
                           {0.9996, "100¢"}};
    for (const Cents& c : cents) EXPECT_EQ(BuyTicket::cents(c.price), c.text) << c.price;
    struct Number {
        double value;
        const char* text;
    };
    const Number numbers[] = {{5, "5"},         {4.996, "5"},          {4.5, "4.50"},        {0.1, "0.10"},
                              {12.346, "12.35"}, {1000, "1,000"},       {999.999, "1,000"},   {1234.5, "1,234.50"},
                              {1e6, "1,000,000"}};
    for (const Number& n : numbers) EXPECT_EQ(BuyTicket::number(n.value), n.text) << n.value;
}

TEST(BuyTicket, OffersAtMostTheSmallerOfBalanceAndLimit) {
    struct Case {
        std::optional<double> balance, maxTrade;
        double expected;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, 100}, {37.129, std::nullopt, 37.12}, {std::nullopt, 25, 25},
        {37.129, 25, 25},                  {12.34, 50, 12.34},            {-3, 50, 0},
        {0.7 - 0.4, std::nullopt, 0.30},  // a hair under 30 cents
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.balance.value_or(-1) << " / " << c.maxTrade.value_or(-1));
        EXPECT_NEAR(BuyTicket::maxAmount(c.balance, c.maxTrade), c.expected, 1e-12);
    }
}

TEST(BuyTicket, APracticeFillBooksTheAllInPriceAndTotal) {
    Market market;
    market.venueID = "553";
    market.question = "Will the bill pass?";
    market.outcomes = {{"Yes", 0.5, std::string("111")}, {"No", 0.5, std::string("222")}};
    const BuyQuote quote = *BuyTicket::quote(0.5, 0.01, 0.02, 10, BuyAmountMode::dollars, 0.02, std::nullopt);
    const TimePoint when = testing::at("2026-03-02T10:00:00Z");

    PaperLedger ledger;
    const PaperPosition position = BuyTicket::practiceFill(quote, ledger, market, 1, std::string("hunch"), when);
    EXPECT_EQ(position.marketID, "polymarket:553");
    EXPECT_EQ(position.marketTitle, "Will the bill pass?");
    EXPECT_EQ(position.outcomeName, "No");
    EXPECT_EQ(position.tokenID, "222");
    EXPECT_DOUBLE_EQ(position.entryPrice, 0.505);
    EXPECT_DOUBLE_EQ(position.shares, 10.00 / 0.505);
    EXPECT_EQ(position.source, PaperPosition::Source::manual);
    EXPECT_EQ(position.note, "hunch");
    EXPECT_DOUBLE_EQ(ledger.cash, 990);

    // An outcome the market does not list books by its side's name, without a token.
    market.outcomes.clear();
    EXPECT_EQ(BuyTicket::practiceFill(quote, ledger, market, 0, std::nullopt, when).outcomeName, "Yes");
    const PaperPosition other = BuyTicket::practiceFill(quote, ledger, market, 3, std::nullopt, when);
    EXPECT_EQ(other.outcomeName, "No");
    EXPECT_EQ(other.tokenID, std::nullopt);

    // The ledger's checks stand, and leave it as it was.
    PaperLedger poor;
    poor.cash = 9.99;
    EXPECT_EQ(errorOf<PaperError>([&] { BuyTicket::practiceFill(quote, poor, market, 0, std::nullopt, when); })
                  ->kind(),
              PaperError::Kind::insufficientCash);
    EXPECT_EQ(poor, [] {
        PaperLedger expected;
        expected.cash = 9.99;
        return expected;
    }());
}

TEST(BuyTicket, WordsRawErrorsByTheirFragments) {
    const std::string approval = BuyTicket::approvalHelp();
    EXPECT_EQ(approval,
              "Polymarket needs a one-time approval before an account can trade through other apps. Sign in on "
              "polymarket.com and make any small trade there once (it asks you to approve), then try again here.");
    const std::string depositHelp = BuyTicket::depositWalletSignatureHelp();
    EXPECT_NE(depositHelp.find("trade on polymarket.com and tell us"), std::string::npos);
    const std::string funds =
        "Your Polymarket balance doesn't cover this order. Add funds on Polymarket or lower the amount.";
    const std::string signature =
        "Polymarket didn't accept your account's signature. Disconnect and reconnect your account in Settings.";

    struct Case {
        const char* name;
        const char* error;
        bool balanceCovers;
        std::optional<SignatureType> account;
        std::string message;
        bool needsApproval;
    };
    const Case cases[] = {
        {"allowance with the money there", "not enough balance / allowance", true, std::nullopt, approval, true},
        {"balance and allowance, money short", "not enough balance / allowance", false, std::nullopt, funds, false},
        {"allowance alone", "Polymarket said: ALLOWANCE too low", false, std::nullopt, approval, true},
        {"insufficient funds", "insufficient funds for order", false, std::nullopt, funds, false},
        {"allowlist", "address not allowed to trade", false, std::nullopt,
         "Polymarket only takes orders from a plain wallet key once it has approved (allowlisted) that wallet. "
         "Connect the account you sign in to Polymarket with (email or browser wallet) instead.",
         false},
        {"tick size", "invalid tick_size for market", false, std::nullopt,
         "The price isn't on this market's price steps. Reopen the panel to get a fresh price.", false},
        {"minimum size", "Size (2) lower than the minimum: 5", false, std::nullopt,
         "That's below Polymarket's minimum order for this market. Raise the amount.", false},
        {"decimals", "invalid amounts, the market buy orders maker amount supports a max accuracy of 2 decimals",
         false, std::nullopt, "Polymarket wanted fewer decimal places in the amount. Try a round amount.", false},
        {"closed market", "Polymarket said: the market is closed", false, std::nullopt,
         "This market isn't taking orders any more.", false},
        {"no match", "no orders found to match with FAK order. FAK orders are partially filled or killed if no match "
                     "is found.",
         false, std::nullopt,
         "The price moved above your limit before the order arrived, so nothing was bought. Check the new price and "
         "try again.",
         false},
        {"location", "Polymarket said: HTTP 403: Trading restricted in your region", false, std::nullopt,
         "Polymarket doesn't accept orders from your location.", false},
        {"signature", "Polymarket said: HTTP 401: Unauthorized/Invalid api key", false, SignatureType::gnosisSafe,
         signature, false},
        {"signature of a deposit wallet", "invalid signature", false, SignatureType::depositWallet, depositHelp,
         false},
        {"network", "The request timed out.", false, std::nullopt,
         "Couldn't reach Polymarket. Check your connection. Nothing was bought.", false},
        {"anything else", "Polymarket said: Glorp", false, std::nullopt, "Polymarket turned the order down: Glorp",
         false},
        {"every prefix goes", "Polymarket said: Polymarket said: Frob Polymarket said: ", false, std::nullopt,
         "Polymarket turned the order down: Frob ", false},
        {"nothing at all", "", false, std::nullopt, "Polymarket turned the order down: ", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BuyTicket::plain(c.error, c.balanceCovers, c.account),
                  (BuyTicket::PlainError{c.message, c.needsApproval}));
    }

    // The website comes from the endpoints.
    Endpoints endpoints;
    endpoints.polymarketWeb = "http://127.0.0.1:8123/";
    EXPECT_NE(BuyTicket::plain("allowance", true, std::nullopt, endpoints).message.find("Sign in on 127.0.0.1:8123 "),
              std::string::npos);
}

TEST(BuyTicket, GatesRealBuyingOnSettingsAccountAndLocation) {
    struct Case {
        const char* name;
        bool connected, enabled;
        std::optional<Status> geo;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"switched off, even unconnected", false, false, Status::allowed("DE"),
         "Real buying is switched off in Settings. Practice still works."},
        {"not connected", false, true, Status::allowed("DE"),
         "Connect your Polymarket account in Settings to buy with real money. Practice still works."},
        {"no check finished", true, true, std::nullopt, "Checking that Polymarket accepts orders from your location…"},
        {"location unknown", true, true, Status::unknown(),
         "Couldn't confirm with Polymarket that orders are allowed from your location, so real buying is off for "
         "now. Practice still works."},
        {"allowed", true, true, Status::allowed(""), std::nullopt},
        {"close-only place", true, true, Status::blocked("GB"),
         "Polymarket doesn't accept new orders from your location (GB), so real buying is off. You can still sell "
         "what you hold. Practice still works."},
        {"fully blocked place", true, true, Status::blocked("IR"),
         "Polymarket doesn't accept new orders from your location (IR), so real buying is off. Practice still works."},
        {"blocked without a code", true, true, Status::blocked(""),
         "Polymarket doesn't accept new orders from your location, so real buying is off. Practice still works."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BuyTicket::realGate(c.connected, c.enabled, c.geo), c.expected);
    }
}

TEST(BuyTicket, AmountModesReadBackFromTheirWords) {
    for (const BuyAmountMode mode : allBuyAmountModes) EXPECT_EQ(buyAmountMode(rawValue(mode)), mode);
    EXPECT_STREQ(rawValue(BuyAmountMode::dollars), "dollars");
    EXPECT_EQ(buyAmountMode("Dollars"), std::nullopt);
}

}  // namespace
}  // namespace ondrika
