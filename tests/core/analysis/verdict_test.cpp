/*
 * Checks Verdict::of, which turns an AnalysisReport into a single decision with a title, a reason,
 * an optional act and a short tag. The cases are mainly table rows: a small builder takes a
 * fixture report, changes just what one rule looks at, and a loop compares the verdict with the
 * expected one. The order of the rules is under test too, since some reports satisfy more than one
 * rule and the earlier must win. Texts are compared word for word, so a changed phrase, rounding
 * or plural fails here. Where a text tells elapsed time, a fake clock is set relative to
 * analysedAt().
 */
#include "core/analysis/verdict.h"

#include <gtest/gtest.h>

#include <functional>

#include "report_fixture.h"
#include "support/fakes.h"
#include "support/locale_pin.h"

namespace ondrika {
namespace {

using namespace std::chrono_literals;
using testing::analysedAt;
using testing::claim;
using testing::decisionsWith;
using testing::judgementWith;
using testing::pickOf;
using testing::reportFor;
using testing::source;
using testing::twoWayMarket;
using Kind = Verdict::Kind;
using Stance = AIJudgement::Stance;

// The closing of a news lean. It begins with a space because it is joined directly to the full
// stop of the sentence before it.
const char* const kLean =
    " A lean like this hasn't beaten the market in testing yet, so it's a lead to check, not a proven edge.";
const char* const kNoSignal =
    " No signal in the app has yet been proven to beat the market, so the price is the best guide.";

// Adds the step that gives a news lean its size. The shift is the distance from the first
// outcome's price to lead, so 0.514 against a price of 0.5 is 1.4 points. A lead below the price
// belongs to news that leans against the first outcome.
FairStep newsStep(double lead) { return {"News evidence (AI decision)", lead, false, "Doz: ..."}; }

// The report is kept as a function, so check builds it freshly under the row's own trace and no
// row can alter the report of another.
struct Row {
    const char* name;
    std::function<AnalysisReport()> report;
    Kind kind;
    std::string title;
    std::string reason;
    // Filled in these tables only where the verdict names a side to buy, that is for a pick or a
    // lean.
    std::optional<std::string> act;
    // In percentage points, not as a probability: a pick priced at 0.42 with a fair value of 0.5
    // gives 8. Rows that end in neither a pick nor a lean expect 0.
    double leanPoints;
    // Expected to be true for a finished game as well, so it marks a verdict set by the state of
    // the game, not a game still being played.
    bool isLive;
    const char* tag;
};

void check(const Row& row, const Clock& clock) {
    SCOPED_TRACE(row.name);
    const Verdict verdict = Verdict::of(row.report(), clock);
    EXPECT_EQ(verdict.kind, row.kind);
    EXPECT_EQ(verdict.title, row.title);
    EXPECT_EQ(verdict.reason, row.reason);
    EXPECT_EQ(verdict.act, row.act);
    // The points derive from differences such as 0.514 - 0.5, which doubles do not hold exactly,
    // so this one field gets a tolerance.
    EXPECT_NEAR(verdict.leanPoints, row.leanPoints, 1e-9);
    EXPECT_EQ(verdict.isLive, row.isLive);
    EXPECT_EQ(verdict.shortTag(), row.tag);
}

// One row for each rule of the decision order, in that order.
TEST(Verdict, DecisionOrder) {
    testing::PinnedLocale pin;
    // The clock runs one hour past the analysis, so a game that started an hour before the
    // analysis reads as 2 hours ago. The text must count from the clock, not from the time of the
    // report.
    testing::FakeClock clock(analysedAt() + 1h);
    const Row rows[] = {
        {"1. a live game, even with a pick",
         [] {
             AnalysisReport r = reportFor(twoWayMarket(0.5, 0.5));
             // On its own this pick would give a buy verdict. It is here to show that a live game
             // is decided first.
             r.pick = pickOf(0, "Yes", 0.5, 0.6);
             r.facts = MarketFacts{};
             r.facts->game = MarketFacts::GameState::live;
             r.facts->startsAt = analysedAt() - 1h;
             // The part after the bar is the length of the series, so this prints as "2-1, best of
             // 5".
             r.facts->score = "2-1|Bo5";
             return r;
         },
         Kind::thinEvidence, "This game is live.",
         "It started 2 hours ago. Live score: 2-1, best of 5. The price now moves with the game, so news from before "
         "the start doesn't apply. Only trade on what you're watching.",
         std::nullopt, 0, true, "Live"},
        {"1. a finished game",
         [] {
             AnalysisReport r = reportFor(twoWayMarket(0.97, 0.03));
             r.facts = MarketFacts{};
             r.facts->game = MarketFacts::GameState::finished;
             return r;
         },
         Kind::thinEvidence, "This game has finished.",
         "The market is waiting to settle. The price reflects the result, not the news.", std::nullopt, 0, true,
         "Live"},
        {"2. a pick wins over a veto",
         [] {
             AnalysisReport r = reportFor(twoWayMarket(0.5, 0.5));
             // The pick is for the second outcome, and 0.5 less 0.42 gives the 8 points in the
             // reason. The veto set next to it is the one that decides the following row, where
             // there is no pick.
             r.pick = pickOf(1, "No", 0.42, 0.5);
             r.fair.vetoReason = "Resolution rules look risky: see note";
             return r;
         },
         Kind::buy, "Buy No at 42¢.", "No looks underpriced by about 8 points, enough to clear the fee and the spread.",
         "No at 42¢", 8, false, "Buy"},
        {"3. a veto",
         [] {
             AnalysisReport r = reportFor(twoWayMarket(0.5, 0.5));
             r.fair.vetoReason = "Resolution rules look risky: see note";
             return r;
         },
         Kind::rulesTrap, "Read the rules first.", "Resolution rules look risky: see note", std::nullopt, 0, false,
         "Rules risk"},
        {"4. too costly, with a limit idea",
         [] {
             Market m = twoWayMarket(0.40, 0.60);
             // The ask of 46¢ lies 6 points above the 40¢ price, which makes the market too
             // costly. With a bid at 43¢ the reason can also offer a limit order one cent higher,
             // at 44¢. TooCostlyRule repeats this market without a bid, and there the limit
             // sentence is missing.
             m.bestBid = 0.43;
             m.bestAsk = 0.46;
             return reportFor(m);
         },
         Kind::tooCostly, "Too costly to trade.",
         "Yes is priced at 40¢, but buying it costs 46¢ a share after the spread and fee: 6.0¢ you'd have to win back "
         "before making anything. A limit order at 44¢ would cost 44¢ if a seller takes it.",
         std::nullopt, 0, false, "Costly"},
        {"5. the news leans toward the first outcome",
         [] {
             AnalysisReport r = reportFor(twoWayMarket(0.5, 0.5));
             // The three shares stand for more likely, no change and less likely. They choose the
             // direction, while the news step supplies the size. A shift of 1.4 points is worded
             // as "a little more likely"; the 4-point shift in NewsReading drops "a little".
             r.decisions = decisionsWith(0.7, 0.2, 0.1);
             r.fair.steps.push_back(newsStep(0.514));
             return r;
         },
         Kind::newsLeans, "The news leans Yes.",
         std::string("The sources make Yes look a little more likely than its 50% price. Taken at face value, the "
                     "news puts it nearer 51%. If you act on it, the side it favours is Yes at 50¢ a share, fee "
                     "included.") +
             kLean,
         "Yes at 50¢", 1.4, false, "Leans Yes"},
        {"6. a sharp move",
         [] {
             AnalysisReport r = reportFor(twoWayMarket(0.62, 0.38));
             // A rise of 0.12 to a price of 0.62 puts the start at 50%. No facts are set, so the
             // day's move is taken from the momentum signal.
             r.signals.momentum = 0.12;
             return r;
         },
         Kind::thinEvidence, "The price just jumped.",
         "Yes went from 50% to 62% in the last day. None of the stories I found came out in the last 24 hours, so I "
         "haven't found what moved it. Find out what drove the move before you trade.",
         std::nullopt, 0, false, "Big move"},
        {"7. thin news",
         [] {
             AnalysisReport r = reportFor(twoWayMarket(0.5, 0.5));
             r.sources = {source(1, Source::Kind::rules), source(2, Source::Kind::headline),
                          source(3, Source::Kind::headline)};
             // The only claim cites source 1, which is a rules source and doesn't count as news.
             // Two headlines were read, but no news claim is left, so the evidence is thin.
             r.judgement = judgementWith({claim(Stance::supports, 1)});
             return r;
         },
         Kind::thinEvidence, "Not enough news to go on.",
         "I read 2 headlines and none of them says anything I could quote about this exact question, so the price is "
         "the best guide there is. Skip it unless you know something the market doesn't.",
         std::nullopt, 0, false, "Thin news"},
        {"8. fair, with the news reading's note",
         [] {
             // The reading favours Yes as clearly as in the lean row, but at 96¢ at most 4¢ a
             // share can still be won. The verdict stays fair and its reason carries a note about
             // the news.
             AnalysisReport r = reportFor(twoWayMarket(0.96, 0.04));
             r.decisions = decisionsWith(0.7, 0.2, 0.1);
             return r;
         },
         Kind::fair, "Fair price. Nothing to do.",
         "The news points to Yes, but Yes already costs 96¢ a share. There's almost nothing left to win.",
         std::nullopt, 0, false, "Fair price"},
        {"8. fair, without AI",
         [] { return reportFor(twoWayMarket(0.5, 0.5)); }, Kind::fair, "The price looks fair.",
         std::string("I quoted 0 lines from 0 headlines.") + kNoSignal, std::nullopt, 0,
         false, "Fair price"},
    };
    for (const auto& row : rows) check(row, clock);
}

TEST(Verdict, GameStates) {
    testing::PinnedLocale pin;
    testing::FakeClock clock(analysedAt());
    const Row rows[] = {
        {"a live game without start or score",
         [] {
             AnalysisReport r = reportFor(twoWayMarket(0.5, 0.5));
             r.facts = MarketFacts{};
             r.facts->game = MarketFacts::GameState::live;
             return r;
         },
         Kind::thinEvidence, "This game is live.",
         "The price now moves with the game, so news from before the start doesn't apply. Only trade on what you're "
         "watching.",
         std::nullopt, 0, true, "Live"},
        {"a live game that started yesterday",
         [] {
             AnalysisReport r = reportFor(twoWayMarket(0.5, 0.5));
             r.facts = MarketFacts{};
             r.facts->game = MarketFacts::GameState::live;
             // The clock stands at the analysis time here. A start 26 hours back is worded as
             // "yesterday" rather than as a number of hours.
             r.facts->startsAt = analysedAt() - 26h;
             return r;
         },
         Kind::thinEvidence, "This game is live.",
         "It started yesterday. The price now moves with the game, so news from before the start doesn't apply. Only "
         "trade on what you're watching.",
         std::nullopt, 0, true, "Live"},
        {"an upcoming game decides nothing",
         [] {
             AnalysisReport r = reportFor(twoWayMarket(0.5, 0.5));
             r.facts = MarketFacts{};
             // An upcoming game must not stop the later rules, so the pick still decides: 0.6 less
             // 0.5 is 10 points.
             r.facts->game = MarketFacts::GameState::upcoming;
             r.pick = pickOf(0, "Yes", 0.5, 0.6);
             return r;
         },
         Kind::buy, "Buy Yes at 50¢.", "Yes looks underpriced by about 10 points, enough to clear the fee and the spread.",
         "Yes at 50¢", 10, false, "Buy"},
    };
    for (const auto& row : rows) check(row, clock);
}

// A market is too costly when buying costs at least five points more than the price, or 15% of the
// price unless the price is very low. A gap of 4 points on 40¢ is only 10%, so it passes both
// tests. The rule applies to known venues with two outcomes.
TEST(Verdict, TooCostlyRule) {
    struct Case {
        const char* name;
        double p0;
        std::optional<double> ask;
        Venue venue;
        std::size_t outcomes;
        bool costly;
    };
    // In doubles 0.45 - 0.40 comes out slightly below 0.05, so the first row holds only if the
    // comparison allows for rounding. In the 0.02 row the gap is half the price but just one
    // point, so the percentage must be ignored there.
    const Case cases[] = {
        {"a gap of five points computed as 0.45 - 0.40", 0.40, 0.45, Venue::polymarket, 2, true},
        {"a gap of four points", 0.40, 0.44, Venue::polymarket, 2, false},
        {"15% of a cheap price", 0.10, 0.115, Venue::kalshi, 2, true},
        {"at 0.02 only the five-point gap counts", 0.02, 0.03, Venue::polymarket, 2, false},
        {"never on an unknown venue", 0.40, 0.50, Venue::other, 2, false},
        {"never with three outcomes", 0.40, 0.50, Venue::polymarket, 3, false},
        {"never with one outcome", 0.40, 0.50, Venue::polymarket, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Market m = twoWayMarket(c.p0, 1 - c.p0);
        m.venue = c.venue;
        m.bestAsk = c.ask;
        // The rows with one and three outcomes have a ten-point gap, far past the limit, so only
        // the number of outcomes can keep them from being too costly.
        if (c.outcomes == 3) m.outcomes.push_back({"Draw", 0.1, std::nullopt});
        if (c.outcomes == 1) m.outcomes.pop_back();
        EXPECT_EQ(Verdict::of(reportFor(m)).kind == Kind::tooCostly, c.costly);
    }
    Market noIdea = twoWayMarket(0.40, 0.60);
    noIdea.bestAsk = 0.46;
    EXPECT_EQ(Verdict::of(reportFor(noIdea)).reason,
              "Yes is priced at 40¢, but buying it costs 46¢ a share after the spread and fee: 6.0¢ you'd have to win "
              "back before making anything.");
}

TEST(Verdict, FeesAtAnUnstatedRateAreSaid) {
    // Priced at no fee this market would look cheap to buy; with the rate unknown it says why
    // there is no pick instead.
    Market market = twoWayMarket(0.40, 0.60);
    // No bid or ask is set, so the flag alone makes the difference. The verdict shares its kind
    // with a wide spread but has its own title, which is why the check after clearing the flag
    // compares titles.
    market.feesUnstated = true;
    const Verdict verdict = Verdict::of(reportFor(market));
    EXPECT_EQ(verdict.kind, Kind::tooCostly);
    EXPECT_EQ(verdict.title, "Fees unknown.");
    EXPECT_EQ(verdict.reason,
              "Fees apply to this market at a rate the venue did not state, so no edge can be claimed here.");
    market.feesUnstated = false;
    EXPECT_NE(Verdict::of(reportFor(market)).title, "Fees unknown.");
}

TEST(Verdict, NewsReading) {
    struct Case {
        const char* name;
        std::function<AnalysisReport()> report;
        Kind kind;
        std::string title;
        std::string reason;
        const char* tag;
    };
    // Starts from a 60/40 market with other names than Yes and No. Without a lead there is no news
    // step, so the reading has a direction but no measured shift.
    auto lakers = [](double more, double same, double less, std::optional<double> lead) {
        AnalysisReport r = reportFor(twoWayMarket(0.6, 0.4, "Lakers", "Celtics"));
        r.decisions = decisionsWith(more, same, less);
        if (lead) r.fair.steps.push_back(newsStep(*lead));
        return r;
    };
    const Case cases[] = {
        {"against a first outcome named Lakers", [&] { return lakers(0.1, 0.3, 0.6, 0.58); }, Kind::newsLeans,
         "The news leans against Lakers.",
         std::string("The sources make Lakers look a little less likely than its 60% price. Taken at face value, the "
                     "news puts it nearer 58%. If you act on it, the side it favours is Celtics at 40¢ a share, fee "
                     "included.") +
             kLean,
         "Against Lakers"},
        {"toward Lakers by three points or more", [&] { return lakers(0.6, 0.3, 0.1, 0.64); }, Kind::newsLeans,
         "The news leans Lakers.",
         std::string("The sources make Lakers look more likely than its 60% price. Taken at face value, the news puts "
                     "it nearer 64%. If you act on it, the side it favours is Lakers at 60¢ a share, fee included.") +
             kLean,
         "Leans Lakers"},
        {"a tie counts as against (a stored triple, not normalised)", [&] { return lakers(0.55, 0.0, 0.55, 0.58); },
         Kind::newsLeans, "The news leans against Lakers.", "", "Against Lakers"},
        {"one outcome: the other side is No with no act",
         [] {
             Market m = twoWayMarket(0.3, 0.7);
             // With the second outcome removed there is no price for the other side, so the reason
             // names nothing to buy. The lean stands even without a news step, whereas the two-way
             // market without one ends in the nudge note.
             m.outcomes.pop_back();
             AnalysisReport r = reportFor(m);
             r.decisions = decisionsWith(0.2, 0.2, 0.6);
             return r;
         },
         Kind::newsLeans, "The news leans against Yes.",
         std::string("The sources make Yes look a little less likely than its 30% price.") + kLean, "Leans No"},
        {"no news step ends in the nudge note", [&] { return lakers(0.7, 0.2, 0.1, std::nullopt); }, Kind::fair,
         "Fair price. Nothing to do.",
         "The news nudges it towards Lakers, but by less than the 0.0¢ it costs to trade. Nothing to act on.",
         "Fair price"},
        {"a shift smaller than the cost to trade",
         [&] {
             // The step shifts the price by 1.5 points, while buying at 0.62 costs 2.0¢ over the
             // 0.60 price. A lean has to exceed that cost, so only a note remains.
             AnalysisReport r = lakers(0.7, 0.2, 0.1, 0.615);
             r.market.bestAsk = 0.62;
             return r;
         },
         Kind::fair, "Fair price. Nothing to do.",
         "The news nudges it towards Lakers, but by less than the 2.0¢ it costs to trade. Nothing to act on.",
         "Fair price"},
        {"quotes the other way",
         [&] {
             AnalysisReport r = lakers(0.7, 0.2, 0.1, 0.62);
             r.sources = {source(1, Source::Kind::headline)};
             // The single quote opposes Lakers while the shares favour them. Such a conflict
             // cancels the lean, though the shift of 2 points is as large as in the first row.
             r.judgement = judgementWith({claim(Stance::opposes, 1)});
             return r;
         },
         Kind::fair, "Fair price. Nothing to do.",
         "The quotes I found point the other way from the AI's overall reading, so I'm not calling a lean.",
         "Fair price"},
        {"already priced in: a small shift after a three-point day",
         [&] {
             AnalysisReport r = lakers(0.7, 0.2, 0.1, 0.62);
             r.facts = MarketFacts{};
             // The price already rose 3 points in the day, more than the 2 points the news would
             // add, so the news counts as priced in.
             r.facts->move24h = 0.63 - 0.60;
             return r;
         },
         Kind::fair, "Fair price. Nothing to do.",
         "The news points to Lakers, but its price already moved 3 points that way in the last day. It's likely "
         "priced in.",
         "Fair price"},
        {"already priced in: a day move as large as the shift",
         [&] {
             AnalysisReport r = lakers(0.1, 0.2, 0.7, 0.55);
             // Without facts the momentum serves as the day's move. It is measured on the first
             // outcome, so a fall is a move toward Celtics, and its 5 points match the shift from
             // 0.60 to 0.55.
             r.signals.momentum = -0.05;
             return r;
         },
         Kind::fair, "Fair price. Nothing to do.",
         "The news points to Celtics, but its price already moved 5 points that way in the last day. It's likely "
         "priced in.",
         "Fair price"},
        {"a sharp move drops the note",
         [&] {
             AnalysisReport r = lakers(0.7, 0.2, 0.1, std::nullopt);
             // The same report without this line ends in the nudge note. A ten-point day is tested
             // before the fair verdict, so the warning about the jump replaces the note.
             r.signals.momentum = 0.1;
             return r;
         },
         Kind::thinEvidence, "The price just jumped.",
         "Lakers went from 50% to 60% in the last day. None of the stories I found came out in the last 24 hours, so "
         "I haven't found what moved it. Find out what drove the move before you trade.",
         "Big move"},
        {"a basic tier is not read", [&] {
             AnalysisReport r = lakers(0.7, 0.2, 0.1, 0.64);
             // These shares with a 4-point shift would be enough for a lean. The basic tier makes
             // the verdict ignore the decisions altogether, so not even a note about the news
             // appears.
             r.decisions->tier = AITier::basic;
             return r;
         },
         Kind::fair, "The price looks fair.", "", "Fair price"},
        {"sources off the question are not read", [&] {
             AnalysisReport r = lakers(0.7, 0.2, 0.1, 0.64);
             r.decisions->relevance = AIDecisions::Relevance{0.2, 0.2, 0.6};
             return r;
         },
         Kind::fair, "The price looks fair.", "", "Fair price"},
        {"a reading that is not decided enough", [&] { return lakers(0.5, 0.4, 0.1, 0.64); }, Kind::fair,
         "The price looks fair.", "", "Fair price"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Verdict verdict = Verdict::of(c.report());
        EXPECT_EQ(verdict.kind, c.kind);
        EXPECT_EQ(verdict.title, c.title);
        // A row may leave the reason out when only the kind, title and tag matter to it.
        if (!c.reason.empty()) {
            EXPECT_EQ(verdict.reason, c.reason);
        }
        EXPECT_EQ(verdict.shortTag(), c.tag);
    }
}

TEST(Verdict, ThinNewsOpenings) {
    struct Case {
        const char* name;
        std::size_t headlines;
        std::size_t claims;
        const char* opening;
    };
    // Missing headlines take precedence over weak evidence: the first row also has one low-quality
    // claim, yet its opening speaks only of the absent news. The other two rows fix the verb,
    // "touches" for one line and "touch" for two.
    const Case cases[] = {
        {"no headlines", 0, 1, "I found no recent news on this question"},
        {"one weak line", 2, 1, "Only 1 line from 2 headlines touches this question, and the evidence is weak"},
        {"two weak lines", 1, 2, "Only 2 lines from 1 headline touch this question, and the evidence is weak"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AnalysisReport r = reportFor(twoWayMarket(0.5, 0.5));
        r.sources = {source(1, Source::Kind::page)};
        for (std::size_t i = 0; i < c.headlines; ++i) {
            // Id 1 is taken by the page, so the headlines start at 2. The claims cite that page,
            // which shows that a page can supply news lines without being counted as a headline.
            r.sources.push_back(source(static_cast<std::int64_t>(i + 2), Source::Kind::headline));
        }
        // Identical claims will do, because the lines are counted and not compared with each
        // other.
        r.judgement = judgementWith(std::vector<AIJudgement::Claim>(c.claims, claim(Stance::supports, 1)),
                                    AIJudgement::Level::low);
        const Verdict verdict = Verdict::of(r);
        EXPECT_EQ(verdict.title, "Not enough news to go on.");
        EXPECT_EQ(verdict.reason, std::string(c.opening) +
                                      ", so the price is the best guide there is. Skip it unless you know something "
                                      "the market doesn't.");
    }
}

TEST(Verdict, KindRawValues) {
    // Each kind must survive the trip to its raw value and back. Going through allKinds brings in
    // a new kind as soon as it is listed there.
    for (const Kind kind : Verdict::allKinds) {
        EXPECT_EQ(VerdictKindInfo::fromRaw(VerdictKindInfo::rawValue(kind)), kind);
    }
    // The round trip would still pass if both directions changed their spelling together, so one
    // raw value is fixed as a literal.
    EXPECT_EQ(std::string(VerdictKindInfo::rawValue(Kind::thinEvidence)), "thinEvidence");
    // "Buy" is the tag shown for a pick, not a raw value. An unknown text has to give no kind at
    // all instead of falling back to one.
    EXPECT_FALSE(VerdictKindInfo::fromRaw("Buy"));
    EXPECT_FALSE(VerdictKindInfo::fromRaw(""));
}

}  // namespace
}  // namespace ondrika
