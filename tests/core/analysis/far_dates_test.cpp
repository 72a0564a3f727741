// Dates at the clock's ends through every place that measures time between them: an end date a
// venue sends as "0001-01-01" (unset) or "9999-12-31" (never), or a count of seconds far out of
// range, lands on the clock's first or last instant and must not overflow any difference.
#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "core/analysis/bet_call.h"
#include "core/analysis/verdict.h"
#include "core/engine/edge_engine.h"
#include "core/engine/engine_params.h"
#include "core/util/dates.h"
#include "report_fixture.h"
#include "support/fakes.h"
#include "support/locale_pin.h"

namespace ondrika {
namespace {

using testing::analysedAt;
using testing::at;

struct FarDate {
    const char* name;
    TimePoint date;
    bool past;
    const char* iso;      // formatISO8601Milliseconds
    double days;          // from the analysis to the date
};

const FarDate farDates[] = {
    {"0001-01-01, a venue's unset date", at("0001-01-01T00:00:00Z"), true, "1677-09-21T00:12:43.145Z", -127552.6474},
    {"-1e12 seconds", fromSecondsSinceEpoch(-1e12), true, "1677-09-21T00:12:43.145Z", -127552.6474},
    {"9999-12-31, a venue's never", at("9999-12-31"), false, "2262-04-11T23:47:16.854Z", 85951.3349},
};

TEST(FarDates, TimeDifferencesKeepTheirSignThroughEverySite) {
    testing::PinnedLocale pin;
    testing::FakeClock clock(analysedAt());
    EngineParams params = EngineParams::shipped();
    params.calibrationGroups = {{1, 1.1, 0.1}, {3, 1.2, 0.2}, {7, 1.3, 0.3}, {1000, 1.4, 0.4}};

    for (const FarDate& c : farDates) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DateParsing::formatISO8601Milliseconds(c.date), c.iso);

        Market market = testing::twoWayMarket(0.5, 0.5);
        market.bestBid = 0.49;
        market.bestAsk = 0.51;
        market.endDate = c.date;
        const auto seconds = market.timeToResolution(analysedAt());
        ASSERT_TRUE(seconds.has_value());
        EXPECT_NEAR(*seconds / 86400, c.days, 1e-3);

        const EdgeEngine::Signals signals = EdgeEngine::signals(market, 0, analysedAt());
        ASSERT_TRUE(signals.daysToResolution.has_value());
        EXPECT_NEAR(*signals.daysToResolution, c.days, 1e-3);
        // A past end date takes the first horizon group, a far one the last.
        EXPECT_EQ(params.calibrationFor(signals.daysToResolution),
                  c.past ? std::pair(1.1, 0.1) : std::pair(1.4, 0.4));
        EXPECT_EQ(EdgeEngine::timeFactor(signals.daysToResolution), c.past ? 0 : 0.2);

        AnalysisReport report = testing::reportFor(market);
        report.signals = signals;
        const auto call = BetCall::of(report, clock);
        ASSERT_TRUE(call.has_value());
        const bool settlesLate = std::any_of(call->risks.begin(), call->risks.end(), [](const std::string& risk) {
            return risk.starts_with("It settles in");
        });
        EXPECT_EQ(settlesLate, !c.past);
        if (!c.past) {
            EXPECT_NE(std::find(call->risks.begin(), call->risks.end(),
                                "It settles in 85951 days, so your money is tied up until then."),
                      call->risks.end());
        }
    }
}

TEST(FarDates, MovesStartingAtTheClocksEndsAreDatedWithoutWrapping) {
    testing::PinnedLocale pin;
    for (const FarDate& c : farDates) {
        SCOPED_TRACE(c.name);
        // A sharp day move of a report made at the far date starts a day before it.
        AnalysisReport made = testing::reportFor(testing::twoWayMarket(0.6, 0.4));
        made.createdAt = c.date;
        made.facts = MarketFacts{};
        made.facts->move24h = 0.12;
        const auto dayMove = Verdict::sharpMove(made);
        ASSERT_TRUE(dayMove.has_value());
        EXPECT_EQ(dayMove->start, c.past ? TimePoint::min() : c.date - std::chrono::seconds(86400));

        // A burst that began at the far date: a story from an hour before the analysis came out
        // after a burst that began in the far past, and before one that begins in the far future.
        AnalysisReport report = testing::reportFor(testing::twoWayMarket(0.4, 0.6));
        report.sources = {testing::source(1, Source::Kind::headline, analysedAt() - std::chrono::hours(1))};
        const Verdict::Move burst{0.09, c.date, "", true};
        EXPECT_EQ(Verdict::moveNews(report, burst),
                  c.past ? "I read 1 story published since it began; check whether they explain it."
                         : "None of the stories I found came out after the move began, so I haven't found what moved "
                           "it. The newest is from 2:45\u202fPM on Dec 13.");
    }
}

}  // namespace
}  // namespace ondrika
