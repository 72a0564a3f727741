/*
 * Checks how a followed wallet's trade becomes a decision to copy or skip, how a day's spending is
 * totalled from the log of copies, and how the rules and that log are stored and read back. The
 * log ties these together: added entries feed the day's total, and the total decides how much of
 * the daily cap is left for the next copy. Because a day here is a local day, the tests that total
 * a day's spending pin a time zone and use fixed instants instead of the machine's clock.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "core/models/trades.h"
#include "core/storage/local_store.h"
#include "core/trading/copy_trader.h"
#include "core/util/encoding.h"
#include "support/decode_failure.h"
#include "support/fakes.h"
#include "support/fixtures.h"
#include "support/locale_pin.h"
#include "support/time_at.h"
#include "ticket_printers.h"

namespace ondrika {
namespace {

using namespace std::chrono_literals;
using testing::at;

// Written in lower case on purpose: one case below passes the same address in upper-case hex and
// still expects a copy.
const std::string whale = "0x56687bf447db6ffa42ffe2204a05edaa20f55839";

// Sets only the switch and the wallet, so the other limits stay at their defaults: $10 a trade,
// $50 a day, 0.02 slippage, prices 0.05 to 0.92, at least $500 and at most 300 seconds old. The
// amounts expected below rest on these, so changing a default moves them.
CopyRules enabledRules() {
    CopyRules rules;
    rules.enabled = true;
    rules.wallets = {whale};
    return rules;
}

// Size is in shares, not dollars: 1000 shares at 0.40 make a $400 trade, under the $500 minimum,
// while 1250 make exactly $500.
PublicTrade trade(double size, double price, TimePoint when, TradeSide side = TradeSide::buy,
                  std::string wallet = whale) {
    PublicTrade trade;
    trade.wallet = std::move(wallet);
    trade.side = side;
    trade.tokenID = "123";
    trade.outcome = "Yes";
    trade.marketTitle = "Will it rain?";
    trade.size = size;
    trade.price = price;
    trade.timestamp = when;
    return trade;
}

TEST(CopyTrader, DecidesEachTradeByTheFirstRuleItBreaks) {
    const TimePoint now = at("2026-01-15T12:00:00Z");
    const TimePoint fresh = now - 10s;
    // At 0.98 a trade would fall outside the default range and be skipped, so the ceiling has to
    // be raised before the 99 cent stop on the limit can be reached.
    CopyRules wide = enabledRules();
    wide.maxPrice = 0.99;
    struct Case {
        const char* name;
        PublicTrade trade;
        CopyRules rules;
        double spentToday;
        CopyDecision expected;
    };
    // The limit is the trade's price plus 0.02 slippage: 0.5 gives 0.52, and 0.33333 gives
    // 0.35333, kept as 0.3533. The price range applies to the trade and not to the limit, so 0.92
    // may still go out at 0.94. The amount is the smaller of $10 and what is left of $50: 45.50
    // spent leaves 4.50, 49 leaves exactly 1 and is placed, 49.10 leaves 0.90 and is skipped. The
    // default rules have no wallets either, yet the reason expected is that copying is off, so
    // that check comes first.
    const Case cases[] = {
        {"the defaults copy nothing", trade(5000, 0.5, fresh), CopyRules(), 0,
         CopyDecision::skip("Copy trading is off")},
        {"a wallet not on the list", trade(5000, 0.5, fresh, TradeSide::buy, "0x1111111111111111111111111111111111111111"),
         enabledRules(), 0, CopyDecision::skip("Not a copied wallet")},
        {"a followed wallet in mixed case", trade(5000, 0.5, fresh, TradeSide::buy,
                                                  "0x56687BF447DB6FFA42FFE2204A05EDAA20F55839"),
         enabledRules(), 0, CopyDecision::place(10, 0.52)},
        {"a sell", trade(5000, 0.5, fresh, TradeSide::sell), enabledRules(), 0,
         CopyDecision::skip("Sells aren't copied")},
        {"400 dollars", trade(1000, 0.40, fresh), enabledRules(), 0, CopyDecision::skip("Trade under $500")},
        {"exactly 500 dollars", trade(1250, 0.40, fresh), enabledRules(), 0, CopyDecision::place(10, 0.42)},
        {"exactly 300 seconds old", trade(5000, 0.5, now - 300s), enabledRules(), 0, CopyDecision::place(10, 0.52)},
        {"301 seconds old", trade(5000, 0.5, now - 301s), enabledRules(), 0,
         CopyDecision::skip("Trade too old to chase")},
        {"the lowest price", trade(20000, 0.05, fresh), enabledRules(), 0, CopyDecision::place(10, 0.07)},
        {"the highest price", trade(5000, 0.92, fresh), enabledRules(), 0, CopyDecision::place(10, 0.94)},
        {"above the range", trade(5000, 0.93, fresh), enabledRules(), 0,
         CopyDecision::skip("Price 93¢ outside your 5–92¢ range")},
        {"below the range", trade(50000, 0.04, fresh), enabledRules(), 0,
         CopyDecision::skip("Price 4¢ outside your 5–92¢ range")},
        {"what is left of the day", trade(5000, 0.5, fresh), enabledRules(), 45.50, CopyDecision::place(4.50, 0.52)},
        {"left over in binary", trade(5000, 0.5, fresh), enabledRules(), 45.10, CopyDecision::place(4.90, 0.52)},
        {"exactly a dollar left", trade(5000, 0.5, fresh), enabledRules(), 49, CopyDecision::place(1, 0.52)},
        {"under a dollar left", trade(5000, 0.5, fresh), enabledRules(), 49.10,
         CopyDecision::skip("Daily limit reached")},
        {"over the cap already", trade(5000, 0.5, fresh), enabledRules(), 80, CopyDecision::skip("Daily limit reached")},
        {"the limit stops at 99 cents", trade(5000, 0.98, fresh), wide, 0, CopyDecision::place(10, 0.99)},
        {"the limit keeps four decimals", trade(5000, 0.33333, fresh), enabledRules(), 0,
         CopyDecision::place(10, 0.3533)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CopyDecision decision = CopyTrader::decide(c.trade, c.rules, c.spentToday, now);
        EXPECT_EQ(decision.kind, c.expected.kind);
        EXPECT_EQ(decision.reason, c.expected.reason);
        // In binary, 50 - 45.10 comes out a hair under 4.90. The tolerance forgives that hair but
        // not a lost cent, so cutting the remainder down to 4.89 would fail here.
        EXPECT_NEAR(decision.usd, c.expected.usd, 1e-12);
        EXPECT_NEAR(decision.maxPrice, c.expected.maxPrice, 1e-12);
    }
}

// In New York, 2026-01-15 begins at 05:00 UTC: these entries fall on two local days but one UTC day.
class CopyDayTest : public ::testing::Test {
protected:
    testing::PinnedLocale zone{"en_US", "America/New_York"};
    // New York is five hours behind UTC in January, so this is 23:59:30 on the 14th there, and the
    // next instant is one minute later on the 15th.
    const TimePoint beforeMidnight = at("2026-01-15T04:59:30Z");
    const TimePoint afterMidnight = at("2026-01-15T05:00:30Z");
    // Newest first. The last three values of an entry are whether it was a real order, its result
    // text and whether it went through. By local day, the first three entries belong to the 15th,
    // the next two to the 14th and the last to the 13th.
    const std::vector<CopyLogEntry> log = {
        CopyLogEntry::make(at("2026-01-15T05:03:00Z"), "whale", "Q", "Yes", 0.5, 30, 0.52, false, "Failed", false),
        CopyLogEntry::make(at("2026-01-15T05:02:00Z"), "whale", "Q", "Yes", 0.5, 20, 0.52, true, "Filled", true),
        CopyLogEntry::make(at("2026-01-15T05:01:00Z"), "whale", "Q", "Yes", 0.5, 10, 0.52, false, "Bought", true),
        CopyLogEntry::make(at("2026-01-15T04:59:00Z"), "whale", "Q", "Yes", 0.5, 45.5, 0.52, false, "Bought", true),
        CopyLogEntry::make(at("2026-01-14T06:00:00Z"), "whale", "Q", "Yes", 0.5, 7, 0.52, false, "Bought", true),
        CopyLogEntry::make(at("2026-01-13T12:00:00Z"), "whale", "Q", "Yes", 0.5, 9, 0.52, false, "Bought", true),
    };
};

TEST_F(CopyDayTest, SpentTodayCountsTheLocalDayPerKindAndOnlyCopiesThatWentThrough) {
    struct Case {
        const char* name;
        TimePoint now;
        bool live;
        double expected;
    };
    // The $30 copy failed, so it appears in no total. After midnight practice counts only 10; a
    // UTC day would also take in the 45.5 from 04:59 and give 55.5.
    const Case cases[] = {
        {"practice just before midnight", beforeMidnight, false, 45.5 + 7},
        {"real just before midnight", beforeMidnight, true, 0},
        {"practice just after midnight", afterMidnight, false, 10},
        {"real just after midnight", afterMidnight, true, 20},
        {"a day with nothing", at("2026-01-20T12:00:00Z"), false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(CopyTrader::spentToday(log, c.live, c.now), c.expected);
    }
    EXPECT_EQ(CopyTrader::spentToday({}, false, afterMidnight), 0);
}

TEST_F(CopyDayTest, AnAmountThatIsNoSpendNeverLowersTheDaysTotal) {
    std::vector<CopyLogEntry> edited = log;
    // Real, marked as gone through and on the same local day, so only its sign can keep it out.
    // Summed as it stands, it would turn 20 into -20 and leave more room under the cap.
    edited.push_back(
        CopyLogEntry::make(at("2026-01-15T05:04:00Z"), "whale", "Q", "Yes", 0.5, -40, 0.52, true, "Filled", true));
    EXPECT_DOUBLE_EQ(CopyTrader::spentToday(edited, true, afterMidnight), 20) << "a negative amount is refused";
}

// Seven $7 copies went through this morning, then 520 buys each gave a copy that was not sent.
TEST(CopyLog, TrimmingTheLogNeverForgetsWhatTodaySpent) {
    testing::PinnedLocale zone{"en_US", "UTC"};
    const TimePoint morning = at("2026-12-15T08:00:00Z");
    std::vector<CopyLogEntry> log;
    // Yesterday's copy also went through but has no claim on today's total, so unlike the seven
    // below it may be trimmed.
    CopyLog::add(log, CopyLogEntry::make(morning - 24h, "whale", "Q", "Yes", 0.5, 7, 0.52, true, "matched", true));
    for (int i = 0; i < 7; ++i) {
        CopyLog::add(log, CopyLogEntry::make(morning + std::chrono::minutes(i), "whale", "Q", "Yes", 0.5, 7, 0.52,
                                             true, "matched", true));
    }
    for (int i = 0; i < 520; ++i) {
        CopyLog::add(log, CopyLogEntry::make(morning + 1h + std::chrono::seconds(i), "whale", "Q", "Yes", 0.5, 7, 0.52,
                                             true, "not sent \u00b7 Too small to copy once the fee is counted",
                                             false));
    }
    // Seven times $7. The newest 500 entries are all unsent copies, so a plain cut at 500 would
    // drop the seven and bring this to 0.
    EXPECT_DOUBLE_EQ(CopyTrader::spentToday(log, true, morning + 2h), 49);
    EXPECT_EQ(log.size(), 507u) << "500 entries and the seven copies of today";
    EXPECT_EQ(log.front().date, morning + 1h + std::chrono::seconds(519)) << "newest first";
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const CopyLogEntry& e) { return !e.ok; }), 500);
}

TEST_F(CopyDayTest, TheDailyCapStartsAfreshAtLocalMidnight) {
    testing::FakeClock clock(beforeMidnight);
    CopyRules rules = enabledRules();
    // This form of decide works out the day's total from the log and the clock. Practice copies on
    // the 14th come to 52.5, over the cap of 50; a minute later only 10 is spent and the full $10
    // fits.
    EXPECT_EQ(CopyTrader::decide(trade(5000, 0.5, clock.now() - 10s), rules, log, clock),
              CopyDecision::skip("Daily limit reached"));

    clock.set(afterMidnight);
    EXPECT_EQ(CopyTrader::decide(trade(5000, 0.5, clock.now() - 10s), rules, log, clock),
              CopyDecision::place(10, 0.52));
    // Real copies count against their own cap: 20 spent of 25 leaves 5.
    rules.liveOrders = true;
    rules.dailyCapUSD = 25;
    EXPECT_EQ(CopyTrader::decide(trade(5000, 0.5, clock.now() - 10s), rules, log, clock),
              CopyDecision::place(5, 0.52));
}

TEST(CopyRules, RoundTripAndRequireEveryKey) {
    CopyRules rules = enabledRules();
    rules.wallets.insert("0x0000000000000000000000000000000000000001");
    rules.liveOrders = true;
    rules.perTradeUSD = 12.5;
    const Json json = toJson(rules);
    EXPECT_EQ(copyRulesFromJson(JsonDocument(json)), rules);
    // The address inserted second is expected first: the array follows the order of the addresses,
    // not of insertion.
    EXPECT_EQ(json["wallets"], (Json{"0x0000000000000000000000000000000000000001", whale}));
    // Pins the default values as well as the key names, so changing either shows up here.
    EXPECT_EQ(toJson(CopyRules()),
              json::parse(R"({"enabled":false,"liveOrders":false,"wallets":[],"perTradeUSD":10,"dailyCapUSD":50,
                              "maxSlippage":0.02,"minPrice":0.05,"maxPrice":0.92,"minWhaleNotional":500,
                              "maxTradeAgeSeconds":300})").root().toJson());
    // Walks the keys actually written, so a newly written field is tested without editing this
    // loop. Each round removes one key from a fresh copy, and the failure must name that key.
    for (const auto& [key, value] : json.items()) {
        SCOPED_TRACE(key);
        Json missing = json;
        missing.erase(key);
        const auto failure = testing::decodeFailure([&] { copyRulesFromJson(JsonDocument(missing)); });
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->path(), key);
    }
    Json badWallet = json;
    badWallet["wallets"] = Json{whale, 7};
    EXPECT_EQ(testing::decodeFailure([&] { copyRulesFromJson(JsonDocument(badWallet)); })->path(), "wallets[1]");

    const CopyLogEntry entry =
        CopyLogEntry::make(at("2026-01-15T05:01:00Z"), "Big fish", "Will it rain?", "No", 0.31, 9.5, 0.33, true,
                           "Filled 30.64 shares for $9.50", true);
    EXPECT_TRUE(isUUID(entry.id));
    EXPECT_EQ(copyLogEntryFromJson(JsonDocument(toJson(entry))), entry);
    const Json entryJson = toJson(entry);
    EXPECT_EQ(entryJson["date"], "2026-01-15T05:01:00Z");
    // An entry that is answered and holds nothing leaves out unanswered and holdUntil. Were they
    // written, the loop below would demand them too, and older logs lack them.
    EXPECT_EQ(entryJson.size(), 11u);
    for (const auto& [key, value] : entryJson.items()) {
        SCOPED_TRACE(key);
        Json missing = entryJson;
        missing.erase(key);
        EXPECT_EQ(testing::decodeFailure([&] { copyLogEntryFromJson(JsonDocument(missing)); })->path(), key);
    }
}

TEST(CopyRules, LoadFromTheStoreFallingBackToDefaultsAndAnEmptyLog) {
    // Declared before the store so that it is destroyed after it.
    testing::TempDir folder;
    LocalStore store(folder.path());
    EXPECT_EQ(CopyRules::load(store).value, CopyRules());
    EXPECT_EQ(CopyRules::load(store).state, DocumentState::absent);
    EXPECT_EQ(CopyLog::load(store).value, std::vector<CopyLogEntry>());

    const CopyRules rules = enabledRules();
    rules.save(store);
    EXPECT_EQ(CopyRules::load(store).value, rules);

    // A document missing a key is unreadable: the defaults, and the damaged flag.
    testing::writeFile(store.fileFor(CopyRules::storeKey), R"({"enabled":true,"liveOrders":true})");
    const Loaded<CopyRules> damaged = CopyRules::load(store);
    EXPECT_TRUE(damaged.damaged());
    // The file says enabled and liveOrders are true, but neither is carried over: the defaults
    // replace the document as a whole, which leaves copying off.
    EXPECT_EQ(damaged.value, CopyRules());

    // The log keeps the newest first and at most 500 entries (an hour apart, so that none of the
    // two oldest counts against the newest's day).
    std::vector<CopyLogEntry> log;
    for (int i = 0; i < 502; ++i) {
        CopyLog::add(log, CopyLogEntry::make(at("2026-01-15T05:00:00Z") + std::chrono::hours(i), "w", "Q", "Yes",
                                             0.5, 1, 0.52, false, "Bought", true));
    }
    ASSERT_EQ(log.size(), 500u);
    EXPECT_EQ(log.front().date, at("2026-01-15T05:00:00Z") + 501h);
    // Hours 0 and 1 were dropped, leaving 2 to 501, which is 500 entries.
    EXPECT_EQ(log.back().date, at("2026-01-15T05:00:00Z") + 2h);
    // Real orders without a known answer keep that, and their hold, through a save.
    log[0].unanswered = CopyLogEntry::Unanswered::sending;
    log[0].holdUntil = at("2026-02-05T15:01:30Z");
    log[1].unanswered = CopyLogEntry::Unanswered::lost;
    CopyLog::save(store, log);
    // Compares whole entries, so ids and order must survive as well as the two fields set above.
    EXPECT_EQ(CopyLog::load(store).value, log);

    // A log written before those were kept reads as answered and holding nothing; a word it does
    // not know reads as lost, so that the copy still counts.
    const std::string entry =
        R"({"id":"2F1A3C4D-5E6F-4A7B-8C9D-0E1F2A3B4C5D","date":"2026-01-15T05:00:00Z","walletLabel":"w","market":"Q",)"
        R"("outcome":"Yes","whalePrice":0.5,"usd":1,"maxPrice":0.52,"live":true,"result":"matched","ok":true)";
    // The shared text has no closing brace, so that the first entry can end there and the second
    // can take one more field.
    testing::writeFile(store.fileFor(CopyLog::storeKey), "[" + entry + "}," + entry + R"(,"unanswered":"gone"}])");
    const std::vector<CopyLogEntry> older = *CopyLog::load(store).value;
    ASSERT_EQ(older.size(), 2u);
    EXPECT_EQ(older[0].unanswered, CopyLogEntry::Unanswered::no);
    EXPECT_EQ(older[0].holdUntil, std::nullopt);
    EXPECT_EQ(older[1].unanswered, CopyLogEntry::Unanswered::lost);
    testing::writeFile(store.fileFor(CopyLog::storeKey), R"([{"id":"not a uuid"}])");
    // One unreadable entry marks the whole log as damaged, unlike the unknown word above, which is
    // tolerated.
    EXPECT_TRUE(CopyLog::load(store).damaged());
}

}  // namespace
}  // namespace ondrika
