#include <gtest/gtest.h>

#include "core/facts/rules_check.h"
#include "core/util/text.h"
#include "support/time_at.h"

namespace ondrika {
namespace {

using testing::at;
using Verdict = RulesCheck::Verdict;

TEST(RulesCheck, BlankRulesAreUnclearWithNothingFound) {
    const std::optional<std::string> texts[] = {std::nullopt, "", " \n \n\t "};
    for (const auto& text : texts) {
        SCOPED_TRACE(text.value_or("(absent)"));
        EXPECT_EQ(RulesCheck::run(text), RulesCheck{});
        EXPECT_EQ(RulesCheck::run(text).verdict, Verdict::unclear);
    }
}

TEST(RulesCheck, Traps) {
    struct Case {
        const char* name;
        std::string rules;
        std::vector<RulesCheck::Note> notes;
    };
    const std::string longSentence = "Regardless of when " + std::string(300 - 20, 'x') + ".";
    // 240 characters but 300 bytes: counted in characters, it stays whole.
    std::string accented = "For any period of time ";
    while (Text::graphemeCount(accented) < 239) accented += "\u00E9";
    accented += ".";
    const Case cases[] = {
        {"whichever comes first", "Resolves Yes if the rate is cut, or when it is officially announced, whichever comes first.",
         {{"Resolves Yes if the rate is cut, or when it is officially announced, whichever comes first.",
           "Whichever of two events comes first settles it."}}},
        {"announcement settles at once",
         "Background. If the company announces a merger, this market will immediately resolve to Yes. More text",
         {{"If the company announces a merger, this market will immediately resolve to Yes.",
           "An announcement settles the market before the change actually happens."}}},
        {"two traps in one sentence give the earlier row's note",
         "The market may resolve regardless of when the change takes effect, for any period of time.",
         {{"The market may resolve regardless of when the change takes effect, for any period of time.",
           "Timing is ignored: the market can settle before the event takes effect."}}},
        {"two traps in two sentences, in table order, across a line feed",
         "For any period of time counts!\nThe venue decides in its discretion?",
         {{"For any period of time counts!", "Even a brief, temporary change counts."},
          {"The venue decides in its discretion?", "The venue can decide the outcome at its discretion."}}},
        {"matching ignores case", "SETTLED AT THEIR SOLE DISCRETION",
         {{"SETTLED AT THEIR SOLE DISCRETION", "The venue can decide the outcome at its discretion."}}},
        {"a full stop inside a number ends a sentence", "Up 3.5 regardless of when it lands",
         {{"5 regardless of when it lands", "Timing is ignored: the market can settle before the event takes effect."}}},
        {"a long sentence is cut to 237 characters and an ellipsis", longSentence,
         {{longSentence.substr(0, 237) + "\u2026",
           "Timing is ignored: the market can settle before the event takes effect."}}},
        {"240 characters of accented text stay whole", accented,
         {{accented, "Even a brief, temporary change counts."}}},
        {"no trap", "Resolves Yes if the rate is cut by the March meeting.", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RulesCheck check = RulesCheck::run(c.rules);
        EXPECT_EQ(check.notes, c.notes);
        EXPECT_EQ(check.verdict, c.notes.empty() ? Verdict::unclear : Verdict::trap);
    }
}

TEST(RulesCheck, OfficialSource) {
    struct Case {
        const char* rules;
        const char* source;  // nullptr: none named
        Verdict verdict;
    };
    const Case cases[] = {
        {"Settles on the Binance BTC/USDT one-minute candle.", "Binance", Verdict::clean},
        {"Settles on the binanceX feed.", nullptr, Verdict::unclear},
        {"Settles on the Coinbase price, then Binance.", "Binance", Verdict::clean},
        {"Settles on the Coinbase price.", "Coinbase", Verdict::clean},
        {"Uses the Chainlink data stream.", "Chainlink", Verdict::clean},
        {"As published on federalreserve.gov.", "the Federal Reserve", Verdict::clean},
        {"As published on federalreserveXgov.", nullptr, Verdict::unclear},
        {"Per the Federal Reserve's official statement.", "the Federal Reserve", Verdict::clean},
        {"The FOMC decides.", "the Federal Reserve", Verdict::clean},
        {"Per the Bureau of Labor Statistics.", "the Bureau of Labor Statistics", Verdict::clean},
        {"Per the BLS release.", "the Bureau of Labor Statistics", Verdict::clean},
        {"Per the AP race call.", "the Associated Press", Verdict::clean},
        {"Per official information from the NBA.", "the league's official results", Verdict::clean},
        {"Per the ATP Tour.", "the tour's official results", Verdict::clean},
        {"Per Polymarket data.", "the venue's own data", Verdict::clean},
        {"Per the official website of the city.", "an official source", Verdict::clean},
        {"Settles on Coinbase, or at its sole discretion.", "Coinbase", Verdict::trap},
        {"Settles however it goes.", nullptr, Verdict::unclear},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rules);
        const RulesCheck check = RulesCheck::run(std::string(c.rules));
        EXPECT_EQ(check.source, c.source ? std::optional<std::string>(c.source) : std::nullopt);
        EXPECT_EQ(check.verdict, c.verdict);
        if (c.source) {
            EXPECT_FALSE(check.reportingBased);
        }
    }
}

TEST(RulesCheck, Reporting) {
    struct Case {
        const char* name;
        const char* rules;
        const char* sentence;  // nullptr: none
    };
    const Case cases[] = {
        {"consensus of reporting, the official pattern held off by its look-ahead",
         "The resolution source for this market will be a consensus of credible reporting.",
         "The resolution source for this market will be a consensus of credible reporting."},
        {"other sources may also be used", "Resolves by a consensus of credible reporting; other sources may also be used.",
         nullptr},
        {"widely reported, quoting only its sentence", "Intro. This is widely reported! Another sentence.",
         "This is widely reported!"},
        {"a definition", "A win is defined as a knockout.", "A win is defined as a knockout."},
        {"an official source named in words", "Resolves on official data. It is widely reported.", nullptr},
        {"a named source wins", "Per Binance, as widely reported.", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RulesCheck check = RulesCheck::run(std::string(c.rules));
        EXPECT_EQ(check.reportingBased, c.sentence ? std::optional<std::string>(c.sentence) : std::nullopt);
        if (!check.source) {
            EXPECT_EQ(check.verdict, Verdict::unclear);
        }
    }
}

TEST(RulesCheck, VerdictWords) {
    EXPECT_STREQ(rawValue(Verdict::trap), "trap");
    EXPECT_EQ(rulesVerdictFromRaw("clean"), Verdict::clean);
    EXPECT_EQ(rulesVerdictFromRaw("Clean"), std::nullopt);
}

struct StartCase {
    const char* name;
    std::optional<std::string> rules;
    std::optional<TimePoint> listed;
    const char* listedText;  // nullptr: no note
};

void checkStarts(const std::vector<StartCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto note = RulesCheck::startConflict(c.rules, c.listed, "Kalshi");
        if (!c.listedText) {
            EXPECT_EQ(note, std::nullopt);
            continue;
        }
        ASSERT_TRUE(note);
        EXPECT_EQ(note->why, std::string("The rules give a different start from the one Kalshi lists (") +
                                 c.listedText + "). Check which time the market goes by before you bet.");
    }
}

TEST(RulesCheckStart, TwoHourRule) {
    const std::string rules = "Intro. The game is scheduled for Saturday, March 8, 2025 at 7:30 PM ET. Later.";
    checkStarts({
        {"exactly two hours later", rules, at("2025-03-09T02:30:00Z"), nullptr},
        {"two and a half hours later", rules, at("2025-03-09T03:00:00Z"), "10:00 pm ET on 8 Mar"},
        {"exactly two hours earlier", rules, at("2025-03-08T22:30:00Z"), nullptr},
        {"a minute more than two hours earlier", rules, at("2025-03-08T22:29:00Z"), "5:29 pm ET on 8 Mar"},
        {"the same time", rules, at("2025-03-09T00:30:00Z"), nullptr},
        {"no listed start", rules, std::nullopt, nullptr},
        // A venue's unset start lands on the clock's first instant, 1677-09-21 00:12:43 UTC, which
        // New York's local mean time (-4:56:02) puts on the evening before.
        {"a venue's unset start, far outside the clock", rules, at("0001-01-01T00:00:00Z"), "7:16 pm ET on 20 Sept"},
        {"no rules", std::nullopt, at("2025-03-09T03:00:00Z"), nullptr},
        {"no stated start", std::string("Starts soon."), at("2025-03-09T03:00:00Z"), nullptr},
        {"hour above 12", std::string("starts at March 8, 2025 13:00 PM ET"), at("2025-03-01T00:00:00Z"), nullptr},
        {"12 PM is noon", std::string("starts at June 1, 2025 12 PM ET"), at("2025-06-01T16:00:00Z"), nullptr},
        {"Sept reads as September", std::string("Tip-off is Sept 3, 2025 at 8 p.m. EDT"),
         at("2025-09-04T00:00:00Z"), nullptr},
        {"Sept against October", std::string("Tip-off is Sept 3, 2025 at 8 p.m. EDT"), at("2025-10-04T00:00:00Z"),
         "8:00 pm ET on 3 Oct"},
    });
    const auto note = RulesCheck::startConflict(rules, at("2025-03-09T03:00:00Z"), "Kalshi");
    ASSERT_TRUE(note);
    EXPECT_EQ(note->quote, "The game is scheduled for Saturday, March 8, 2025 at 7:30 PM ET.");
}

TEST(RulesCheckStart, MidnightComparesNewYorkDays) {
    const std::string midnight = "kick-off at Jan 5, 2026 12:00 AM ET";
    const std::string creation = "Start time is March 8, 2025 7:30 PM ET as of creation.";
    checkStarts({
        {"later on the same New York day", midnight, at("2026-01-05T23:00:00Z"), nullptr},
        {"the next New York day", midnight, at("2026-01-06T15:00:00Z"), "10:00 am ET on 6 Jan"},
        {"the New York evening before, the same UTC day", midnight, at("2026-01-05T02:00:00Z"),
         "9:00 pm ET on 4 Jan"},
        {"as of creation, same New York day though the next UTC day", creation, at("2025-03-09T04:00:00Z"), nullptr},
        {"as of creation, the next New York day", creation, at("2025-03-09T17:00:00Z"), "1:00 pm ET on 9 Mar"},
    });
}

TEST(RulesCheckStart, DaylightSavingDates) {
    checkStarts({
        {"the evening after clocks go forward is EDT", std::string("scheduled for March 9, 2025 at 7:30 PM ET"),
         at("2025-03-09T21:30:00Z"), nullptr},
        {"and two hours and a minute later is a conflict", std::string("scheduled for March 9, 2025 at 7:30 PM ET"),
         at("2025-03-10T01:31:00Z"), "9:31 pm ET on 9 Mar"},
        {"the zone word is ignored: EDT after clocks go back is EST",
         std::string("scheduled for November 2, 2025 at 7:30 PM EDT"), at("2025-11-03T02:30:00Z"), nullptr},
    });
}

}  // namespace
}  // namespace ondrika
