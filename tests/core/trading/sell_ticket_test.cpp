#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/trading/paper_ledger.h"
#include "core/trading/real_money_checklist.h"
#include "core/trading/sell_ticket.h"
#include "support/decode_failure.h"
#include "support/time_at.h"
#include "ticket_printers.h"

namespace ondrika {
namespace {

using testing::errorOf;
using Status = Geoblock::Status;

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

void expectNear(const SellQuote& actual, const SellQuote& expected) {
    const double actuals[] = {actual.bid,   actual.floor, actual.tick,     actual.feeRate,  actual.feePerShare,
                              actual.shares, actual.gross, actual.fee, actual.proceeds, actual.worstProceeds};
    const double expecteds[] = {expected.bid,    expected.floor, expected.tick,     expected.feeRate,
                                expected.feePerShare, expected.shares, expected.gross, expected.fee,
                                expected.proceeds, expected.worstProceeds};
    const char* names[] = {"bid",   "floor", "tick", "feeRate",  "feePerShare",
                           "shares", "gross", "fee", "proceeds", "worstProceeds"};
    for (int i = 0; i < 10; ++i) EXPECT_NEAR(actuals[i], expecteds[i], 1e-9) << names[i];
}

TEST(SellTicket, QuotesGrossFeeProceedsAndWhatTheFloorGuarantees) {
    struct Case {
        const char* name;
        double bid, tick, feeRate, shares, slippage;
        SellQuote expected;
    };
    const Case cases[] = {
        // The exchange guarantees 12.34 x 0.38 = 4.6892, less the fee at the floor (0.0581...).
        {"shares floored, floor two steps down", 0.40, 0.01, 0.02, 12.345, 0.02,
         {0.40, 0.38, 0.01, 0.02, 0.0048, 12.34, 4.94, 0.06, 4.88, 4.63}},
        {"a bid off the grid floors to its own step", 0.335, 0.01, 0, 10, 0,
         {0.335, 0.33, 0.01, 0, 0, 10, 3.35, 0, 3.35, 3.30}},
        // 5.5 x 0.477 = 2.6235, kept to the fine grid's five amount places.
        {"a fine grid", 0.5, 0.001, 0, 5.5, 0.0234, {0.5, 0.477, 0.001, 0, 0, 5.5, 2.75, 0, 2.75, 2.62}},
        {"the floor stops at one tick", 0.02, 0.01, 0.02, 100, 0.05,
         {0.02, 0.01, 0.01, 0.02, 0.000392, 100, 2.00, 0.04, 1.96, 0.98}},
        {"the worst case never goes below 0", 0.5, 0.01, 3, 10, 0, {0.5, 0.5, 0.01, 3, 0.75, 10, 5, 7.5, -2.5, 0}},
        {"no tick and a negative fee rate", 0.5, 0, -1, 10, -0.2, {0.5, 0.5, 0.01, 0, 0, 10, 5, 0, 5, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto quote = SellTicket::quote(c.bid, c.tick, c.feeRate, c.shares, c.slippage);
        ASSERT_TRUE(quote.has_value());
        expectNear(*quote, c.expected);
    }
    const SellQuote first = *SellTicket::quote(0.40, 0.01, 0.02, 12.345, 0.02);
    EXPECT_NEAR(first.netPerShare(), 0.3952, 1e-12);
    EXPECT_NEAR(first.slippage(), 0.02, 1e-12);

    for (const std::optional<double> bid : {std::optional<double>(), std::optional(0.0), std::optional(1.0),
                                            std::optional(notANumber)}) {
        EXPECT_EQ(SellTicket::quote(bid, 0.01, 0, 10, 0), std::nullopt);
    }
    EXPECT_EQ(SellTicket::quote(0.5, 0.01, 0, 0.004, 0), std::nullopt);
    EXPECT_EQ(SellTicket::quote(0.5, 0.01, 0, notANumber, 0), std::nullopt);
    // Shares beyond what an order can carry still quote; nothing is guaranteed then.
    EXPECT_EQ(SellTicket::quote(0.5, 0.01, 0, 1e30, 0)->worstProceeds, 0);
}

TEST(SellTicket, KeepsTheFloorOnTheGridBetweenOneTickAndTheBidsStep) {
    struct Case {
        const char* name;
        double bid, slippage, tick, expected;
    };
    const Case cases[] = {
        {"never above the bid's step", 0.405, 0, 0.01, 0.40},
        {"never below one tick", 0.005, 0, 0.01, 0.01},
        {"slippage beyond the bid", 0.5, 0.9, 0.01, 0.01},
        {"slippage moved up onto the grid", 0.5, 0.015, 0.01, 0.49},
        {"negative slippage counts as none", 0.5, -0.1, 0.01, 0.5},
        {"a tenth grid", 0.55, 0.1, 0.1, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(SellTicket::floorPrice(c.bid, c.slippage, c.tick), c.expected, 1e-12);
    }
    EXPECT_NEAR(SellTicket::alignUp(0.1231, 0.001), 0.124, 1e-12);
    EXPECT_NEAR(SellTicket::alignUp(0.12, 0.01), 0.12, 1e-12);
    EXPECT_NEAR(SellTicket::alignUp(0.3301, 0.0025), 0.3325, 1e-12);

    struct Shares {
        double fraction, held, expected;
    };
    const Shares shares[] = {{0.25, 10.07, 2.51}, {1.5, 3, 3}, {-0.5, 10, 0}, {0.5, -10, 0},
                             {0.29, 100, 29},     {notANumber, 10, 0}, {1, 4.999, 4.99}};
    for (const Shares& s : shares) {
        SCOPED_TRACE(::testing::Message() << s.fraction << " of " << s.held);
        EXPECT_NEAR(SellTicket::shares(s.fraction, s.held), s.expected, 1e-12);
    }
}

TEST(SellTicket, NamesTheFirstProblemInOrder) {
    const auto five = SellTicket::quote(0.5, 0.01, 0, 5, 0);
    const auto dozen = SellTicket::quote(0.5, 0.01, 0, 12.34, 0);
    struct Case {
        const char* name;
        std::optional<SellQuote> quote;
        std::optional<double> bid, held;
        double minOrderSize;
        bool practice;
        std::optional<SellProblem> expected;
        const char* message;
    };
    const Case cases[] = {
        {"nothing held, even without a bid", five, std::nullopt, 0.004, 5, true, SellProblem::nothingHeld(true),
         "You have no practice shares of this. Practice sells come from your practice portfolio."},
        {"nothing held on the venue", five, 0.5, 0, 5, false, SellProblem::nothingHeld(false),
         "Your Polymarket account doesn't hold shares of this."},
        {"no bid", five, std::nullopt, 10, 5, false, SellProblem::noBuyer(), "No one is buying this side right now."},
        {"no quote", std::nullopt, 0.5, 10, 5, false, std::nullopt, ""},
        {"held is floored to hundredths first, and said so", five, 0.5, 4.999, 5, false,
         SellProblem::moreThanHeld(4.99), "You hold 4.99 shares."},
        {"more than a fractional holding", dozen, 0.5, 12.3, 5, true, SellProblem::moreThanHeld(12.3),
         "You hold 12.30 shares."},
        {"below the minimum", dozen, 0.5, 20, 15, false, SellProblem::belowMinimum(15),
         "Polymarket's minimum here is 15 shares."},
        {"a holding of unknown size is not checked", dozen, 0.5, std::nullopt, 5, false, std::nullopt, ""},
        {"exactly the minimum and the holding", five, 0.5, 5, 5, false, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<SellProblem> problem =
            SellTicket::problem(c.quote, c.bid, c.held, c.minOrderSize, c.practice);
        EXPECT_EQ(problem, c.expected);
        if (problem) {
            EXPECT_EQ(problem->message(), c.message);
        }
    }
}

TEST(SellTicket, APracticeSellSellsFromTheLedgerAtTheNetPrice) {
    const TimePoint monday = testing::at("2026-03-02T10:00:00Z");
    PaperLedger ledger;
    ledger.buy("polymarket:1", "Q", "Yes", std::string("tok"), 0.5, 10, PaperPosition::Source::manual, std::nullopt,
               monday);  // 20 shares
    const SellQuote quote = *SellTicket::quote(0.6, 0.01, 0.02, 10, 0);  // proceeds 6 - 0.048 = 5.95
    EXPECT_DOUBLE_EQ(SellTicket::practiceSell(quote, ledger, "tok", monday), 5.95);
    EXPECT_DOUBLE_EQ(ledger.cash, 995.95);
    EXPECT_DOUBLE_EQ(ledger.held("tok"), 10);
    EXPECT_DOUBLE_EQ(ledger.positions.back().exitPrice.value(), 0.595);

    // A net price of 1 is refused and changes nothing; one of 0 is a sale for nothing.
    SellQuote free = quote;
    free.proceeds = free.shares;
    const PaperLedger before = ledger;
    EXPECT_EQ(errorOf<PaperError>([&] { SellTicket::practiceSell(free, ledger, "tok", monday); })->kind(),
              PaperError::Kind::invalidPrice);
    EXPECT_EQ(ledger, before);
    free.proceeds = 0;
    EXPECT_EQ(SellTicket::practiceSell(free, ledger, "tok", monday), 0);
    EXPECT_DOUBLE_EQ(ledger.held("tok"), 0);
    EXPECT_EQ(errorOf<PaperError>([&] { SellTicket::practiceSell(quote, ledger, "tok", monday); })->kind(),
              PaperError::Kind::notFound);
}

TEST(SellTicket, WordsRawErrorsWithItsOwnGroupsBeforeTheBuyMapping) {
    const std::string approval = SellTicket::approvalHelp();
    EXPECT_EQ(approval,
              "Polymarket needs a one-time approval before this account can sell through other apps. Sign in on "
              "polymarket.com and sell any small amount there once (it asks you to approve), then try again here. "
              "Ondrika never makes that approval itself.");
    const std::string gone = "Your account doesn't hold that many shares any more. Refresh your positions and try again.";
    struct Case {
        const char* name;
        const char* error;
        bool holdingCovers;
        std::optional<SignatureType> account;
        std::string message;
        bool needsApproval;
    };
    const Case cases[] = {
        {"funds with the shares there", "not enough balance / allowance", true, std::nullopt, approval, true},
        {"funds without them", "not enough balance / allowance", false, std::nullopt, gone, false},
        {"allowance alone", "the allowance is too low", false, std::nullopt, approval, true},
        {"the sell minimum, not the buy one", "Polymarket said: SIZE_TOO_SMALL", false, std::nullopt,
         "That's below Polymarket's minimum order for this market. Sell more shares, or sell on polymarket.com.", false},
        {"nothing to match", "order couldn't be fully filled. FOK orders are fully filled or killed.", false,
         std::nullopt,
         "The price dropped below your floor before the order arrived, so nothing was sold. Check the new price and "
         "try again.",
         false},
        {"network", "Could not connect to the server.", false, std::nullopt,
         "Couldn't reach Polymarket. Check your connection. Nothing was sold.", false},
        {"a closed market falls through to the buy mapping", "Polymarket said: market not found", false, std::nullopt,
         "This market isn't taking orders any more.", false},
        {"location", "HTTP 403", false, std::nullopt, "Polymarket doesn't accept orders from your location.", false},
        {"a deposit wallet's signature", "Unauthorized", false, SignatureType::depositWallet,
         BuyTicket::depositWalletSignatureHelp(), false},
        {"anything else", "Polymarket said: Blorb", true, std::nullopt, "Polymarket turned the order down: Blorb",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SellTicket::plain(c.error, c.holdingCovers, c.account),
                  (BuyTicket::PlainError{c.message, c.needsApproval}));
    }
}

TEST(SellTicket, GatesRealSellingButLetsCloseOnlyPlacesSell) {
    struct Case {
        const char* name;
        bool connected, enabled;
        std::optional<Status> geo;
        std::optional<std::string> gate, note;
    };
    const Case cases[] = {
        {"switched off", true, false, Status::allowed("DE"),
         "Real orders are switched off in Settings. Practice still works.", std::nullopt},
        {"not connected", false, true, Status::allowed("DE"),
         "Connect your Polymarket account in Settings to sell with real money. Practice still works.", std::nullopt},
        {"no check finished", true, true, std::nullopt, "Checking that Polymarket accepts orders from your location…",
         std::nullopt},
        {"location unknown", true, true, Status::unknown(),
         "Couldn't confirm with Polymarket that orders are allowed from your location, so real selling is off for "
         "now. Practice still works.",
         std::nullopt},
        {"allowed", true, true, Status::allowed("DE"), std::nullopt, std::nullopt},
        {"close-only place", true, true, Status::blocked("GB"), std::nullopt,
         "Polymarket only lets your location (GB) close positions: you can sell what you hold, but not buy."},
        {"close-only region", true, true, Status::blocked("CA-ON"), std::nullopt,
         "Polymarket only lets your location (CA-ON) close positions: you can sell what you hold, but not buy."},
        {"fully blocked", true, true, Status::blocked("IR"),
         "Polymarket doesn't accept any orders from your location (IR), not even sells, so real selling is off. "
         "Practice still works.",
         std::nullopt},
        {"any part of Ukraine", true, true, Status::blocked("UA-30"),
         "Polymarket doesn't accept any orders from your location (UA-30), not even sells, so real selling is off. "
         "Practice still works.",
         std::nullopt},
        {"blocked without a code", true, true, Status::blocked(""),
         "Polymarket doesn't accept any orders from your location, not even sells, so real selling is off. Practice "
         "still works.",
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SellTicket::realGate(c.connected, c.enabled, c.geo), c.gate);
        EXPECT_EQ(SellTicket::closeOnlyNote(c.geo), c.note);
    }
}

TEST(RealMoneyChecklist, NamesTheWebsiteAndTheSupportAddress) {
    Endpoints endpoints;
    endpoints.polymarketWeb = "https://web.example";
    const std::vector<std::string> steps = RealMoneyChecklist::steps(endpoints);
    ASSERT_EQ(steps.size(), 7u);
    EXPECT_EQ(steps[1], "Check your balance: it should say Connected with the same cash web.example shows.");
    EXPECT_TRUE(steps[6].ends_with("collect the winnings with Redeem in Portfolio or on web.example."));
    EXPECT_TRUE(RealMoneyChecklist::ifSomethingFails("help@example.org")
                    .starts_with("If a step fails, email help@example.org with the step number,"));
}

}  // namespace
}  // namespace ondrika
