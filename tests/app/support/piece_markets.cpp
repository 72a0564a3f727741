#include "app/support/piece_markets.h"

#include "app/design/animation_stepper.h"
#include "app/design/motion_rules.h"
#include "app/state/navigation.h"
#include "core/util/text.h"
#include "core/util/zoned_time.h"

namespace ondrika::testing::PieceMarkets {

namespace {

Market market(std::string id, std::string question, std::optional<std::string> category) {
    Market made;
    made.venueID = std::move(id);
    made.question = std::move(question);
    made.category = std::move(category);
    made.outcomes = {{"Yes", 0.55, std::nullopt}, {"No", 0.45, std::nullopt}};
    return made;
}

// A day inside every render: renders run on the stepped clock, from its fixed start.
TimePoint renderDay() {
    const double unixSeconds = motionReferenceUnixSeconds + AnimationStepper::defaultClockStart;
    return TimePoint(std::chrono::duration_cast<TimePoint::duration>(std::chrono::duration<double>(unixSeconds)));
}

}  // namespace

Market politics() {
    return market("501", "Will the Senate pass the budget bill before the recess?", "Politics");
}

Market crypto() {
    return market("502", "Bitcoin above $120,000 on Friday?", "Crypto");
}

Market sports() {
    return market("503", "Lakers vs. Celtics", "Sports");
}

Market kalshiGameOn(TimePoint now) {
    Market game = market("KXNBAGAME-LALBOS-LAL", "Lakers at Celtics: Lakers win?", "Sports");
    game.venue = Venue::kalshi;
    const auto day = ZonedTime::format(now, "yyMMMdd", "en_US", "America/New_York");
    game.eventSlug = "KXNBAGAME-" + Text::uppercase(day.value_or("")) + "LALBOS";
    return game;
}

Market withStatus(GameStatus status) {
    Market game = sports();
    game.venueID += GameStatusInfo::rawValue(status);
    game.gameStatus = status;
    return game;
}

QVariant toQml(const Market& market) {
    return QVariant::fromValue(market);
}

QVariant readingAnalysis() {
    const auto at = [](double seconds) {
        return renderDay() + std::chrono::duration_cast<TimePoint::duration>(std::chrono::duration<double>(seconds));
    };
    LiveAnalysis live;
    live.prompt = "Will the Senate pass the budget bill before the recess?";
    live.market = politics();
    live.started = at(-14.2);
    live.stages = {AnalysisStage::gathering(), AnalysisStage::reading(12, "Qwen3 8B")};
    live.stageTimes = {at(-11.9), at(-3.4)};
    return QVariant::fromValue(live);
}

QVariantMap galleryProperties() {
    return {
        {QStringLiteral("politics"), toQml(politics())},
        {QStringLiteral("crypto"), toQml(crypto())},
        {QStringLiteral("sports"), toQml(sports())},
        {QStringLiteral("liveGame"), toQml(withStatus(GameStatus::live))},
        {QStringLiteral("endedGame"), toQml(withStatus(GameStatus::ended))},
        {QStringLiteral("gameToday"), toQml(kalshiGameOn(renderDay()))},
    };
}

}  // namespace ondrika::testing::PieceMarkets
