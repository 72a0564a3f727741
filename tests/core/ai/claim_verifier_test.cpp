/*
 * Tests the checks that a model's judgement goes through before it is shown. A claim survives only
 * if its quote is found in the source it cites; the surviving claims then decide whether the lean
 * stands, which citations the summary may keep and whether a rules risk is still justified. The
 * market and its facts are optional inputs that switch on further filters for claims and summary.
 * The helpers are tested alone first where possible, and verify() is then run on whole judgements
 * to show how their results combine.
 */
#include "core/ai/claim_verifier.h"

#include <gtest/gtest.h>

#include "support/time_at.h"

namespace ondrika {
namespace {

using Claim = AIJudgement::Claim;
using Stance = AIJudgement::Stance;
using Strength = AIJudgement::Strength;
using Level = AIJudgement::Level;
using testing::at;

// Shared by most tests below, which depend on the exact wording and figures. Claims cite the id in
// the first field, not the position, so sources[2] is source 3. The line break in source 2 parts
// the headline from its excerpt.
const std::vector<Source> sources = {
    {1, Source::Kind::rules, "Resolution rules",
     "Resolves Yes if the Binance BTC/USDT close on March 31 is above $70,000. Resolution may be delayed if the "
     "exchange is down.",
     std::nullopt, std::nullopt},
    {2, Source::Kind::headline, "Coin Ledger",
     "Spot bitcoin funds saw their largest outflows since January - Coin Ledger\nFunds lost $420 million on Friday, "
     "while the price fell 4.1% over the day.",
     "https://n/2", at("2026-03-01T09:00:00Z")},
    {3, Source::Kind::headline, "Market Wire", "Analysts see bitcoin range-bound through March - Market Wire",
     "https://n/3", at("2026-02-28T09:00:00Z")},
    {4, Source::Kind::page, "Exchange notice",
     "Binance will run scheduled maintenance on March 30 from 02:00 to 04:00 UTC.", "https://p/4", std::nullopt},
};

// Outcomes are numbered from 1 in leans and stances: Yes is 1 and No is 2. Having exactly two
// matters, because a claim against one can then count for the other.
Market bitcoinMarket() {
    Market market;
    market.question = "Will Bitcoin be above $70,000 on March 31?";
    market.outcomes = {{"Yes", 0.31, std::nullopt}, {"No", 0.69, std::nullopt}};
    return market;
}

// Builds a judgement with a moderate lean to outcome 1 unless told otherwise. It leaves
// stanceOutcome unset, so a test whose stances refer to another outcome than the lean has to set
// it. A lean of 0 stands for no lean.
AIJudgement judgement(std::vector<Claim> claims, std::int64_t lean = 1, Strength strength = Strength::moderate) {
    AIJudgement j;
    j.summary = "Funds saw outflows.";
    j.leanOutcome = lean;
    j.leanStrength = strength;
    j.newsMaterial = true;
    j.claims = std::move(claims);
    j.evidenceQuality = Level::medium;
    return j;
}

TEST(ClaimVerifier, NormalizeKeepsLettersMarksNumbersAndMoney) {
    struct Case {
        const char* text;
        const char* normalized;
    };
    // Punctuation turns into a space and runs of spaces shrink to one, so the curly apostrophe
    // gives "it s". The point in 1.5 and the signs $ and % stay because they change a figure's
    // meaning. A combining accent is kept as it is, and a byte that is not valid UTF-8 separates
    // words like a space. The last literal is split because B is a hex digit and would otherwise
    // join the \xff escape.
    const Case cases[] = {
        {"It’s “fine” — really,   OK?", "it s fine really ok"},
        {"$1.5bn, up 3.5%!", "$1.5bn up 3.5%"},
        {"  Café ÜBER naïve\u0301 ", "café über naïve\u0301"},
        {"\n\t", ""},
        {"", ""},
        {"A\xff" "B", "a b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ClaimVerifier::normalize(c.text), c.normalized);
    }
}

TEST(ClaimVerifier, AQuoteMustOccurInTheSourceItCites) {
    struct Case {
        const char* name;
        std::int64_t sourceID;
        const char* quote;
        bool supported;
    };
    // Quote and source are compared in normalized form, which is why case, quotation marks and a
    // line break do not matter. Very short quotes prove little: two words pass only for a headline
    // and only if they are long enough, as "largest outflows" does and "saw their" does not. Rules
    // and pages refuse two words, while three words of the page pass.
    const Case cases[] = {
        {"the exact words", 2, "funds saw their largest outflows since January", true},
        {"case, curly quotes, dashes, commas and spaces differ", 2,
         "FUNDS   saw their “largest” outflows — since, January", true},
        {"across the headline and its excerpt", 2, "since January Coin Ledger Funds lost $420 million", true},
        {"one word changed", 2, "funds saw their biggest outflows since January", false},
        {"found only in another source", 3, "funds saw their largest outflows since January", false},
        {"an unknown source", 9, "funds saw their largest outflows since January", false},
        {"two long words of a headline", 2, "largest outflows", true},
        {"two short words of a headline", 2, "saw their", false},
        {"two long words of the rules", 1, "Resolution may", false},
        {"two long words of a page", 4, "scheduled maintenance", false},
        {"three words of a page", 4, "run scheduled maintenance", true},
        {"an empty quote", 2, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The claim's own text and stance are the same in each case; only the cited source and the
        // quote vary.
        EXPECT_EQ(ClaimVerifier::isSupported({"t", Stance::supports, c.sourceID, c.quote}, sources), c.supported);
    }
}

TEST(ClaimVerifier, AQuoteMatchesOnlyWholeWords) {
    const std::vector<Source> senate = {
        {2, Source::Kind::headline, "Capitol Wire",
         "Senate is unlikely to pass the bill before the recess, aides say - Capitol Wire\nLeaders expect the "
         "vote in June.\nThe bill's backers won 17% more support.\nGrowth was 0.7% in May",
         "https://n/2", at("2026-03-01T09:00:00Z")},
    };
    struct Case {
        const char* name;
        const char* quote;
        bool supported;
    };
    // A plain substring search would find "likely" inside "unlikely" and turn the meaning round,
    // so both ends of a quote must fall on word boundaries. Numbers follow the same idea: "7%" may
    // not start inside "17%", and "0" may not end before ".7". "0.7" without its percent sign is
    // accepted, since the number itself is whole.
    const Case cases[] = {
        {"the start of a word left out", "likely to pass the bill before the recess", false},
        {"the whole word", "unlikely to pass the bill before the recess", true},
        {"the end of a word left out", "Senate is unlikely to pass the bi", false},
        {"at the very start of the source", "Senate is unlikely to pass", true},
        {"at the very end of the source", "Growth was 0.7% in May", true},
        {"the end of the source cut inside a word", "Growth was 0.7% in Ma", false},
        {"next to punctuation", "before the recess aides say", true},
        {"across a line break", "Capitol Wire Leaders expect the vote", true},
        {"a number cut at its front", "7% more support", false},
        {"a number cut after its point", "Growth was 0.7", true},
        {"a number cut before its decimals", "Growth was 0", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ClaimVerifier::isSupported({"t", Stance::supports, 2, c.quote}, senate), c.supported);
    }

    // A quote that reverses its source backs nothing: the claim goes and the lean with it.
    AIJudgement j = judgement({{"Passes", Stance::supports, 2, "likely to pass the bill before the recess"}});
    const AIJudgement verified = ClaimVerifier::verify(j, senate, std::nullopt, std::nullopt);
    EXPECT_TRUE(verified.claims.empty());
    // The lean goes because its only claim was dropped, even though no market is given.
    EXPECT_EQ(verified.droppedClaims, 1);
    EXPECT_EQ(verified.leanStrength, Strength::none);
}

TEST(ClaimVerifier, CountsOnlyUnfoundQuotesAsDropped) {
    AIJudgement j = judgement({
        {"Funds saw outflows", Stance::opposes, 2, "largest outflows since January"},
        {"Invented", Stance::opposes, 2, "funds gained a record amount on Friday"},
        {"From the rules", Stance::opposes, 1, "Resolution may be delayed if the exchange is down"},
        {"Range-bound", Stance::opposes, 3, "see bitcoin range-bound through March"},
    }, 2);
    // Set apart from the lean of 2, so the opposing claims can be read as backing it.
    j.stanceOutcome = 1;  // the stances are about outcome 1
    j.rulesRisk = Level::high;
    j.rulesNotes = {
        {"Delay clause", Stance::neutral, 1, "Resolution may be delayed if the exchange is down"},
        {"Cites a headline", Stance::neutral, 3, "see bitcoin range-bound through March"},
    };
    const AIJudgement verified = ClaimVerifier::verify(j, sources, std::nullopt, std::nullopt);
    // Four claims came in and two remain. The one citing the rules also leaves the news claims,
    // but its quote is genuine, so it is not counted.
    EXPECT_EQ(verified.droppedClaims, 2);  // the invented quote and the note citing a headline
    ASSERT_EQ(verified.claims.size(), 2u);
    EXPECT_EQ(verified.claims[0].sourceID, 2);
    EXPECT_EQ(verified.claims[1].sourceID, 3);
    ASSERT_EQ(verified.rulesNotes.size(), 1u);
    EXPECT_EQ(verified.rulesNotes[0].text, "Delay clause");
    EXPECT_EQ(verified.rulesRisk, Level::high);
    EXPECT_EQ(verified.summary, j.summary);  // no market: the summary stays as it came
    EXPECT_EQ(verified.stanceOutcome, 1);
    EXPECT_EQ(verified.leanOutcome, 2);  // without a market, claims opposing outcome 1 back outcome 2
}

TEST(ClaimVerifier, ANewsClaimRepeatingARulesNoteGoes) {
    std::vector<Source> withEcho = sources;
    // Index 2 is source 3. The headline now repeats the delay clause, so the claim's quote is
    // really found there and only the repetition can remove it.
    withEcho[2].text = "Exchange says resolution may be delayed if the exchange is down - Market Wire";
    // The extra comma in the first quote vanishes in normalization, so it still equals the quote
    // of the rules note.
    AIJudgement j = judgement({{"Delay", Stance::supports, 3, "Resolution may be delayed, if the exchange is down"},
                               {"Outflows", Stance::supports, 2, "largest outflows since January"}});
    j.rulesNotes = {{"Delay clause", Stance::neutral, 1, "resolution may be delayed if the exchange is down"}};
    const AIJudgement verified = ClaimVerifier::verify(j, withEcho, std::nullopt, std::nullopt);
    ASSERT_EQ(verified.claims.size(), 1u);
    EXPECT_EQ(verified.claims[0].text, "Outflows");
    // A repeated quote is removed without being counted, because it was found in its source.
    EXPECT_EQ(verified.droppedClaims, 0);
}

TEST(ClaimVerifier, ClaimsThatAreNotEvidenceStayOnlyAsContext) {
    std::vector<Source> gameSources = {
        {1, Source::Kind::headline, "Daily Sport", "Riverside are 6.5-point favourites at home - Daily Sport",
         "https://s/1", std::nullopt},
        {2, Source::Kind::headline, "Daily Sport", "Bettors pile onto Riverside before the final - Daily Sport",
         "https://s/2", std::nullopt},
        {3, Source::Kind::headline, "City Courier", "Harbor City captain ruled out with knee injury", "https://s/3",
         std::nullopt},
    };
    Market game;
    game.question = "Riverside vs. Harbor City";
    game.outcomes = {{"Riverside", 0.55, std::nullopt}, {"Harbor City", 0.45, std::nullopt}};
    // Three sorts of claim: betting odds that take a side, betting talk that is already neutral,
    // and a real event. Only the first has to change.
    AIJudgement j = judgement({
        {"Riverside favoured", Stance::supports, 1, "Riverside are 6.5-point favourites at home"},
        {"Bettors like Riverside", Stance::neutral, 2, "Bettors pile onto Riverside before the final"},
        {"Captain out for Harbor City", Stance::supports, 3, "Harbor City captain ruled out with knee injury"},
    });
    const AIJudgement verified = ClaimVerifier::verify(j, gameSources, game, std::nullopt);
    ASSERT_EQ(verified.claims.size(), 3u);
    // The odds claim keeps its source and quote but loses its words and its side, so it can no
    // longer back the lean.
    EXPECT_EQ(verified.claims[0], (Claim{"", Stance::neutral, 1, "Riverside are 6.5-point favourites at home"}));
    // A neutral claim is never sent to the filter: it keeps its words.
    EXPECT_EQ(verified.claims[1].text, "Bettors like Riverside");
    EXPECT_EQ(verified.claims[2].text, "Captain out for Harbor City");
    // Counts claims that were turned neutral here, so the one that arrived neutral is left out.
    EXPECT_EQ(verified.contextOnly, 1);
    EXPECT_EQ(verified.droppedClaims, 0);
    EXPECT_EQ(verified.leanOutcome, 1);  // the captain's injury still backs the lean

    // Without a market nothing is sent to the filter.
    const AIJudgement unfiltered = ClaimVerifier::verify(j, gameSources, std::nullopt, std::nullopt);
    EXPECT_EQ(unfiltered.claims[0].stance, Stance::supports);
    // The count is absent rather than zero when no claim was demoted; callers have to check for a
    // value before reading it.
    EXPECT_FALSE(unfiltered.contextOnly.has_value());
}

TEST(ClaimVerifier, AnOldPriceLevelIsContextOnlyWithTheFactsSpotPrice) {
    const std::vector<Source> levelSources = {
        {1, Source::Kind::headline, "Coin Ledger", "Bitcoin could revisit $45k before the summer - Coin Ledger",
         "https://n/1", std::nullopt}};
    // The level in the quote, $45k, lies a quarter below the spot price of 60000 set below.
    AIJudgement j = judgement({{"Could fall", Stance::opposes, 1, "Bitcoin could revisit $45k before the summer"}}, 2);
    MarketFacts facts;
    facts.spot = SpotPrice();
    facts.spot->name = "Bitcoin";
    facts.spot->price = 60000;
    EXPECT_EQ(ClaimVerifier::verify(j, levelSources, bitcoinMarket(), facts).contextOnly, 1);
    // Without facts there is no spot price to compare the level with, so the same claim keeps its
    // side.
    EXPECT_FALSE(ClaimVerifier::verify(j, levelSources, bitcoinMarket(), std::nullopt).contextOnly.has_value());
}

TEST(ClaimVerifier, AParaphraseThatAddsFactsLosesItsWords) {
    // The same quote stands behind three wordings. $900 million and Fidelity occur in neither the
    // quote nor the source, while the second wording repeats the quote exactly.
    AIJudgement j = judgement({
        {"Funds lost $900 million on Friday", Stance::opposes, 2, "Funds lost $420 million on Friday"},
        {"Funds lost $420 million on Friday", Stance::opposes, 2, "Funds lost $420 million on Friday"},
        {"Fidelity saw outflows", Stance::opposes, 2, "Funds lost $420 million on Friday"},
    }, 2);
    const AIJudgement verified = ClaimVerifier::verify(j, sources, bitcoinMarket(), std::nullopt);
    ASSERT_EQ(verified.claims.size(), 3u);
    // Only the wording is taken away. The quote is genuine, so the claim keeps its stance and is
    // not counted as dropped.
    EXPECT_EQ(verified.claims[0], (Claim{"", Stance::opposes, 2, "Funds lost $420 million on Friday"}));
    EXPECT_EQ(verified.claims[1].text, "Funds lost $420 million on Friday");
    EXPECT_EQ(verified.claims[2].text, "");
    EXPECT_FALSE(verified.contextOnly.has_value());
    EXPECT_EQ(verified.droppedClaims, 0);
}

// A lean needs at least one kept claim for it and no more against it than for it. Otherwise both
// the outcome and the strength are reset.
TEST(ClaimVerifier, TheLeanIsWithdrawnUnlessTheKeptClaimsBackIt) {
    const Claim supports{"s", Stance::supports, 2, "largest outflows since January"};
    const Claim opposes{"o", Stance::opposes, 3, "see bitcoin range-bound through March"};
    const Claim neutral{"n", Stance::neutral, 3, "see bitcoin range-bound through March"};
    // The words occur in no source, so this claim is gone before the sides are counted.
    const Claim unfound{"u", Stance::supports, 3, "bitcoin will surely rally"};
    // A third outcome breaks the rule that evidence against one outcome speaks for the other.
    Market three = bitcoinMarket();
    three.outcomes.push_back({"Maybe", 0.1, std::nullopt});
    struct Case {
        const char* name;
        AIJudgement judgement;
        std::optional<Market> market;
        std::int64_t lean;
        Strength strength;
    };
    // In the first case one claim backs the lean and two oppose it, so it falls to 0. One against
    // one is enough to keep it. Neutral claims count for neither side, so a judgement left with
    // only those loses its lean.
    const Case cases[] = {
        {"one for, two against", judgement({supports, opposes, opposes}), bitcoinMarket(), 0, Strength::none},
        {"a tie keeps the lean", judgement({supports, opposes}), bitcoinMarket(), 1, Strength::moderate},
        {"no claim that takes a side", judgement({neutral}), bitcoinMarket(), 0, Strength::none},
        {"the only backing claim's quote was not found", judgement({unfound, neutral}), bitcoinMarket(), 0,
         Strength::none},
        {"a lean to outcome 2 backed by claims for it", judgement({supports}, 2), bitcoinMarket(), 2,
         Strength::moderate},
        {"a lean to outcome 2 backed by claims against outcome 1",
         [&] {
             AIJudgement j = judgement({opposes}, 2);
             // The stance is measured against outcome 1 while the lean is to 2; with two outcomes
             // the opposing claim therefore counts as support.
             j.stanceOutcome = 1;
             return j;
         }(),
         bitcoinMarket(), 2, Strength::moderate},
        {"opposing claims back nothing on three outcomes", judgement({opposes}, 2), three, 0, Strength::none},
        {"no lean to withdraw", judgement({opposes}, 0, Strength::none), bitcoinMarket(), 0, Strength::none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const AIJudgement verified = ClaimVerifier::verify(c.judgement, sources, c.market, std::nullopt);
        EXPECT_EQ(verified.leanOutcome, c.lean);
        EXPECT_EQ(verified.leanStrength, c.strength);
        // The expected value comes from the judgement before verification, because a lean reset to
        // 0 must not change which outcome the stances refer to.
        EXPECT_EQ(verified.stanceOutcome, c.judgement.stanceReference());
    }
}

TEST(ClaimVerifier, TheReferenceOutcomeStaysWhenTheLeanGoes) {
    AIJudgement j = judgement({{"o", Stance::opposes, 3, "see bitcoin range-bound through March"}}, 2);
    j.stanceOutcome = 2;  // as the parser sets it for a lean to outcome 2
    // Relative to outcome 2 the claim now supports, so the lean to 2 has one backer and stays.
    j.claims[0].stance = Stance::supports;
    const AIJudgement verified = ClaimVerifier::verify(j, sources, bitcoinMarket(), std::nullopt);
    EXPECT_EQ(verified.leanOutcome, 2);
    EXPECT_EQ(verified.stanceOutcome, 2);
    // With no claims left the lean loses its backing, yet the reference outcome must survive.
    j.claims.clear();
    const AIJudgement withdrawn = ClaimVerifier::verify(j, sources, bitcoinMarket(), std::nullopt);
    EXPECT_EQ(withdrawn.leanOutcome, 0);
    EXPECT_EQ(withdrawn.stanceOutcome, 2);
}

TEST(ClaimVerifier, RulesRiskFallsWithoutASurvivingNote) {
    AIJudgement j = judgement({});
    j.rulesRisk = Level::high;
    // The quote is not in the rules, so the note is dropped and nothing is left to justify the
    // high risk.
    j.rulesNotes = {{"Invented", Stance::neutral, 1, "the rules allow the committee full discretion"}};
    EXPECT_EQ(ClaimVerifier::verify(j, sources, std::nullopt, std::nullopt).rulesRisk, Level::low);
    j.rulesNotes.push_back({"Delay", Stance::neutral, 1, "Resolution may be delayed if the exchange is down"});
    const AIJudgement kept = ClaimVerifier::verify(j, sources, std::nullopt, std::nullopt);
    EXPECT_EQ(kept.rulesRisk, Level::high);
    // The invented note is still in the list and is dropped again, but one genuine note is enough
    // to keep the risk as given.
    EXPECT_EQ(kept.droppedClaims, 1);
}

TEST(ClaimVerifier, PercentagesAsWritten) {
    // A space before the sign and the word "percent" both come out as a plain %, which lets
    // differently written figures be compared. Percentage points are a difference between rates,
    // so the 7 is left out. The full stop after 40% does not get in the way.
    EXPECT_EQ(ClaimVerifier::percentages("Rates of 3.5 % and 12 percent, not 7 percentage points or 40%."),
              (std::vector<std::string>{"3.5%", "12%", "40%"}));
    EXPECT_EQ(ClaimVerifier::percentages("no figures"), std::vector<std::string>{});
}

TEST(ClaimVerifier, CitationsKeepOnlyQuotedSources) {
    struct Case {
        const char* name;
        const char* text;
        std::set<std::int64_t> quoted;
        const char* result;
    };
    // Each kept number gets brackets of its own, so "[Sources 2 and 5]" becomes "[2][5]". A
    // citation with nothing left disappears together with the space before it. A bare number in
    // parentheses, such as (2022), is not taken for a citation; the word "source" makes it one.
    // The order is that of the text: "[5,2]" gives "[5][2]" although the set itself is sorted as
    // 2, 5.
    const Case cases[] = {
        {"a bracket list with one quoted", "Funds fled [1, 3].", {3}, "Funds fled [3]."},
        {"a named parenthesis not quoted goes with its space", "Funds fled (source 4).", {3}, "Funds fled."},
        {"a year in parentheses stays", "Since the crash (2022) funds fled.", {}, "Since the crash (2022) funds fled."},
        {"several forms", "A [Sources 2 and 5] b (Source 2 & 3) c [7]", {2, 5}, "A [2][5] b [2] c"},
        {"kept numbers keep their written order", "Both agree [5,2].", {2, 5}, "Both agree [5][2]."},
        {"nothing to clean", "Plain text.", {1}, "Plain text."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ClaimVerifier::citations(c.text, c.quoted), c.result);
    }
}

TEST(ClaimVerifier, TheSummaryKeepsOnlySourcedMarketFigures) {
    struct Case {
        const char* name;
        const char* summary;
        std::set<std::int64_t> quoted;
        const char* result;
    };
    // The check works on whole sentences: one that speaks of the market and gives a percentage
    // found in no source is removed entirely. The turnout sentence has no market words, so its 12
    // percent stays and only the unquoted citation goes. What remains is trimmed and joined with
    // single spaces.
    const Case cases[] = {
        {"market figures not in the sources go", "The market prices Yes at 70%. Funds fled [2].", {2},
         "Funds fled [2]."},
        {"market figures found in the sources stay", "Traders note the price fell 4.1% over the day.", {},
         "Traders note the price fell 4.1% over the day."},
        {"a market figure found only inside a larger one goes", "The market prices Yes at 7%. It held.", {},
         "It held."},
        {"a market figure found only after a decimal point goes", "The market prices Yes at 1%. It held.", {},
         "It held."},
        {"figures without market words stay; unquoted citations go", "Turnout rose 12 percent [2]. It held.", {},
         "Turnout rose 12 percent. It held."},
        {"empty", "", {}, ""},
        {"blank sentences are skipped", "  First.   \n\n  Second!  ", {}, "First. Second!"},
    };
    // The poll adds 17%, and source 2 already has 4.1%. These are the larger figures in which a
    // search for 7% or 1% could wrongly succeed.
    std::vector<Source> withPoll = sources;
    withPoll.push_back({5, Source::Kind::page, "Poll", "Support rose 17% in a week.", "https://p/5", std::nullopt});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ClaimVerifier::checkedSummary(c.summary, bitcoinMarket(), withPoll, c.quoted), c.result);
    }

    AIJudgement j = judgement({{"s", Stance::supports, 2, "largest outflows since January"}});
    j.summary = "Odds imply 70% for Yes. Funds fled [2][3].";
    // Through verify() the quoted sources come from the kept claims, here only source 2, so [3]
    // goes. The odds sentence goes too: the rules mention $70,000, but that is not 70%.
    EXPECT_EQ(ClaimVerifier::verify(j, sources, bitcoinMarket(), std::nullopt).summary, "Funds fled [2].");
}

}  // namespace
}  // namespace ondrika
