/*
 * Tests the daily picks from choosing markets to ordering the finished reports. The shortlist
 * filters by fixed bounds, scores what is left and limits repeats by topic, family and event; the
 * run then hands each chosen market to an analyzer and reports progress; the ranking sorts the
 * reports by their calls or verdicts. A fake clock and a fake analyzer that records what it was
 * asked make the runs repeatable. The time constant below is shared by the sample markets and the
 * clocks, so moving one without the other changes which markets are eligible.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <mutex>
#include <set>
#include <stdexcept>

#include "core/discovery/daily_picks_engine.h"
#include "market_samples.h"
#include "support/fakes.h"
#include "support/thrown.h"

namespace ondrika {
namespace {

using testing::at;

// A fixed instant, so that the bounds on end dates can be tested to the minute.
const TimePoint now = at("2026-03-01T12:00:00Z");

// An eligible market: liquid, a month to run, priced in the open band.
Market candidate(std::string id, std::string question, double liquidity = 50'000, double volume = 10'000) {
    // At 0.4 both outcomes sit well inside the open price band, and the end date set below falls
    // between the limits of one hour and 60 days. A test can therefore break a single condition
    // without tripping another.
    Market market = testing::polymarket(std::move(id), std::move(question), 0.4);
    market.liquidity = liquidity;
    market.volume24h = volume;
    market.endDate = now + std::chrono::hours(24 * 30);
    return market;
}

TEST(DailyPicksShortlist, eligibilityBounds) {
    struct Case {
        const char* name;
        std::function<void(Market&)> change;
        bool eligible;
    };
    // The bounds differ in kind: liquidity of exactly 10,000 is enough, while exactly an hour,
    // exactly 60 days and exactly 5 and 95 are all refused. Comparisons with a NaN are false, so a
    // filter that only asks whether a value is too low would let the last two rows through.
    const Case cases[] = {
        {"as made", [](Market&) {}, true},
        {"liquidity exactly 10,000", [](Market& m) { m.liquidity = 10'000; }, true},
        {"liquidity 9,999.99", [](Market& m) { m.liquidity = 9'999.99; }, false},
        {"ends in exactly an hour", [](Market& m) { m.endDate = now + std::chrono::hours(1); }, false},
        {"ends in 61 minutes", [](Market& m) { m.endDate = now + std::chrono::minutes(61); }, true},
        {"ends in exactly 60 days", [](Market& m) { m.endDate = now + std::chrono::hours(24 * 60); }, false},
        {"ended", [](Market& m) { m.endDate = now - std::chrono::hours(2); }, false},
        {"no end date", [](Market& m) { m.endDate = std::nullopt; }, false},
        {"far-future end", [](Market& m) { m.endDate = TimePoint::max(); }, false},
        {"priced 3 and 97", [](Market& m) { m.outcomes = {{"Yes", 0.03, {}}, {"No", 0.97, {}}}; }, false},
        {"priced 5 and 95", [](Market& m) { m.outcomes = {{"Yes", 0.05, {}}, {"No", 0.95, {}}}; }, false},
        {"priced 6 and 94", [](Market& m) { m.outcomes = {{"Yes", 0.06, {}}, {"No", 0.94, {}}}; }, true},
        {"no outcomes", [](Market& m) { m.outcomes.clear(); }, false},
        {"volume not a number", [](Market& m) { m.volume24h = std::numeric_limits<double>::quiet_NaN(); }, false},
        {"liquidity not a number", [](Market& m) { m.liquidity = std::numeric_limits<double>::quiet_NaN(); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row changes a fresh market, so no change carries over to the next.
        Market market = candidate("1", "Will Bitcoin reach $150k?");
        c.change(market);
        EXPECT_EQ(DailyPicksEngine::shortlist({market}, 10, now).size(), c.eligible ? 1u : 0u);
    }
}

TEST(DailyPicksShortlist, scoreAddsCappedTurnoverMoveAndSize) {
    Market market = candidate("1", "Q", 100'000, 500'000);
    // The move counts by its size, so a fall of 0.04 adds 0.4 just as a rise would. The liquidity
    // of 100,000 enters through its base-10 logarithm, which is 5.
    market.priceChange24h = -0.04;
    // Turnover 5 counts as 3, the move as 0.4, the size as (5 − 3) / 3.
    EXPECT_NEAR(*DailyPicksEngine::score(market, now), 3 + 0.4 + 2.0 / 3, 1e-12);
    Market huge = candidate("2", "Q", 5'000'000, 0);
    // With no volume and no move, the size is all that counts. Liquidity of 5,000,000 would give
    // (6.7 − 3) / 3, about 1.23, and is capped at 1.
    EXPECT_NEAR(*DailyPicksEngine::score(huge, now), 1, 1e-12);
}

TEST(DailyPicksShortlist, topicsAndFamilies) {
    struct TopicCase {
        const char* question;
        const char* topic;
    };
    // The topic is the first word that says something specific, in lower case. When a question has
    // none, the whole question in lower case stands in, so such markets do not all fall under one
    // empty topic. The last row needs lower-casing that reaches beyond ASCII.
    const TopicCase topics[] = {
        {"Will Bitcoin reach $150k in 2025?", "bitcoin"},
        {"Who will be the next Fed chair?", "fed"},
        {"What price will Tesla close at?", "tesla"},
        {"Will it be?", "will it be?"},
        {"Élan 2025 winner?", "élan"},
    };
    for (const auto& c : topics) {
        SCOPED_TRACE(c.question);
        EXPECT_EQ(DailyPicksEngine::topic(testing::polymarket("1", c.question, 0.5)), c.topic);
    }
    struct FamilyCase {
        const char* question;
        const char* family;
    };
    // Amounts, dates and punctuation drop out, so two questions that differ in target or deadline
    // share a family. A digit inside a word turns into a # instead, which keeps "Q3" recognisable
    // while putting all quarters together.
    const FamilyCase families[] = {
        {"Will Bitcoin reach $150k by June 30?", "will bitcoin reach by"},
        {"Will Bitcoin reach $200k by December 31?", "will bitcoin reach by"},
        {"Will CPI be above 3.5% in Sept 2025?", "will cpi be above in"},
        {"Lakers vs. Celtics: O/U 210.5", "lakers vs celtics o u"},
        {"Q3 GDP above €1,200m?", "q# gdp above"},
    };
    for (const auto& c : families) {
        SCOPED_TRACE(c.question);
        EXPECT_EQ(DailyPicksEngine::family(c.question), c.family);
    }
}

TEST(DailyPicksShortlist, atMostTwoPerTopicAndOnePerFamilyAndEvent) {
    // Scores fall with the turnover: a is best, then b, c, d.
    const Market a = candidate("a", "Will Bitcoin reach $150k by June?", 50'000, 40'000);
    const Market b = candidate("b", "Bitcoin dominance above 60%?", 50'000, 30'000);
    const Market c = candidate("c", "Bitcoin ETF approved?", 50'000, 20'000);
    const Market d = candidate("d", "Will Ethereum flip?", 50'000, 10'000);
    // Turnovers are 0.8, 0.6, 0.4 and 0.2 at equal liquidity. The input runs from worst to best to
    // show that the score decides the order, and c is dropped as the third market about Bitcoin
    // although it outscores d.
    EXPECT_EQ(testing::idsOf(DailyPicksEngine::shortlist({d, c, b, a}, 10, now)),
              (std::vector<std::string>{"polymarket:a", "polymarket:b", "polymarket:d"}));

    // When the two best share a family, the second is passed over and the third takes its place.
    const Market sameFamily = candidate("b2", "Will Bitcoin reach $200k by December?", 50'000, 30'000);
    // The market passed over for its family does not use up a place in its topic either, or c
    // would be the third about Bitcoin and be left out.
    EXPECT_EQ(testing::idsOf(DailyPicksEngine::shortlist({a, sameFamily, c}, 10, now)),
              (std::vector<std::string>{"polymarket:a", "polymarket:c"}));

    // Two sides of one game are one pick: the better scored market of an event only.
    Market boston = candidate("boston", "Will Boston win?", 50'000, 40'000);
    Market losAngeles = candidate("la", "Will Los Angeles win?", 50'000, 30'000);
    Market total = candidate("total", "Celtics vs. Lakers: O/U 221.5", 50'000, 20'000);
    // The slug is what ties the three together; their wording has neither topic nor family in
    // common.
    for (Market* game : {&boston, &losAngeles, &total}) game->eventSlug = "nba-bos-lal-2026-03-02";
    Market otherGame = candidate("other", "Will Denver win?", 50'000, 10'000);
    otherGame.eventSlug = "nba-den-phx-2026-03-02";
    EXPECT_EQ(testing::idsOf(DailyPicksEngine::shortlist({otherGame, losAngeles, total, boston}, 10, now)),
              (std::vector<std::string>{"polymarket:boston", "polymarket:other"}));
    // Passed over for its event, a market does not take its family.
    Market sameFamilyElsewhere = candidate("la2", "Will Los Angeles win?", 50'000, 5'000);
    // The Los Angeles market loses to Boston on the shared event. Its namesake outside that event
    // still gets in, so a family may be marked as taken only once a market is really chosen.
    EXPECT_EQ(testing::idsOf(DailyPicksEngine::shortlist({boston, losAngeles, sameFamilyElsewhere}, 10, now)),
              (std::vector<std::string>{"polymarket:boston", "polymarket:la2"}));

    EXPECT_EQ(testing::idsOf(DailyPicksEngine::shortlist({d, c, b, a}, 2, now)),
              (std::vector<std::string>{"polymarket:a", "polymarket:b"}));
    // The limit is signed, and zero or less gives an empty list.
    EXPECT_TRUE(DailyPicksEngine::shortlist({a, b}, 0, now).empty());
    EXPECT_TRUE(DailyPicksEngine::shortlist({a, b}, -1, now).empty());
}

// Analyses by echoing the market into a bare report; fails on the chosen markets.
class FakeAnalyzer final : public PickAnalyzer {
public:
    // Takes full market ids, venue prefix included, as they are compared with market.id().
    explicit FakeAnalyzer(std::set<std::string> failing = {}) : failing_(std::move(failing)) {}

    AnalysisReport analyze(const Market& market, const CancelToken& cancel) const override {
        // Checked before the market is recorded, so a cancelled call leaves no trace in the list
        // of asked markets.
        cancel.throwIfCancelled();
        {
            // The lock covers the recording alone and is released before the failure or the
            // report. The members are mutable because analyze is const yet has to note the call.
            std::lock_guard lock(mutex_);
            asked_.push_back(market.id());
        }
        // Comes after the recording, so failed markets count as asked too.
        if (failing_.count(market.id())) throw std::runtime_error("AI unavailable: timed out");
        return makeReport(now, market, {}, {}, {}, "test");
    }

    std::vector<std::string> asked() const {
        // Returns a copy made under the lock, so the caller can read it while analyses go on.
        std::lock_guard lock(mutex_);
        return asked_;
    }

private:
    std::set<std::string> failing_;
    mutable std::mutex mutex_;
    mutable std::vector<std::string> asked_;
};

std::vector<Market> fourCandidates() {
    // The volumes fall from a to d at equal liquidity and the subjects all differ, so the
    // shortlist keeps all four in this order. The run tests rely on that order.
    return {candidate("a", "Will Bitcoin reach $150k?", 50'000, 40'000),
            candidate("b", "Fed cuts in March?", 50'000, 30'000),
            candidate("c", "Lakers win the title?", 50'000, 20'000),
            candidate("d", "Oscar for best picture?", 50'000, 10'000)};
}

using Steps = std::vector<std::pair<std::int64_t, std::int64_t>>;

TEST(DailyPicksRun, analysesEachCandidateInTurnAndReportsProgress) {
    const testing::FakeClock clock(now);
    auto analyzer = std::make_shared<FakeAnalyzer>(std::set<std::string>{"polymarket:b"});
    const DailyPicksEngine engine(analyzer, 10, clock);
    Steps steps;
    const auto run = engine.run(fourCandidates(), [&](std::int64_t done, std::int64_t total) {
        steps.emplace_back(done, total);
    });
    // One report comes before the first analysis and one after each, which makes five for four
    // markets. The failed second market moves the count on like the others.
    EXPECT_EQ(steps, (Steps{{0, 4}, {1, 4}, {2, 4}, {3, 4}, {4, 4}}));
    EXPECT_EQ(analyzer->asked(),
              (std::vector<std::string>{"polymarket:a", "polymarket:b", "polymarket:c", "polymarket:d"}));
    EXPECT_EQ(run.candidates, 4u);
    // One failure neither stops the run nor leaves a gap: its market is missing from the reports
    // but counted here.
    EXPECT_EQ(run.failed, 1u);
    std::vector<std::string> reported;
    for (const auto& report : run.reports) reported.push_back(report.market.id());
    EXPECT_EQ(reported, (std::vector<std::string>{"polymarket:a", "polymarket:c", "polymarket:d"}));
}

TEST(DailyPicksRun, theBudgetBoundsTheAnalyses) {
    const testing::FakeClock clock(now);
    auto analyzer = std::make_shared<FakeAnalyzer>();
    // The budget acts as the shortlist's limit, so the two best markets are analysed and the
    // others are not asked about at all.
    const auto run = DailyPicksEngine(analyzer, 2, clock).run(fourCandidates());
    EXPECT_EQ(run.reports.size(), 2u);
    EXPECT_EQ(analyzer->asked(), (std::vector<std::string>{"polymarket:a", "polymarket:b"}));
}

TEST(DailyPicksRun, aRunWhereEveryAnalysisFailsIsAFailureNotAnEmptyList) {
    const testing::FakeClock clock(now);
    auto analyzer = std::make_shared<FakeAnalyzer>(
        std::set<std::string>{"polymarket:a", "polymarket:b", "polymarket:c", "polymarket:d"});
    Steps steps;
    const auto error = testing::thrown<DailyPicksError>([&] {
        // The progress callback is passed here too, because the steps must be complete even though
        // the call ends in an exception and returns no run.
        DailyPicksEngine(analyzer, 10, clock).run(fourCandidates(), [&](std::int64_t done, std::int64_t total) {
            steps.emplace_back(done, total);
        });
    });
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->candidates, 4u);
    // The message carries the analyzer's own reason, so the cause is not lost when there is no
    // report to show.
    EXPECT_STREQ(error->what(), "None of the 4 markets picked for today could be analysed: AI unavailable: timed out");
    EXPECT_EQ(steps.back(), (std::pair<std::int64_t, std::int64_t>{4, 4}));
    EXPECT_EQ(steps.size(), 5u);
}

TEST(DailyPicksRun, noCandidatesIsAnEmptyRunAndTheClockDecidesWhatIsEligible) {
    // A month later every candidate has ended.
    const testing::FakeClock clock(now + std::chrono::hours(24 * 31));
    auto analyzer = std::make_shared<FakeAnalyzer>();
    Steps steps;
    const auto run = DailyPicksEngine(analyzer, 10, clock).run(fourCandidates(), [&](std::int64_t done, std::int64_t total) {
        steps.emplace_back(done, total);
    });
    EXPECT_TRUE(run.reports.empty());
    EXPECT_EQ(run.candidates, 0u);
    // Progress is still reported once, as nothing out of nothing. Having no candidates is a normal
    // result, unlike a run in which each one failed.
    EXPECT_EQ(steps, (Steps{{0, 0}}));
    EXPECT_TRUE(analyzer->asked().empty());
}

TEST(DailyPicksRun, cancellationStopsTheRunAndIsNotCountedAsAFailure) {
    const testing::FakeClock clock(now);
    auto analyzer = std::make_shared<FakeAnalyzer>();
    CancelToken cancel;
    const DailyPicksEngine engine(analyzer, 10, clock);
    const auto error = testing::thrown<Cancelled>([&] {
        // Cancelling from the callback after the second analysis makes the timing exact. Whether
        // the engine notices first or the analyzer does, the third market goes unrecorded, so two
        // are expected either way.
        engine.run(fourCandidates(), [&](std::int64_t done, std::int64_t) {
            if (done == 2) cancel.cancel();
        }, cancel);
    });
    EXPECT_TRUE(error.has_value());
    EXPECT_EQ(analyzer->asked().size(), 2u);
}

// The margin that ranks a call is the chance minus the entry: 0.7 and 0.5 give 0.2. Fields not set
// here keep their defaults.
BetCall call(BetCall::Basis basis, BetCall::Confidence confidence, double chance, double entry) {
    BetCall result;
    result.basis = basis;
    result.confidence = confidence;
    result.chance = chance;
    result.entry = entry;
    return result;
}

TEST(DailyPicksRank, callsOrderByBasisConfidenceThenMargin) {
    using B = BetCall::Basis;
    using C = BetCall::Confidence;
    struct Case {
        const char* name;
        std::vector<std::optional<BetCall>> calls;
        std::vector<std::size_t> expected;
    };
    // The expected values are positions in the input, best first. Several rows give the weaker
    // basis or confidence the larger margin, so the order of the criteria is tested: a
    // low-confidence edge call with 0.8 still loses to a high one with 0.1. The NaN margin must
    // end up behind even a negative one, and needs its own handling because NaN has no consistent
    // order for a sort.
    const Case cases[] = {
        {"edge before news whatever the confidence",
         {call(B::news, C::high, 0.8, 0.5), call(B::edge, C::low, 0.6, 0.5)}, {1, 0}},
        {"news before price", {call(B::price, C::high, 0.9, 0.5), call(B::news, C::low, 0.6, 0.5)}, {1, 0}},
        {"high before medium before low",
         {call(B::edge, C::low, 0.9, 0.1), call(B::edge, C::medium, 0.6, 0.5), call(B::edge, C::high, 0.6, 0.5)},
         {2, 1, 0}},
        {"larger margin first", {call(B::edge, C::high, 0.6, 0.5), call(B::edge, C::high, 0.7, 0.5)}, {1, 0}},
        {"calls before none, ties keep their order",
         {std::nullopt, call(B::price, C::low, 0.5, 0.5), std::nullopt, call(B::price, C::low, 0.5, 0.5)},
         {1, 3, 0, 2}},
        {"a damaged margin sorts last",
         {call(B::edge, C::high, std::numeric_limits<double>::quiet_NaN(), 0.5), call(B::edge, C::high, 0.5, 0.6)},
         {1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DailyPicksEngine::callOrder(c.calls), c.expected);
    }
}

TEST(DailyPicksRank, reportsWithAPickComeFirstAndThoseWithoutACallLast) {
    const testing::FakeClock clock(now);
    Market plain = testing::polymarket("plain", "Rain?", 0.6, 0.59, 0.61);
    plain.endDate = now + std::chrono::hours(48);
    Market empty = plain;
    empty.venueID = "empty";
    // Without outcomes there is nothing to make a call on, which puts this report last.
    empty.outcomes.clear();
    Market picked = plain;
    picked.venueID = "picked";
    AnalysisReport withPick = makeReport(now, picked, {}, {{0.7, 0.3}, {}, 1, std::nullopt}, {}, "test");
    // Yes is bought at the ask of 0.61 against an estimated 0.7, which gives the edge of 0.09. The
    // report gets its pick by hand, so the test does not depend on the edge calculation.
    withPick.pick = EdgeEngine::Pick{0, "Yes", 0.61, 0.7, 0.09, 0.15, 0.2, 55};
    // The input is the reverse of the expected order, so returning it unsorted would fail.
    const auto ranked = DailyPicksEngine::rank(
        {makeReport(now, empty, {}, {}, {}, "test"), makeReport(now, plain, {}, {}, {}, "test"), withPick}, clock);
    std::vector<std::string> order;
    for (const auto& report : ranked) order.push_back(report.market.venueID);
    EXPECT_EQ(order, (std::vector<std::string>{"picked", "plain", "empty"}));
}

TEST(DailyPicksRank, byVerdictBuysFirstThenThePickScore) {
    const testing::FakeClock clock(now);
    Market market = testing::polymarket("m", "Rain?", 0.6, 0.59, 0.61);
    market.endDate = now + std::chrono::hours(48);
    const auto withPick = [&](std::string id, double score) {
        Market picked = market;
        picked.venueID = std::move(id);
        AnalysisReport report = makeReport(now, picked, {}, {{0.7, 0.3}, {}, 1, std::nullopt}, {}, "test");
        // The last value is the pick's score, the one number that differs between these reports.
        report.pick = EdgeEngine::Pick{0, "Yes", 0.61, 0.7, 0.09, 0.15, 0.2, score};
        return report;
    };
    const AnalysisReport bare = makeReport(now, market, {}, {}, {}, "test");
    const AnalysisReport low = withPick("low", 30);
    const AnalysisReport high = withPick("high", 80);
    const AnalysisReport alsoHigh = withPick("also-high", 80);
    // The ranking rests on the verdicts, so these are confirmed first. If the sample prices
    // stopped giving a buy, the test would stop here instead of failing on a confusing order.
    ASSERT_EQ(Verdict::of(low, clock).kind, Verdict::Kind::buy);
    ASSERT_NE(Verdict::of(bare, clock).kind, Verdict::Kind::buy);
    std::vector<std::string> order;
    for (const auto& report : DailyPicksEngine::rankByVerdict({bare, low, high, alsoHigh}, clock)) {
        order.push_back(report.market.venueID);
    }
    // The two reports scoring 80 keep their input order, so the sort has to be stable. The bare
    // report comes first in the input and still ends last, because a buy goes before any other
    // verdict.
    EXPECT_EQ(order, (std::vector<std::string>{"high", "also-high", "low", "m"}));
}

}  // namespace
}  // namespace ondrika
