#include <gtest/gtest.h>

#include <string>

#include "core/trading/buy_ticket.h"
#include "core/trading/exchange_records.h"
#include "core/trading/sell_ticket.h"
#include "ticket_printers.h"

namespace ondrika {
namespace {

using Outcome = OrderOutcome;

TEST(OrderOutcome, ReadsABuyReplyInSharesAndDollarsAndNeverGuessesAFill) {
    struct Case {
        const char* name;
        const char* status;
        const char* making;  // dollars given
        const char* taking;  // shares received
        Outcome expected;
    };
    const Case cases[] = {
        {"all of it", "matched", "10.4", "20", Outcome::filled(20, 10.4)},
        {"within one percent", "matched", "10", "19.8", Outcome::filled(19.8, 10)},
        {"short of 99 percent", "matched", "9.85", "19.7", Outcome::partial(19.7, 9.85, 20)},
        // A hundredth of a share is a hundredth, not thousands of shares read from millionths.
        {"a tiny partial fill", "matched", "0.01", "0.02", Outcome::partial(0.02, 0.01, 20)},
        {"amounts written with spaces", "matched", " 10 ", "\t20\n", Outcome::filled(20, 10)},
        {"matched without amounts", "MATCHED", "", "", Outcome::unknown()},
        {"matched with zero amounts", "matched", "0", "0", Outcome::unknown()},
        {"matched with shares but no dollars", "matched", "", "20", Outcome::unknown()},
        {"unreadable amounts", "matched", "ten", "twenty", Outcome::unknown()},
        {"unmatched even with amounts", "unmatched", "10", "20", Outcome::notFilled()},
        {"delayed", "delayed", "", "", Outcome::pending()},
        {"live, in any case", "Live", "10", "20", Outcome::pending()},
        {"no status and zero shares", "", "0", "0", Outcome::notFilled()},
        {"no status and no amounts", "", "", "", Outcome::unknown()},
        {"a word this code does not know, with amounts", "settled", "10", "20", Outcome::filled(20, 10)},
        {"a dry run's verdict and amounts", "would fill", "10.4", "20", Outcome::filled(20, 10.4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const OrderResult result{true, "0xabc", c.status, "", c.making, c.taking};
        EXPECT_EQ(BuyTicket::outcome(result, 20), c.expected);
    }
    // Nothing wanted: any shares are all of it.
    EXPECT_EQ(BuyTicket::outcome({true, "x", "matched", "", "1", "2"}, 0), Outcome::filled(2, 1));
}

TEST(OrderOutcome, ReadsASellReplyWithTheAmountsExchanged) {
    // A sell gives shares (making) and receives dollars (taking).
    EXPECT_EQ(SellTicket::outcome({true, "x", "matched", "", "10", "4.5"}, 10), Outcome::filled(10, 4.5));
    EXPECT_EQ(SellTicket::outcome({true, "x", "matched", "", "4", "1.8"}, 10), Outcome::partial(4, 1.8, 10));
    EXPECT_EQ(SellTicket::outcome({true, "x", "matched", "", "", "4.5"}, 10), Outcome::unknown());
    EXPECT_EQ(SellTicket::outcome({true, "x", "live", "", "", ""}, 10), Outcome::pending());
    EXPECT_EQ(SellTicket::outcome({true, "x", "unmatched", "", "10", "4.5"}, 10), Outcome::notFilled());
}

TEST(OrderOutcome, MillionthsReadAsDecimalText) {
    struct Case {
        const char* millionths;
        const char* text;
    };
    const Case cases[] = {
        {"10000000", "10"},     {"19230700", "19.2307"}, {"1", "0.000001"}, {"0", "0"},
        {"500000", "0.5"},      {"000120000", "0.12"},   {"18446744073709551615", "18446744073709.551615"},
        {"", ""},               {"12.5", "12.5"},        {"-5", "-5"},
    };
    for (const Case& c : cases) EXPECT_EQ(decimalFromMillionths(c.millionths), c.text) << c.millionths;
}

}  // namespace
}  // namespace ondrika
