// Money amounts read back from documents a person may have edited by hand: an amount outside what
// the program itself would ever store falls back to its default, never to an unlimited amount.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/storage/local_store.h"
#include "core/trading/copy_trader.h"
#include "core/trading/paper_ledger.h"
#include "support/fixtures.h"
#include "support/time_at.h"

namespace ondrika {
namespace {

using testing::at;

TEST(StoredAmounts, CopyLimitsOutsideTheirStepperRangesFallBackToTheirDefaults) {
    struct Case {
        const char* key;
        const char* stored;  // the number as written in the document
        double expected;
        bool corrected;
    };
    const CopyRules defaults;
    const Case cases[] = {
        {"perTradeUSD", "-5", defaults.perTradeUSD, true},
        {"perTradeUSD", "0.5", defaults.perTradeUSD, true},
        {"perTradeUSD", "1e9", defaults.perTradeUSD, true},
        {"perTradeUSD", "1", 1, false},
        {"perTradeUSD", "1000", 1000, false},
        {"perTradeUSD", "250.5", 250.5, false},
        {"dailyCapUSD", "-1", defaults.dailyCapUSD, true},
        {"dailyCapUSD", "0", defaults.dailyCapUSD, true},
        {"dailyCapUSD", "1e12", defaults.dailyCapUSD, true},
        {"dailyCapUSD", "10000", 10000, false},
        {"maxSlippage", "-0.5", defaults.maxSlippage, true},
        {"maxSlippage", "5", defaults.maxSlippage, true},
        {"maxSlippage", "0", 0, false},
        {"maxSlippage", "0.1", 0.1, false},
        {"minWhaleNotional", "-100", defaults.minWhaleNotional, true},
        {"minWhaleNotional", "1e7", defaults.minWhaleNotional, true},
        {"minWhaleNotional", "0", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.stored);
        testing::TempDir folder;
        LocalStore store(folder.path());
        std::string text = R"({"enabled":true,"liveOrders":true,"wallets":["0xabc"],"perTradeUSD":10,)"
                           R"("dailyCapUSD":50,"maxSlippage":0.02,"minPrice":0.05,"maxPrice":0.92,)"
                           R"("minWhaleNotional":500,"maxTradeAgeSeconds":300})";
        const std::string key = std::string("\"") + c.key + "\":";
        const auto start = text.find(key) + key.size();
        text.replace(start, text.find_first_of(",}", start) - start, c.stored);
        testing::writeFile(store.fileFor(CopyRules::storeKey), text);

        const Loaded<CopyRules> loaded = CopyRules::load(store);
        ASSERT_TRUE(loaded.value);
        EXPECT_FALSE(loaded.damaged()) << "the rest of the document stands";
        const CopyRules& rules = *loaded.value;
        const double read = std::string(c.key) == "perTradeUSD"   ? rules.perTradeUSD
                            : std::string(c.key) == "dailyCapUSD" ? rules.dailyCapUSD
                            : std::string(c.key) == "maxSlippage" ? rules.maxSlippage
                                                                  : rules.minWhaleNotional;
        EXPECT_EQ(read, c.expected);
        EXPECT_TRUE(rules.enabled);
        EXPECT_TRUE(rules.liveOrders);
        EXPECT_EQ(rules.wallets, std::set<std::string>{"0xabc"});
        ASSERT_EQ(loaded.corrected.size(), c.corrected ? 1u : 0u);
        if (c.corrected) {
            EXPECT_NE(loaded.corrected.front().find(c.key), std::string::npos) << loaded.corrected.front();
            EXPECT_NE(loaded.corrected.front().find(c.stored[0] == '-' ? c.stored : ""), std::string::npos);
        }
    }
}

TEST(StoredAmounts, ANegativeCopyInTheLogCountsAsNothingRatherThanRaisingTheDaysCap) {
    testing::TempDir folder;
    LocalStore store(folder.path());
    const auto entry = [](const char* usd) {
        return std::string(R"({"id":"8F3C2A9E-1B4D-4E5F-9A6B-7C8D9E0F1A2B","date":"2026-01-15T09:00:00Z",)"
                           R"("walletLabel":"w","market":"Q","outcome":"Yes","whalePrice":0.5,"usd":)") +
               usd + R"(,"maxPrice":0.52,"live":true,"result":"Bought","ok":true})";
    };
    testing::writeFile(store.fileFor(CopyLog::storeKey), "[" + entry("-1000") + "," + entry("25") + "]");

    const Loaded<std::vector<CopyLogEntry>> loaded = CopyLog::load(store);
    ASSERT_TRUE(loaded.value);
    ASSERT_EQ(loaded.value->size(), 2u) << "the entry stays in the log";
    EXPECT_EQ(loaded.value->at(0).usd, 0);
    EXPECT_EQ(loaded.value->at(1).usd, 25);
    EXPECT_EQ(CopyTrader::spentToday(*loaded.value, true, at("2026-01-15T18:00:00Z")), 25);
    ASSERT_EQ(loaded.corrected.size(), 1u);
    EXPECT_NE(loaded.corrected.front().find("-1000"), std::string::npos) << loaded.corrected.front();
}

TEST(StoredAmounts, APracticeBalanceBelowZeroFallsBackToAFreshOne) {
    struct Case {
        const char* name;
        const char* startingBalance;
        const char* cash;
        double expectedStart;
        double expectedCash;
        std::size_t corrected;
    };
    const Case cases[] = {
        {"as stored", "1000", "420.5", 1000, 420.5, 0},
        {"spent to the last billionth", "1000", "-1e-10", 1000, -1e-10, 0},
        {"negative cash", "1000", "-250", 1000, 1000, 1},
        {"negative starting balance", "-5", "420.5", 1000, 420.5, 1},
        {"no starting balance", "0", "420.5", 1000, 420.5, 1},
        {"both", "-5", "-5", 1000, 1000, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir folder;
        LocalStore store(folder.path());
        testing::writeFile(store.fileFor(PaperLedger::storeKey), std::string(R"({"startingBalance":)") +
                                                                     c.startingBalance + R"(,"cash":)" + c.cash +
                                                                     R"(,"positions":[]})");
        const Loaded<PaperLedger> loaded = PaperLedger::load(store);
        ASSERT_TRUE(loaded.value);
        EXPECT_FALSE(loaded.damaged());
        EXPECT_EQ(loaded.value->startingBalance, c.expectedStart);
        EXPECT_EQ(loaded.value->cash, c.expectedCash);
        EXPECT_EQ(loaded.corrected.size(), c.corrected);
    }
}

}  // namespace
}  // namespace ondrika
