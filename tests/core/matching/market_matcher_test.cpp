/*
 * Checks the market matcher in two layers: the helpers that read words, numbers, months, days,
 * levels and date stems out of a question, and the ranking of markets against a query. Helpers are
 * pinned by tables of text and expected answer. Ranking is pinned first one adjustment at a time
 * through `scoreOf`, then by comparing the index with `BruteForceRanker` over questions from
 * `QuestionMaker`, and last against worked examples in a fixture. The reference ranker calls the
 * same public helpers, so a wrong helper can go unseen in that comparison; the tables are what
 * catch it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

#include "core/matching/market_matcher.h"
#include "core/util/regex.h"
#include "support/fixtures.h"

namespace ondrika {
namespace {

namespace MM = MarketMatcher;

// Without an id the question doubles as the venue id, which is enough where a test never tells
// markets apart. Tests that check order need distinct ids, since two equal questions would
// otherwise share one.
Market marketAsking(const std::string& question, const std::string& id = "") {
    Market market;
    market.venueID = id.empty() ? question : id;
    market.question = question;
    return market;
}

// Each id is the market's position in the list, so an expected order can be written as positions
// and twins such as the two "Bitcoin moon" entries stay distinguishable.
std::vector<Market> marketsAsking(const std::vector<std::string>& questions) {
    std::vector<Market> markets;
    for (std::size_t i = 0; i < questions.size(); ++i) markets.push_back(marketAsking(questions[i], std::to_string(i)));
    return markets;
}

TEST(MarketMatcherText, Tokens) {
    struct Case {
        const char* text;
        std::set<std::string> tokens;
    };
    // Bare numbers and single characters are dropped while mixed ones stay: "GPT-5 o3" gives "gpt"
    // and "o3", and "31" vanishes but "100k" is kept. Synonyms fold to one word (BTC to bitcoin,
    // hikes to increase), so a query and a market can meet on either spelling. A text of stop
    // words alone gives an empty set.
    const Case cases[] = {
        {"Will BTC hit $100k by March 31?", {"bitcoin", "hit", "100k", "march"}},
        {"3:00 PM ET", {"3pm", "et"}},
        {"3 pm or 11am", {"3pm", "11am"}},
        {"Café Müller wins", {"cafe", "muller", "win"}},
        {"ＢＴＣ ｔｏ ＭＯＯＮ", {"bitcoin", "moon"}},
        {"Fed hikes; GOP & Dems react", {"fed", "increase", "republican", "democrat", "react"}},
        {"the a an will be by of on in to for and or is yes no buy sell vol volume", {}},
        {"2026 31 7", {}},
        {"x y z 9", {}},
        {"GPT-5 o3 vs Claude", {"gpt", "o3", "vs", "claude"}},
        {"Straße", {"strasse"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(MM::tokens(c.text), c.tokens);
    }
}

TEST(MarketMatcherText, Numbers) {
    struct Case {
        const char* text;
        std::set<double> numbers;
    };
    // Percentages, cents and clock times are no numbers at all, with or without a space before the
    // unit. Scale words are case sensitive: "2 billion" is 2000000000 but "2 Billion" is just 2.
    // Commas are dropped however they group, so "1,00,000" is 100000, and ".5" without a leading
    // digit gives nothing.
    const Case cases[] = {
        {"Will BTC hit $100k by March 31?", {100000, 31}},
        {"25%", {}},
        {"50¢", {}},
        {"50 ¢", {}},
        {"10:30", {}},
        {"3pm", {}},
        {"3 PM", {}},
        {"$1.5M", {1500000}},
        {"1,234,567", {1234567}},
        {"1,00,000", {100000}},
        {"2 billion", {2000000000}},
        {"2 Billion", {2}},
        {"3T market cap", {3e12}},
        {"10 thousand", {10000}},
        {"4 bananas", {4}},
        {"1.25 and .5", {1.25}},
        {"0.5 and 2028", {0.5, 2028}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(MM::numbers(c.text), c.numbers);
    }
}

TEST(MarketMatcherText, YearsSplitFromThresholds) {
    // The first set holds thresholds, the second years. A year is a whole number from 2000 to
    // 2100, both ends included, so 1999, 2101 and 2024.5 all count as thresholds.
    EXPECT_EQ(MM::split({2000, 2100, 100, 0.5}), (MM::NumberSplit{{0.5, 100}, {2000, 2100}}));
    EXPECT_EQ(MM::split({2024.5, 1999, 2101}), (MM::NumberSplit{{1999, 2024.5, 2101}, {}}));
    EXPECT_TRUE(MM::isYear(2026));
    EXPECT_FALSE(MM::isYear(2026.5));
}

TEST(MarketMatcherText, MonthsAndDays) {
    struct Case {
        const char* text;
        std::set<int> months;
        std::set<int> days;
    };
    // A lower-case "march" is not read as a month, though "december" is. A range gives its two
    // ends and not the days between, so "March 3–5" is {3, 5}. A number beside a month is a day
    // only if it can be one: 45, 2026, "$5" and "5k" are refused while the month itself still
    // counts.
    const Case cases[] = {
        {"Sept 2026", {9}, {}},
        {"market cap in march", {}, {}},
        {"March 3–5", {3}, {3, 5}},
        {"Mar 3 - 5th", {3}, {3, 5}},
        {"5th of May", {5}, {5}},
        {"$5 May", {5}, {}},
        {"May 5k", {5}, {}},
        {"december 25 and JAN 1", {1, 12}, {1, 25}},
        {"Dec. 31st", {12}, {31}},
        {"March 2026", {3}, {}},
        {"March 45", {3}, {}},
        {"junebug", {}, {}},
        {"Jun and July", {6, 7}, {}},
        {"no month here", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(MM::months(c.text), c.months);
        EXPECT_EQ(MM::days(c.text), c.days);
    }
}

TEST(MarketMatcherText, NormalizedKeepsFoldedLettersAndDigits) {
    EXPECT_EQ(MM::normalized("Will BTC hit $100k?"), "willbtchit100k");
    EXPECT_EQ(MM::normalized("Atlético — Madrid!"), "atleticomadrid");
    EXPECT_EQ(MM::normalized("?!"), "");
}

TEST(MarketMatcherText, ThresholdsIgnoreDatesAndYears) {
    struct Case {
        const char* text;
        std::optional<double> threshold;
    };
    // Where several levels remain the highest wins: "Between 90k and 110k on May 5?" loses the 5
    // to the date and answers 110000. "5th of March" is a date and leaves no level, but in "5 on
    // March" the 5 is not tied to the month and stays one.
    const Case cases[] = {
        {"Will BTC hit $100k by March 31?", 100000},
        {"Between 90k and 110k on May 5?", 110000},
        {"Who wins in 2028?", std::nullopt},
        {"Temperature on 5th of March?", std::nullopt},
        {"Temperature of 5 on March?", 5},
        {"", std::nullopt},
    };
    // The same answers when a text comes back: right away, and after thousands of other texts
    // (the answers kept for texts seen before must never stand for another text).
    for (const int round : {1, 2, 3}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.text) + ", round " + std::to_string(round));
            EXPECT_EQ(MM::threshold(c.text), c.threshold);
        }
        // The flood of other texts runs after round 2 has been checked, so round 2 sees each text
        // soon after round 1 and only round 3 sees it after the 10,000 others.
        if (round == 2)
            for (int other = 0; other < 10'000; ++other) {
                // Every text has a level of its own, "$7.5" giving 7.5, so an answer handed to the
                // wrong text would show. Halves are exact in a double, which makes plain equality
                // fit here.
                const std::string text = "Will BTC hit $" + std::to_string(other) + ".5 by March 31?";
                ASSERT_EQ(MM::threshold(text), other + 0.5);
            }
    }
}

TEST(MarketMatcherText, MissesThreshold) {
    struct Case {
        const char* query;
        const char* question;
        bool misses;
    };
    // A miss needs levels on both sides with none in common; a query that names no level misses
    // nothing. Years are not levels, so "gold 2050 dollars" asks for none. In "btc 31" no month
    // stands beside the 31, so it is a level, while the market's "March 31" is a date: 31 against
    // 100000 is a miss.
    const Case cases[] = {
        {"btc 150k", "Will Bitcoin hit $100k by March 31?", true},
        {"btc 100k", "Will Bitcoin hit $100k by March 31?", false},
        {"btc in march", "Will Bitcoin hit $100k by March 31?", false},
        {"btc 2026", "Will Bitcoin hit $100k in 2026?", false},
        {"gold 2050 dollars", "Gold above 2050 in 2026?", false},
        {"btc 31", "Will Bitcoin hit $100k by March 31?", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(MM::missesThreshold(c.query, marketAsking(c.question)), c.misses);
    }
}

TEST(MarketMatcherText, ClosestOrdersByNearestLevel) {
    // Distances from 100000 are 20000 for market 1, 5000 for market 2 (its 95k, not its 200k) and
    // 1000 for market 4. Markets without a level come last and keep their list order, 0 before 3.
    const auto markets = marketsAsking({"No level here", "BTC above $120k?", "BTC above $95k or $200k?",
                                        "Also no level", "BTC above $101k on March 100?"});
    std::vector<std::string> order;
    for (const auto& market : MM::closest(100000, markets)) order.push_back(market.venueID);
    EXPECT_EQ(order, (std::vector<std::string>{"4", "2", "1", "0", "3"}));
}

TEST(MarketMatcherText, DateStemAndNamesDate) {
    // Two questions that differ only in their deadline must share a stem, which is how they can be
    // recognised as one series. The stem also loses the words leading into the date, such as "by",
    // "before the end of" and "in".
    EXPECT_EQ(MM::dateStem("Will X win by June 30, 2026?"), MM::dateStem("Will X win by July 31, 2026?"));
    EXPECT_EQ(MM::dateStem("Will X win by June 30, 2026?"), "willxwin");
    EXPECT_EQ(MM::dateStem("Recession before the end of 2026?"), "recession");
    EXPECT_EQ(MM::dateStem("GDP growth in Q3 2026?"), "gdpgrowth");
    // No stem comes back when there is no date to cut off, nor when the question is written in
    // lower case.
    EXPECT_FALSE(MM::dateStem("will x win by june 30?"));
    EXPECT_FALSE(MM::dateStem("Will X win?"));

    struct Case {
        const char* text;
        bool names;
    };
    const Case cases[] = {{"Fed decision tomorrow", true}, {"winner 2028", true},        {"Bitcoin above 100k", false},
                          {"Q3 earnings", true},           {"this week's top", true},    {"Maybe not", false},
                          {"Game on Saturday", true},      {"marching band", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(MM::namesDate(c.text), c.names);
    }
}

// Ranks a one-market list to get at a single score. A market that shares no word with the query is
// not returned, and the NaN given then fails any comparison, so a missing match can't pass for a
// score.
double scoreOf(const std::string& query, const std::string& question, bool useNumbers = true) {
    const auto matches = MM::rank(query, std::vector<Market>{marketAsking(question)}, 1, useNumbers);
    return matches.empty() ? std::nan("") : matches.front().score;
}

TEST(MarketMatcherRank, ScoreAdjustments) {
    struct Case {
        const char* name;
        const char* query;
        const char* question;
        bool useNumbers;
        double score;
    };
    // In the sums, c is the number of shared words, TM the market's words and TQ the query's.
    // "bitcoin hit" against "Bitcoin hit moon again" has c = 2, TM = 4, TQ = 2, so 0.25 + 0.5 =
    // 0.75. Scores may go below zero and the market is still returned: the missing level gives 0.5
    // - 0.8 = -0.3. Rows starting 1 + 1 have full overlap plus the point for an identical text.
    const Case cases[] = {
        // Overlap: 0.5 * c/|TM| + 0.5 * c/|TQ|.
        {"half the market's words, all the query's", "bitcoin hit", "Bitcoin hit moon again", true, 0.5 * 2 / 4 + 0.5},
        {"13 query words weigh the market 0.8",
         "alpha bravo charlie delta echo foxtrot golf hotel india juliet kilo lima mike", "alpha bravo", true,
         0.8 * 2 / 2 + 0.2 * 2 / 13},
        {"12 query words weigh both halves",
         "alpha bravo charlie delta echo foxtrot golf hotel india juliet kilo lima", "alpha bravo", true,
         0.5 * 2 / 2 + 0.5 * 2 / 12},
        {"a shared level adds k over both counts", "bitcoin 100k", "Bitcoin 100k or 120k?", true,
         0.5 * 2 / 3 + 0.5 * 2 / 2 + 1.0 / 3},
        {"a missing level subtracts 0.8", "bitcoin 100k", "Bitcoin 90k?", true, 0.5 * 1 / 2 + 0.5 * 1 / 2 - 0.8},
        {"levels are ignored without numbers", "bitcoin 100k", "Bitcoin 90k?", false,
         0.5 * 1 / 2 + 0.5 * 1 / 2 - 0.05},
        {"a query without levels against a line market", "lakers goals", "Over/Under 2.5 total goals lakers", true,
         0.5 * 2 / 5 + 0.5 - 0.08 - 0.05},
        {"a line query against a line market", "lakers total goals", "Over/Under 2.5 total goals lakers", true,
         0.5 * 3 / 5 + 0.5 - 0.05},
        {"no month in the market", "bitcoin june", "Bitcoin moon", true, 0.5 * 1 / 2 + 0.5 * 1 / 2 - 0.1},
        {"another month", "bitcoin june", "Bitcoin july", true, 0.5 * 1 / 2 + 0.5 * 1 / 2 - 0.3},
        {"a shared year adds 0.05", "election 2028", "Election 2028", true, 1 + 1 + 0.05},
        {"another year subtracts 0.4", "election 2028", "Election results 2024", true, 0.5 * 1 / 2 + 0.5 - 0.4},
        {"a day the market lacks", "snow december 25", "Snow in December", true, 0.5 * 2 / 2 + 0.5 - 0.05},
        {"another day", "snow december 25", "Snow December 24", true, 0.5 * 2 / 2 + 0.5 - 0.15},
        {"the same day", "snow december 25", "Snow December 25", true, 1 + 1 + 0.15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(scoreOf(c.query, c.question, c.useNumbers), c.score, 1e-9);
    }
}

// Full overlap gives 1 and the identical text another 1; levels, years and days shared with itself
// can only add. The first question reaches 1 + 1 + 1/2 for its level + 0.15 for its day = 2.65.
TEST(MarketMatcherRank, AnIdenticalQuestionScoresAtLeastTwo) {
    for (const char* question : {"Will Bitcoin hit $100k by March 31?", "Lakers vs. Celtics: O/U 220.5 Total Points",
                                 "Will the Republican candidate win the 2028 presidential election?"}) {
        SCOPED_TRACE(question);
        EXPECT_GE(scoreOf(question, question), 2.0);
    }
}

TEST(MarketMatcherRank, LimitsAndTies) {
    const auto markets = marketsAsking({"Bitcoin moon", "Ethereum moon", "Bitcoin moon", "Solana"});
    // A limit of zero, a query without words, a query of bare numbers and an empty list each give
    // no matches. "2026 31" has numbers but no word, and a number alone never brings a market in.
    EXPECT_TRUE(MM::rank("bitcoin moon", markets, 0, true).empty());
    EXPECT_TRUE(MM::rank("", markets, 5, true).empty());
    EXPECT_TRUE(MM::rank("2026 31", markets, 5, true).empty());
    EXPECT_TRUE(MM::rank("bitcoin", std::vector<Market>{}, 5, true).empty());

    const auto matches = MM::rank("moon", markets, 10, true);
    std::vector<std::string> order;
    for (const auto& match : matches) order.push_back(match.market.venueID);
    EXPECT_EQ(order, (std::vector<std::string>{"0", "1", "2"}));  // equal scores keep the list order
    EXPECT_EQ(MM::rank("moon", markets, 2, true).size(), 2u);
    // Markets 0 and 2 score the same here, so cutting to one must still keep the earlier of them.
    EXPECT_EQ(MM::rank("bitcoin moon", markets, 1, true).front().market.venueID, "0");
}

// The ranking written out from its rules, one market at a time with the public text helpers, for
// comparison with the index: score every market that shares a word, then a stable sort.
class BruteForceRanker {
public:
    explicit BruteForceRanker(std::vector<Market> markets) : markets_(std::move(markets)) {
        // Reads `markets_` because the parameter has been moved from. Features stay parallel to
        // the markets by index, and always include numbers: turning numbers off is a matter for
        // the query alone.
        for (const Market& market : markets_) features_.push_back(featuresOf(market.question, true));
    }

    // Without `useNumbers` the query has no thresholds and no years, so year adjustments fall
    // away, yet a market with levels still loses 0.05 as it would for any query that names none.
    std::vector<MM::Match> rank(const std::string& query, std::size_t limit, bool useNumbers) const {
        const Features q = featuresOf(query, useNumbers);
        if (q.tokens.empty() && (!useNumbers || MM::numbers(query).empty())) return {};
        std::vector<MM::Match> matches;
        for (std::size_t i = 0; i < markets_.size(); ++i) {
            const Features& m = features_[i];
            if (m.tokens.empty()) continue;
            const double c = double(std::count_if(m.tokens.begin(), m.tokens.end(),
                                                  [&](const std::string& word) { return q.tokens.count(word) > 0; }));
            // Comes before the division by the query's word count, which is zero for a query of
            // numbers only.
            if (c == 0) continue;
            const double tm = double(m.tokens.size());
            const double tq = double(q.tokens.size());
            // Past 12 words the query's own coverage counts for little, so a long query is not
            // held against a short market. With both of a market's two words shared, 12 query
            // words give 0.5 + 1/12 = 0.583 and 13 give 0.8 + 0.4/13 = 0.831.
            double score = q.tokens.size() <= 12 ? 0.5 * c / tm + 0.5 * c / tq : 0.8 * c / tm + 0.2 * c / tq;
            if (q.split.thresholds.empty()) {
                if (m.lineMarket && !q.lineMarket) score -= 0.08;
                if (!m.split.thresholds.empty()) score -= 0.05;
            } else if (!m.split.thresholds.empty()) {
                // One shared level out of one asked and two offered adds 1/3; none shared costs
                // 0.8, the heaviest deduction. A market without any level is left alone when the
                // query names one.
                const std::size_t k = shared(q.split.thresholds, m.split.thresholds);
                if (k > 0) score += double(k) / double(q.split.thresholds.size() + m.split.thresholds.size());
                else score -= 0.8;
            }
            if (m.normalized == q.normalized) score += 1;
            // Months and days count only if the query names them, and a market that is silent
            // loses less than one that contradicts: 0.1 against 0.3 for months, 0.05 against 0.15
            // for days. Years need both sides to name one.
            if (!q.months.empty()) {
                if (m.months.empty()) score -= 0.1;
                else if (shared(q.months, m.months) == 0) score -= 0.3;
            }
            if (!q.split.years.empty() && !m.split.years.empty()) {
                score += shared(q.split.years, m.split.years) == 0 ? -0.4 : 0.05;
            }
            if (!q.days.empty()) {
                if (m.days.empty()) score -= 0.05;
                else if (shared(q.days, m.days) == 0) score -= 0.15;
                else score += 0.15;
            }
            matches.push_back({markets_[i], score});
        }
        // Stability keeps equal scores in list order, and the cut to `limit` must follow the sort
        // or better markets further down would be lost.
        std::stable_sort(matches.begin(), matches.end(),
                         [](const MM::Match& a, const MM::Match& b) { return a.score > b.score; });
        if (matches.size() > limit) matches.resize(limit);
        return matches;
    }

private:
    struct Features {
        std::set<std::string> tokens;
        MM::NumberSplit split;  // of the numbers outside written dates
        std::set<int> months;
        std::set<int> days;
        std::string normalized;
        bool lineMarket = false;
    };

    static Features featuresOf(const std::string& text, bool withNumbers) {
        static const Regex writtenDays(MM::dayPattern);
        static const Regex lineMarket(R"((?i)(\bo/u\b|over/under|\bspread\b|handicap|\btotal (points|goals|maps)\b))");
        Features features;
        features.tokens = MM::tokens(text);
        // Written dates are blanked before numbers are read, so the 31 of "March 31" never becomes
        // a level. The space put in their place keeps the words on either side apart. Months and
        // days are read from the untouched text.
        if (withNumbers) features.split = MM::split(MM::numbers(writtenDays.replaceAll(text, " ")));
        features.months = MM::months(text);
        features.days = MM::days(text);
        features.normalized = MM::normalized(text);
        features.lineMarket = lineMarket.search(text);
        return features;
    }

    template <class T>
    static std::size_t shared(const std::set<T>& a, const std::set<T>& b) {
        return std::size_t(std::count_if(a.begin(), a.end(), [&](const T& value) { return b.count(value) > 0; }));
    }

    std::vector<Market> markets_;
    std::vector<Features> features_;
};

// Questions built from a small grammar of the markets people trade, with repeated words, levels,
// dates, years, line markets and near twins, so that scores tie and every adjustment is reached.
class QuestionMaker {
public:
    explicit QuestionMaker(std::uint32_t seed) : state_(seed) {}

    std::string next() {
        static const char* const coins[] = {"Bitcoin", "BTC", "Ethereum", "ETH", "Solana", "Dogecoin", "XRP"};
        static const char* const amounts[] = {"$100k", "$120k", "$90,000", "$1.5M", "$5,000", "$300", "$1", "100k"};
        static const char* const months[] = {"March", "Mar", "June", "July", "Sept", "December", "May"};
        static const char* const days[] = {"1", "5", "14", "25", "30", "31"};
        static const char* const years[] = {"2024", "2026", "2028"};
        static const char* const teams[] = {"Lakers", "Celtics", "Eagles", "Chiefs", "Real Madrid", "Arsenal"};
        static const char* const people[] = {"the Republican candidate", "the Democrat candidate", "Gavin Newsom",
                                             "JD Vance"};
        // All eight picks are drawn before the form is chosen, used or not. Adding, removing or
        // reordering a draw therefore changes every later question of a seed. `team` and `other`
        // may be the same, and dates such as June 31 can occur; only the wording matters here.
        const std::string coin = pick(coins), amount = pick(amounts), month = pick(months), day = pick(days),
                          year = pick(years), team = pick(teams), other = pick(teams), person = pick(people);
        switch (below(12)) {
            case 0: return "Will " + coin + " hit " + amount + " by " + month + " " + day + "?";
            case 1: return "Will " + coin + " reach " + amount + " in " + year + "?";
            case 2: return "Will " + coin + " dip to " + amount + " by " + month + " " + day + ", " + year + "?";
            case 3: return team + " vs. " + other + ": O/U " + day + ".5 Total Points";
            case 4: return team + " vs. " + other;
            case 5: return std::string("Fed ") + (below(2) ? "cuts" : "hikes") + " rates by 25 bps after the " + month +
                           " " + year + " meeting?";
            case 6: return "Will " + person + " win the " + year + " presidential election?";
            case 7: return "Will it snow in New York on " + month + " " + day + "?";
            case 8: return coin + " above " + amount + " on the " + day + "th of " + month + "?";
            case 9: return "Highest temperature in NYC on " + month + " " + day + "–" + pick(days) + "?";
            case 10: return "Will " + team + " win the " + year + " final? Spread " + team + " -3.5";
            default: return "Will " + coin + " be above " + amount + " at 3:00 PM ET on " + month + " " + day + "?";
        }
    }

private:
    std::uint32_t below(std::uint32_t n) {
        // A linear congruential step that relies on unsigned arithmetic wrapping at 32 bits, so a
        // seed gives the same questions on every platform. The low bits of such a generator repeat
        // quickly, hence the shift before the remainder. The result is 0 to n - 1, and n must not
        // be zero.
        state_ = state_ * 1664525u + 1013904223u;
        return (state_ >> 8) % n;
    }
    template <std::size_t N>
    std::string pick(const char* const (&items)[N]) {
        return items[below(N)];
    }
    std::uint32_t state_;
};

TEST(MarketMatcherRank, TheIndexRanksAsTheRulesSayOverAGeneratedCatalogue) {
    QuestionMaker maker(20261203);
    std::vector<Market> markets;
    for (int i = 0; i < 400; ++i) markets.push_back(marketAsking(maker.next(), std::to_string(i)));
    const MM::Index index(markets);
    const BruteForceRanker reference(markets);

    std::vector<std::string> queries;
    for (int i = 0; i < 40; ++i) queries.push_back(maker.next());
    // Every 37th market, from 0 to 333, so the catalogue must keep more than 333 entries. These
    // queries reach the bonus for an identical text.
    for (int i = 0; i < 10; ++i) queries.push_back(markets[std::size_t(i) * 37].question);  // exact questions
    const Json fixture = testing::fixtureJson("polymarket/ranking.json");
    for (const auto& question : fixture["questions"]) queries.push_back(question["query"]);
    queries.insert(queries.end(), {"btc", "lakers celtics total points", "2028", "march 5", "", "the will be"});

    std::size_t compared = 0;
    for (const std::string& query : queries) {
        for (const bool useNumbers : {true, false}) {
            // 1 and 30 test the cut, ties at its edge included; 1000 exceeds the 400 markets, so
            // the whole ranking is compared.
            for (const std::size_t limit : {std::size_t(1), std::size_t(30), std::size_t(1000)}) {
                SCOPED_TRACE(query + (useNumbers ? " (numbers)" : "") + " limit " + std::to_string(limit));
                const auto expected = reference.rank(query, limit, useNumbers);
                const auto ranked = MM::rank(query, index, limit, useNumbers);
                // Stops at a size mismatch, since the loop below indexes both lists by the same
                // position.
                ASSERT_EQ(ranked.size(), expected.size());
                for (std::size_t i = 0; i < ranked.size(); ++i) {
                    EXPECT_EQ(ranked[i].market.venueID, expected[i].market.venueID) << "at " << i;
                    EXPECT_NEAR(ranked[i].score, expected[i].score, 1e-12) << "at " << i;
                }
                compared += expected.size();
            }
        }
    }
    // Two empty rankings would agree as well, so the total shows that the comparison had something
    // to compare.
    EXPECT_GT(compared, 10'000u) << "the catalogue should give the queries plenty to rank";
    EXPECT_TRUE(MM::rank("bitcoin", MM::Index(), 5, true).empty());
}

TEST(MarketMatcherRank, AnEntryOfOneIndexRanksAsItsQuestionWouldAgainstAnother) {
    QuestionMaker maker(20261214);
    std::vector<Market> asking;
    std::vector<Market> targets;
    for (int i = 0; i < 120; ++i) asking.push_back(marketAsking(maker.next(), "a" + std::to_string(i)));
    // Adds entries with two levels, with a date but no level, with no text and with only a year,
    // where a stored threshold could differ from one read afresh.
    for (const char* text : {"Between 90k and 110k on May 5?", "Temperature on 5th of March?", "", "Who wins in 2028?"}) {
        asking.push_back(marketAsking(text, "t" + std::to_string(asking.size())));
    }
    for (int i = 0; i < 200; ++i) targets.push_back(marketAsking(maker.next(), "b" + std::to_string(i)));
    const MM::Index queries(asking);
    const MM::Index index(targets);
    for (std::size_t entry = 0; entry < asking.size(); ++entry) {
        SCOPED_TRACE(asking[entry].question);
        EXPECT_EQ(queries.threshold(entry), MM::threshold(asking[entry].question));
        const auto expected = MM::rank(asking[entry].question, index, 5, true);
        const auto ranked = MM::rank(queries, entry, index, 5);
        ASSERT_EQ(ranked.size(), expected.size());
        for (std::size_t i = 0; i < ranked.size(); ++i) {
            EXPECT_EQ(ranked[i].market.venueID, expected[i].market.venueID);
            // Exact equality, unlike the comparison with the reference: an entry used as a query
            // must score precisely as its question text does.
            EXPECT_EQ(ranked[i].score, expected[i].score);
        }
    }
    // The position one past the last entry gives no threshold and no matches rather than failing.
    EXPECT_FALSE(queries.threshold(asking.size()).has_value());
    EXPECT_TRUE(MM::rank(queries, asking.size(), index, 5).empty());
}

TEST(MarketMatcherRank, AnIndexIsSharedAcrossThreads) {
    const MM::Index index(marketsAsking({"Will Bitcoin hit $100k by March 31?", "Will Ethereum hit $5,000 by March 31?"}));
    std::vector<std::thread> threads;
    std::atomic<int> right{0};
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&] {
            // Workers only count right answers and the test checks the total after joining them: 8
            // threads of 50 calls make 400. Market 0 shares all three query words, market 1 only
            // "march", so the winner is never in doubt.
            for (int j = 0; j < 50; ++j) {
                const auto matches = MM::rank("btc 100k march", index, 1, true);
                if (!matches.empty() && matches.front().market.venueID == "0") ++right;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(right.load(), 400);
}

TEST(MarketMatcherRank, QuestionsRankAsTheirExamplesSay) {
    const Json fixture = testing::fixtureJson("polymarket/ranking.json");
    std::vector<Market> markets;
    for (const auto& item : fixture["markets"]) markets.push_back(marketAsking(item["question"], item["id"]));
    const MM::Index index(markets);
    // Keeps a shortened fixture from passing with fewer examples.
    ASSERT_EQ(fixture["questions"].size(), 20u);
    for (const auto& question : fixture["questions"]) {
        SCOPED_TRACE(question["name"].get<std::string>());
        const auto matches = MM::rank(question["query"].get<std::string>(), index, 30, true);
        std::vector<std::string> ranked;
        for (const auto& match : matches) ranked.push_back(match.market.venueID);
        // Lists ids that must appear in this relative order within the first 30, with others
        // allowed between them; the first listed must also rank first. An empty list means that
        // nothing may match.
        const auto& order = question["order"];
        if (order.empty()) {
            EXPECT_TRUE(ranked.empty());
            continue;
        }
        ASSERT_FALSE(ranked.empty());
        EXPECT_EQ(ranked.front(), order[0].get<std::string>());
        std::size_t previous = 0;
        for (const auto& id : order) {
            const auto at = std::find(ranked.begin(), ranked.end(), id.get<std::string>());
            ASSERT_NE(at, ranked.end()) << id;
            const auto position = static_cast<std::size_t>(at - ranked.begin());
            // With an order of a, c and a ranking of a, b, c the positions are 0 and 2, which
            // passes; a later id found further up fails.
            EXPECT_GE(position, previous) << id;
            previous = position;
        }
    }
}

}  // namespace
}  // namespace ondrika
