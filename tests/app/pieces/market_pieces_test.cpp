// The small pieces that show markets the same way everywhere: the tile's placeholder test, the
// change badge, the game tag, the picture's symbol, the verdict chip's tone, the lime bar and the
// ticket outline.
#include <gtest/gtest.h>

#include <QtGui/QPainterPath>

#include <cmath>
#include <limits>

#include "app/design/layout_rules.h"
#include "app/design/ticket_shape.h"
#include "app/presenters/shared/market_pieces.h"
#include "app/support/piece_markets.h"
#include "support/time_at.h"

namespace ondrika {
namespace {

using testing::PieceMarkets::kalshiGameOn;

// Checks the rules behind the market pieces as plain function calls, with no QML loaded. Most
// tests run a table of inputs through one function and compare the answer, with an empty optional
// standing for a piece that shows nothing. The game tag is also handed the current time, so its
// results do not depend on when the tests run. The ticket's outline is judged by asking which
// points its path contains.
TEST(Tiles, aPlaceholderFigureIsAFillerAndALookAlikeIsNot) {
    struct Case {
        const char* value;
        bool filler;
    };
    // The text is compared after trimming, not read as a number, so "$0.00" is a filler while
    // "0.00" and "$0.0" are not. Tabs and the no-break, thin and ideographic spaces are trimmed,
    // but a line feed and the zero width space are not. The hyphen and the en and em dashes count
    // as fillers; the minus sign U+2212 does not.
    const Case cases[] = {
        {"0", true}, {"\u2013", true}, {"\u2014", true}, {"-", true}, {"", true}, {"0%", true}, {"$0", true},
        {"$0.00", true}, {"  0  ", true}, {"\t$0\t", true}, {"\u00A00%\u2009", true}, {"\u3000\u2014", true},
        {" \t ", true},
        // Near misses draw a tile.
        {"0.0", false}, {"0.00", false}, {"0 %", false}, {"$0.0", false}, {"$ 0", false}, {"00", false},
        {"-0", false}, {"$0.01", false}, {"1", false}, {"0\n", false}, {"\u2212", false}, {"0\u200B", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(TicketTile::isFiller(c.value), c.filler);
    }
}

TEST(MarketPieces, aBadgeShowsMovesFromHalfAPointInPointsWithTheirSign) {
    struct Case {
        const char* name;
        std::optional<double> change;
        std::optional<ChangeBadge::Badge> badge;
    };
    // The limit is tested on the change itself and the rounding comes after it, so exactly 0.005
    // gets a badge that reads 0. In doubles 0.535 - 0.53 comes out a tiny amount above 0.005,
    // which rounds to 1. The sign follows the change even when the figure is 0, and only 1 takes
    // the singular "pt". The flag beside the text is true for a rise.
    const Case cases[] = {
        {"no change", std::nullopt, std::nullopt},
        {"0.004 up", 0.004, std::nullopt},
        {"0.004 down", -0.004, std::nullopt},
        {"zero", 0.0, std::nullopt},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), std::nullopt},
        {"half a point", 0.005, ChangeBadge::Badge{"+0 pts", true}},
        {"half a point down", -0.005, ChangeBadge::Badge{"\u22120 pts", false}},
        {"a difference of two prices a hair under half a point", 0.535 - 0.53, ChangeBadge::Badge{"+1 pt", true}},
        {"a fall of two prices a hair under half a point", 0.53 - 0.535, ChangeBadge::Badge{"\u22121 pt", false}},
        {"0.006", 0.006, ChangeBadge::Badge{"+1 pt", true}},
        {"0.087", 0.087, ChangeBadge::Badge{"+9 pts", true}},
        {"-0.031", -0.031, ChangeBadge::Badge{"\u22123 pts", false}},
        {"a whole flip", -1.0, ChangeBadge::Badge{"\u2212100 pts", false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ChangeBadge::badge(c.change), c.badge);
    }
}

TEST(MarketPieces, aGameTagSpeaksForTheLiveliestGameOfItsMarkets) {
    // This is 13:00 on the same date in New York, so the date of a ticker made from now is the
    // same in both zones.
    const TimePoint now = testing::at("2026-12-15T18:00:00Z");
    auto upcoming = [&](TimePoint start) {
        Market game = testing::PieceMarkets::withStatus(GameStatus::upcoming);
        game.gameStartTime = start;
        return game;
    };
    const auto live = testing::PieceMarkets::withStatus(GameStatus::live);
    const auto ended = testing::PieceMarkets::withStatus(GameStatus::ended);
    Market noGame = testing::PieceMarkets::politics();
    Market statusUpcomingNoStart = testing::PieceMarkets::withStatus(GameStatus::upcoming);
    // Going back 24 hours gives the previous date in New York, which is enough to end the game
    // day.
    Market kalshiYesterday = kalshiGameOn(now - std::chrono::hours(24));
    Market kalshiWithStart = kalshiGameOn(now);
    kalshiWithStart.gameStartTime = now + std::chrono::hours(2);
    struct Case {
        const char* name;
        std::vector<Market> markets;
        std::optional<GameTag::Tag> tag;
    };
    // Live wins over ended, and ended over game day, wherever they stand in the list. An upcoming
    // game counts as live once its start is not after now, so a start at 18:00 exactly is already
    // live. Game day is left for a Kalshi game dated today that has no start time.
    const Case cases[] = {
        {"one live and one ended", {ended, live}, GameTag::Tag::live},
        {"ended only", {ended}, GameTag::Tag::ended},
        {"upcoming whose start has passed", {upcoming(now - std::chrono::minutes(5))}, GameTag::Tag::live},
        {"upcoming starting right now", {upcoming(now)}, GameTag::Tag::live},
        {"upcoming with a later start", {upcoming(now + std::chrono::hours(1))}, std::nullopt},
        {"upcoming with no start", {statusUpcomingNoStart}, std::nullopt},
        {"ended beside a later game", {upcoming(now + std::chrono::hours(1)), ended}, GameTag::Tag::ended},
        {"a Kalshi game dated today in New York", {kalshiGameOn(now)}, GameTag::Tag::gameDay},
        {"a Kalshi game dated yesterday", {kalshiYesterday}, std::nullopt},
        {"a Kalshi game with a start time is no game day", {kalshiWithStart}, std::nullopt},
        {"ended wins over game day", {kalshiGameOn(now), ended}, GameTag::Tag::ended},
        {"no game", {noGame}, std::nullopt},
        {"no markets", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GameTag::tag(c.markets, now), c.tag);
    }
    // At 22:00 in New York it is already the next day in UTC: the ticker's date is New York's.
    const TimePoint lateEvening = testing::at("2026-12-16T03:00:00Z");
    // The 15th is still today in New York and the 16th is tomorrow; comparing UTC dates would turn
    // both results round.
    EXPECT_EQ(GameTag::tag({kalshiGameOn(testing::at("2026-12-15T18:00:00Z"))}, lateEvening), GameTag::Tag::gameDay);
    EXPECT_EQ(GameTag::tag({kalshiGameOn(testing::at("2026-12-16T18:00:00Z"))}, lateEvening), std::nullopt);
    EXPECT_STREQ(GameTag::text(GameTag::Tag::gameDay), "GAME DAY");
    // The on-screen test looks for the tip by this same sentence, so the two have to change
    // together.
    EXPECT_STREQ(GameTag::help(GameTag::Tag::live), "Being played now: the price follows the score.");
}

TEST(MarketPieces, aThumbWithoutAPictureShowsTheSymbolOfItsSubject) {
    struct Case {
        const char* category;
        const char* question;
        const char* symbol;
    };
    // A known category decides by itself, whatever the question says. The last two rows have none,
    // so the question's words decide: Bitcoin gives the crypto symbol, and a question about rain
    // matches no topic and gets chart.bar.
    const Case cases[] = {
        {"Politics", "Who wins?", "building.columns"},
        {"Sports", "Who wins?", "sportscourt"},
        {"Crypto", "Who wins?", "bitcoinsign.circle"},
        {"Economics", "Who wins?", "chart.line.uptrend.xyaxis"},
        {"World", "Who wins?", "globe"},
        {"Culture", "Who wins?", "sparkles.tv"},
        {"", "Will it rain in Lisbon on Sunday?", "chart.bar"},
        {"", "Will Bitcoin close above $100k?", "bitcoinsign.circle"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.question);
        Market market = testing::PieceMarkets::politics();
        // An empty string in the table means no category at all. It has to replace the fixture's
        // own category, which would otherwise pick the symbol.
        market.category = *c.category ? std::optional<std::string>(c.category) : std::nullopt;
        market.question = c.question;
        EXPECT_STREQ(MarketThumb::symbol(market), c.symbol);
    }
}

TEST(MarketPieces, onlyAWebAddressIsEverFetchedAsAPicture) {
    struct Case {
        const char* address;
        bool fetched;
    };
    // The scheme decides, in upper or lower case alike. An address that starts with // names a
    // host but no scheme, so it is refused with the rest.
    const Case cases[] = {
        {"https://images.example.com/market.png", true},
        {"HTTP://images.example.com/market.png", true},
        {"file:///etc/passwd", false},
        {"data:image/png;base64,iVBORw0KGgo=", false},
        {"qrc:/qt/qml/Ondrika/Design/Icon.qml", false},
        {"javascript:alert(1)", false},
        {"//images.example.com/market.png", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        Market market = testing::PieceMarkets::crypto();
        market.imageURL = c.address;
        EXPECT_EQ(MarketThumb::picture(market).has_value(), c.fetched);
    }
    // The fixture carries no picture address as it comes, and that too must give no picture.
    EXPECT_FALSE(MarketThumb::picture(testing::PieceMarkets::crypto()));
}

TEST(MarketPieces, aVerdictChipHasOneToneForEachVerdictOnEveryScreen) {
    struct Case {
        Verdict::Kind kind;
        const char* tone;
    };
    // The two verdicts that warn against buying, rulesTrap and tooCostly, share pink. The loop
    // covers only the kinds listed here, so a new kind needs its own row.
    const Case cases[] = {
        {Verdict::Kind::buy, "accent"},           {Verdict::Kind::rulesTrap, "pink"},
        {Verdict::Kind::tooCostly, "pink"},       {Verdict::Kind::newsLeans, "yellow"},
        {Verdict::Kind::thinEvidence, "inkLine"}, {Verdict::Kind::fair, "lilac"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(VerdictKindInfo::rawValue(c.kind));
        EXPECT_STREQ(VerdictChip::tone(c.kind), c.tone);
    }
}

TEST(MarketPieces, aLimeBarFillsItsShareButNeverLessThanADotNorMoreThanTheTrack) {
    struct Case {
        double p;
        double width;
        double fill;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The fill is p times the width, held between 7 and the width: 1.3 * 200 is 260 and is cut to
    // 200, 0.02 * 200 is 4 and is raised to 7, and 0.04 * 200 is 8 and stays. On a track of width
    // 0 the minimum of 7 wins over the width, and a p that is not a number fills as little as 0
    // does.
    const Case cases[] = {
        {0, 200, 7}, {0.5, 200, 100}, {1.3, 200, 200}, {-0.2, 200, 7}, {1, 200, 200},
        {0.02, 200, 7}, {0.04, 200, 8}, {nan, 200, 7}, {0.5, 0, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.p);
        EXPECT_DOUBLE_EQ(LimeBar::fillWidth(c.p, c.width), c.fill);
    }
}

TEST(MarketPieces, aTicketHasTwoBitesOnEachSide60ApartAboutItsMiddle) {
    const QRectF rect(0, 0, 300, 200);
    // With corners of radius 26 and bites of radius 9, a height of 200 puts the middle at 100 and
    // the bites' centres at 70 and 130.
    const QPainterPath ticket = TicketShape::outline(rect, 26, 9);
    struct Case {
        const char* name;
        QPointF point;
        bool inside;
    };
    // The bites are centred on the edge itself, so (1, 70) is 1 from a centre and cut away, while
    // (10, 70) is 10 from it and just outside the radius of 9. The point (1, 58) is about 12 away
    // and stays. At (2, 2) the distance to the corner's centre (26, 26) is about 34, more than 26,
    // so it is outside.
    const Case cases[] = {
        {"left bite at 70", {1, 70}, false},
        {"left bite at 130", {1, 130}, false},
        {"right bite at 70", {299, 70}, false},
        {"right bite at 130", {299, 130}, false},
        {"between the bites", {1, 100}, true},
        {"edge above the upper bite", {1, 58}, true},
        {"edge below the lower bite", {1, 142}, true},
        {"just past the bite's radius", {10, 70}, true},
        {"rounded corner", {2, 2}, false},
        {"middle", {150, 100}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ticket.contains(c.point), c.inside);
    }
    QPainterPath plain;
    plain.addRoundedRect(rect, 26, 26);
    // The points compared cover two places where bites would be, a corner and the middle.
    const QPainterPath unnotched = TicketShape::outline(rect, 26, 0);
    for (const QPointF point : {QPointF(1, 70), QPointF(1, 130), QPointF(2, 2), QPointF(150, 100)})
        EXPECT_EQ(unnotched.contains(point), plain.contains(point)) << "notch 0 is the rounded rectangle";
    // A taller ticket keeps its bites 60 apart about the middle.
    const QPainterPath tall = TicketShape::outline(QRectF(0, 0, 300, 400), 26, 9);
    // At a height of 400 the middle is 200, so the bites move to 170 and 230, and (1, 70), a bite
    // on the shorter ticket, is solid here.
    EXPECT_FALSE(tall.contains(QPointF(1, 170)));
    EXPECT_FALSE(tall.contains(QPointF(1, 230)));
    EXPECT_TRUE(tall.contains(QPointF(1, 70)));
}

}  // namespace
}  // namespace ondrika
