// The report's small pieces: the price bar's scale and legend, the price line's span, the
// fresh-news banner's texts and the confidence chip.
#include <gtest/gtest.h>

#include "app/presenters/report/report_pieces.h"
#include "support/time_at.h"

namespace ondrika {
namespace {

// The scale runs from 0.12 below the lowest of the three prices to 0.12 above the highest, cut to
// 0 and 1. For 0.40, 0.42 and 0.50 that is 0.28 to 0.62; with 0.99 on top the 1.11 becomes 1. The
// cost legend is cost less market, 2.0¢ in the first row, and the edge is fair less cost, 8.0 pts.
TEST(ReportPieces, priceBarTable) {
    struct Case {
        const char* name;
        double market, cost, fair;
        // An edge shows only for a bought side that costs less than its fair value. The fee flag
        // changes the wording alone, not the numbers.
        bool buy, hasFee;
        double lo, hi;
        bool edge;
        const char* costLegend;
        const char* edgeLegend;
    };
    const Case cases[] = {
        {"a bought side with an edge", 0.40, 0.42, 0.50, true, false, 0.28, 0.62, true,
         "Spread: 2.0¢ a share (no fee)", "Edge after fees: 8.0 pts"},
        {"not bought, no fee", 0.40, 0.42, 0.50, false, false, 0.28, 0.62, false, "Spread: 2.0¢ a share (no fee)",
         "No edge"},
        {"not bought, with a fee", 0.40, 0.43, 0.50, false, true, 0.28, 0.62, false, "Fee and spread: 3.0¢ a share",
         "No edge after fees"},
        {"bought at or above its worth", 0.40, 0.52, 0.50, true, true, 0.28, 0.64, false,
         "Fee and spread: 12.0¢ a share", "No edge after fees"},
        {"high prices cap at 1", 0.97, 0.98, 0.99, true, false, 0.85, 1.0, true, "Spread: 1.0¢ a share (no fee)",
         "Edge after fees: 1.0 pts"},
        {"low prices stop at 0", 0.05, 0.05, 0.03, false, false, 0.0, 0.17, false, "Spread: 0.0¢ a share (no fee)",
         "No edge"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto scale = PriceBar::scale(c.market, c.cost, c.fair);
        EXPECT_NEAR(scale.lo, c.lo, 1e-9);
        EXPECT_NEAR(scale.hi, c.hi, 1e-9);
        EXPECT_EQ(PriceBar::showsEdge(c.cost, c.fair, c.buy), c.edge);
        EXPECT_EQ(PriceBar::costLegend(c.market, c.cost, c.hasFee), c.costLegend);
        EXPECT_EQ(PriceBar::edgeLegend(c.cost, c.fair, c.buy, c.hasFee), c.edgeLegend);
    }
}

TEST(ReportPieces, priceBarMarksAndLabels) {
    const auto scale = PriceBar::scale(0.40, 0.42, 0.50);
    // Positions are linear in the scale: (0.40 - 0.28) / 0.34 of 340 is 120.
    EXPECT_NEAR(scale.x(0.40, 340), 120, 1e-9);
    EXPECT_NEAR(scale.x(0.62, 340), 340, 1e-9);
    // Labels stay 48 inside the bar's ends.
    EXPECT_DOUBLE_EQ(PriceBar::labelCentre(400, 400), 352);
    // Both ends are held in: 3 moves up to 48, and 400 on a bar 400 wide moves back to 352.
    EXPECT_DOUBLE_EQ(PriceBar::labelCentre(3, 400), 48);
    EXPECT_DOUBLE_EQ(PriceBar::labelCentre(200, 400), 200);
    EXPECT_EQ(PriceBar::marketLabel(0.40), "Market 40¢");
    EXPECT_EQ(PriceBar::fairLabel(0.5), "Ondrika 50%");
    // The cost keeps one decimal, as a fee can make it a fraction of a cent, while the market
    // price and fair value are whole numbers.
    EXPECT_EQ(PriceBar::accessibleName(0.40, 0.425, 0.5),
              "Market price 40 cents, cost after fees 42.5 cents, Ondrika fair value 50 percent.");
}

// The line gets 0.03 of room below its lowest value and above its highest, cut to 0 and 1. A flat
// 0.5 therefore spans 0.47 to 0.53, and 0.01 starts at 0 and spans 0.04. An empty list falls back
// to the whole 0 to 1, which avoids a span of zero. The label reads the first and last values,
// then the extremes.
TEST(ReportPieces, priceLineSpanTable) {
    struct Case {
        const char* name;
        std::vector<double> values;
        double lo, hi, span;
        const char* label;
    };
    const Case cases[] = {
        {"a flat line spans 0.06", {0.5, 0.5, 0.5}, 0.47, 0.53, 0.06, "Price chart from 50% to 50%, low 50%, high 50%."},
        {"cut at 0", {0.01, 0.01}, 0.0, 0.04, 0.04, "Price chart from 1% to 1%, low 1%, high 1%."},
        {"cut at 1 and held at 0.02", {1.0, 1.0}, 0.97, 1.0, 0.03, "Price chart from 100% to 100%, low 100%, high 100%."},
        {"a moving line", {0.40, 0.30, 0.45}, 0.27, 0.48, 0.21, "Price chart from 40% to 45%, low 30%, high 45%."},
        {"one value", {0.42}, 0.39, 0.45, 0.06, "Price chart from 42% to 42%, low 42%, high 42%."},
        {"no values", {}, 0, 1, 1, "Price chart from 0% to 0%, low 0%, high 0%."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto span = PriceLine::span(c.values);
        EXPECT_NEAR(span.lo, c.lo, 1e-9);
        EXPECT_NEAR(span.hi, c.hi, 1e-9);
        EXPECT_NEAR(span.span, c.span, 1e-9);
        EXPECT_EQ(PriceLine::accessibleName(c.values), c.label);
    }
    // Nothing under 0.02 tall: a flat line at 0 spans 0.03, at exactly 0 and 1 never below 0.02.
    EXPECT_NEAR(PriceLine::span({0.0}).span, 0.03, 1e-9);
}

// The price move is checked first. If there is none, actionable decides between the fresh-news
// text and the plain one. If there is a move, its sign is set against pointsUp: up 5 points on a
// story for no is a move against it, up 10 on a story for yes is a move with it, and without a
// direction only the size is told.
TEST(ReportPieces, bannerTexts) {
    FreshNews base;
    base.headline = "Senate schedules the vote";
    base.source = "Wire";
    base.publishedAt = testing::at("2026-03-10T09:00:00Z");
    struct Case {
        const char* name;
        double then, now;
        std::optional<bool> up;
        bool actionable;
        // Names the side that a story for no points to; without it the text falls back to "against
        // Yes".
        std::optional<std::string> other;
        const char* title;
        const char* tail;
    };
    const Case cases[] = {
        {"fresh and unpriced", 0.40, 0.40, true, true, "No", "Fresh news, and the price hasn't moved",
         ". Still 40%: the market may not have priced it in yet, so check what it means for the rules."},
        {"unpriced but not actionable", 0.40, 0.40, true, false, "No", "Latest quoted story", "."},
        {"moved without a direction", 0.40, 0.46, std::nullopt, true, "No",
         "The price has moved +6 points since this story", "."},
        {"moved against a story for no, without the other's name", 0.40, 0.45, false, true, std::nullopt,
         "The price moved against this story",
         ". It points to against Yes, but Yes has risen 5 points since, so something else is moving the price. Look "
         "for newer news before you trade."},
        {"fell against a story for yes", 0.50, 0.40, true, false, "No", "The price moved against this story",
         ". It points to Yes, but Yes has fallen 10 points since, so something else is moving the price. Look for "
         "newer news before you trade."},
        {"moved with the story", 0.40, 0.50, true, true, "No", "The price has moved +10 points since this story",
         ". It moved the way the story points, so it's likely priced in already."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FreshNews news = base;
        news.priceThen = c.then;
        news.priceNow = c.now;
        news.pointsUp = c.up;
        EXPECT_EQ(FreshNewsText::title(news, c.actionable), c.title);
        EXPECT_EQ(FreshNewsText::tail(news, c.actionable, "Yes", c.other), c.tail);
    }
    FreshNews story = base;
    // Equal prices and a story that isn't actionable keep the tail to a full stop, so the expected
    // text shows the headline, source and age alone.
    story.priceThen = story.priceNow = 0.4;
    EXPECT_EQ(FreshNewsText::detail(story, false, "Yes", "No", testing::at("2026-03-10T12:00:00Z")),
              "\u201CSenate schedules the vote\u201D \u00B7 Wire, 3 hours ago.");
    EXPECT_EQ(FreshNewsText::storySide(story, "Yes", "No"), "No");
}

// The compact form drops the word "confidence" and leaves the level as it is. Levels run from 0
// for low to 2 for high.
TEST(ReportPieces, confidenceChipForms) {
    struct Case {
        BetCall::Confidence confidence;
        bool compact;
        int level;
        const char* text;
    };
    const Case cases[] = {
        {BetCall::Confidence::high, true, 2, "High"},
        {BetCall::Confidence::low, false, 0, "Low confidence"},
        {BetCall::Confidence::medium, false, 1, "Medium confidence"},
        {BetCall::Confidence::medium, true, 1, "Medium"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ConfidenceChipText::level(c.confidence), c.level);
        EXPECT_EQ(ConfidenceChipText::text(c.confidence, c.compact), c.text);
    }
}

}  // namespace
}  // namespace ondrika
