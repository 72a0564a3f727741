// What the sources say: the claims grouped by the outcome they favour, the tally, the quotes button
// and the notes under the groups, and each claim's source chip.
#include <gtest/gtest.h>

#include "app/presenters/report/report_evidence.h"
#include "core/analysis/verdict.h"
#include "app/state/report_samples.h"

namespace ondrika::testing {
namespace {

using S = AIJudgement::Stance;

// Claims cite their sources by number, so the report gets the sample sources along with them. In
// that list 1 is the resolution rules and 2 is a news page.
AnalysisReport reportWithClaims(std::vector<AIJudgement::Claim> claims) {
    AnalysisReport report = sampleReport();
    report.sources = sampleSources();
    // A fresh judgement replaces the sample's own, so the outcome fields hold their defaults until
    // a test sets them.
    report.judgement = AIJudgement{};
    report.judgement->claims = std::move(claims);
    return report;
}

// "label:count" per group, for comparing whole groupings at once.
std::vector<std::string> groupShape(const std::vector<AnswerView::ClaimGroup>& groups) {
    std::vector<std::string> shape;
    for (const auto& group : groups) shape.push_back(group.label + ":" + std::to_string(group.claims.size()));
    return shape;
}

TEST(Evidence, ClaimsCitingOnlyTheRulesMakeNoSection) {
    // Both claims cite source 1, the rules. Those don't count as news, so no group is made,
    // whatever the stance.
    const auto report = reportWithClaims({sampleClaim(S::supports, 1), sampleClaim(S::opposes, 1)});
    EXPECT_TRUE(Verdict::newsClaims(report).empty());
    EXPECT_TRUE(AnswerView::claimGroups(report, "Yes").empty());
}

TEST(Evidence, OneGroupHasNoTallyAndTheQuotesButtonOnlyWhenItHidesClaims) {
    const auto one = reportWithClaims({sampleClaim(S::supports, 2)});
    auto groups = AnswerView::claimGroups(one, "Yes");
    EXPECT_EQ(groupShape(groups), std::vector<std::string>{"For Yes:1"});
    // One claim is shown per group, so the hidden number is the news claims less the groups: here
    // 1 - 1 is 0.
    EXPECT_EQ(AnswerView::hiddenCount(1, groups.size()), 0);

    // Three claims, but the last cites the rules and drops out. Two news claims remain in one
    // group, so 2 - 1 = 1 is hidden, and the button's title counts both quotes, not just the
    // hidden one.
    const auto two = reportWithClaims({sampleClaim(S::supports, 2), sampleClaim(S::supports, 3),
                                       sampleClaim(S::supports, 1)});
    groups = AnswerView::claimGroups(two, "Yes");
    EXPECT_EQ(groupShape(groups), std::vector<std::string>{"For Yes:2"});
    const std::size_t news = Verdict::newsClaims(two).size();
    EXPECT_EQ(AnswerView::hiddenCount(news, groups.size()), 1);
    EXPECT_EQ(AnswerView::quotesTitle(news, false), "Show all 2 quotes");
    EXPECT_EQ(AnswerView::quotesTitle(news, true), "Show fewer quotes");
}

TEST(Evidence, ThreeGroupsOfOneShowATallyAndHideNothing) {
    // Given in the reverse of the expected order: the groups come out as for, against and context
    // whatever the order of the claims.
    const auto report = reportWithClaims({sampleClaim(S::neutral, 2), sampleClaim(S::opposes, 3),
                                          sampleClaim(S::supports, 2)});
    const auto groups = AnswerView::claimGroups(report, "Yes");
    EXPECT_EQ(groupShape(groups), (std::vector<std::string>{"For Yes:1", "For No:1", "Context:1"}));
    EXPECT_EQ(groups[0].tint, ReportTint::positive);
    EXPECT_EQ(groups[1].tint, ReportTint::negative);
    EXPECT_EQ(groups[2].tint, ReportTint::faint);
    EXPECT_EQ(AnswerView::hiddenCount(3, groups.size()), 0);
}

TEST(Evidence, OnATwoOutcomeMarketStancesTowardTheSecondLandOnTheirSide) {
    auto report = reportWithClaims({sampleClaim(S::supports, 2, "for"), sampleClaim(S::opposes, 3, "against"),
                                    sampleClaim(S::neutral, 2, "aside")});
    // Stances are now about the second outcome, counting from 1. Supporting it favours No and
    // opposing it favours Yes, so the two texts change sides while the neutral one stays in
    // Context.
    report.judgement->stanceOutcome = 2;
    const auto groups = AnswerView::claimGroups(report, "Yes");
    ASSERT_EQ(groupShape(groups), (std::vector<std::string>{"For Yes:1", "For No:1", "Context:1"}));
    EXPECT_EQ(groups[0].claims[0].text, "against");
    EXPECT_EQ(groups[1].claims[0].text, "for");
    EXPECT_EQ(groups[2].claims[0].text, "aside");
}

// With more than two outcomes, opposing one doesn't favour any particular other, so the groups are
// for and against a single reference outcome.
TEST(Evidence, ManyOutcomesGroupForAndAgainstTheReferenceOutcome) {
    auto report = reportWithClaims({sampleClaim(S::supports, 2), sampleClaim(S::opposes, 3),
                                    sampleClaim(S::neutral, 2), sampleClaim(S::opposes, 2)});
    report.market.outcomes = {{"Alice", 0.5, "21"}, {"Bob", 0.3, "22"}, {"Carol", 0.2, "23"}};
    // The lean counts from 0, so this is Alice, and it takes precedence over the name passed in.
    report.judgement->leanOutcome = 0;
    EXPECT_EQ(groupShape(AnswerView::claimGroups(report, "Bob")),
              (std::vector<std::string>{"For Alice:1", "Against Alice:2", "Context:1"}));
    // The stance outcome counts from 1, unlike the lean: 3 is Carol, and it overrides the lean
    // that is still set.
    report.judgement->stanceOutcome = 3;
    EXPECT_EQ(groupShape(AnswerView::claimGroups(report, "Bob")),
              (std::vector<std::string>{"For Carol:1", "Against Carol:2", "Context:1"}));
    // There is no seventh outcome, so the reference falls back to the name passed in, Bob, and not
    // to the lean.
    report.judgement->stanceOutcome = 7;
    EXPECT_EQ(groupShape(AnswerView::claimGroups(report, "Bob")),
              (std::vector<std::string>{"For Bob:1", "Against Bob:2", "Context:1"}));
}

TEST(Evidence, TheNotesCountContextOnlyAndRemovedClaims) {
    struct Case {
        const char* name;
        // An absent count and a count of 0 both give no note.
        std::optional<std::int64_t> contextOnly;
        std::optional<std::string> note;
    };
    const Case cases[] = {
        {"absent", std::nullopt, std::nullopt},
        {"zero", 0, std::nullopt},
        {"one", 1, "1 counted as context only: it reports odds, betting lines or an old price, not news"},
        {"two", 2, "2 counted as context only: they report odds, betting lines or an old price, not news"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AnswerView::contextOnlyNote(c.contextOnly), c.note);
    }
    EXPECT_EQ(AnswerView::droppedNote(0), std::nullopt);
    EXPECT_EQ(AnswerView::droppedNote(3), "3 removed: quote not found in the source");
}

TEST(Evidence, TheTallyKeepsASmallSegmentSixPointsWide) {
    // Two points of the width go to the gap between the segments, leaving 38. The shares are 34.2
    // and 3.8; the small one is raised to 6 and the large one keeps its 34.2.
    const auto narrow = AnswerView::tallyWidths({9, 1}, 40);
    ASSERT_EQ(narrow.size(), 2u);
    EXPECT_DOUBLE_EQ(narrow[0], 38 * 9 / 10.0);
    EXPECT_DOUBLE_EQ(narrow[1], 6);
    // Three segments have two gaps, so 404 - 4 leaves 400, shared 1:1:2. None is small enough to
    // be raised.
    const auto wide = AnswerView::tallyWidths({1, 1, 2}, 404);
    EXPECT_EQ(wide, (std::vector<double>{100, 100, 200}));
}

TEST(Evidence, AClaimsChipNamesItsSourceAndLinksOnlyToWebAddresses) {
    auto sources = sampleSources();
    // A source with a file address keeps its name on the chip but gets no link, so a report can't
    // open something on the user's own disk.
    sources.push_back({4, Source::Kind::page, "Saved page", "text", "file:///etc/passwd", std::nullopt});
    EXPECT_EQ(AnswerView::sourceChip(sources, 2),
              (AnswerView::SourceChip{2, "Reuters", std::string("https://news.example/snow")}));
    EXPECT_EQ(AnswerView::sourceChip(sources, 1), (AnswerView::SourceChip{1, "Resolution rules", std::nullopt}));
    EXPECT_EQ(AnswerView::sourceChip(sources, 4), (AnswerView::SourceChip{4, "Saved page", std::nullopt}));
    // No source has the number 9, so there is no chip at all, not one with an empty name.
    EXPECT_EQ(AnswerView::sourceChip(sources, 9), std::nullopt);
}

}  // namespace
}  // namespace ondrika::testing
