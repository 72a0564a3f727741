#pragma once

#include <chrono>
#include <string>

#include <QtCore/QElapsedTimer>

#include "app/state/app_state.h"
#include "app/support/event_loop_wait.h"
#include "scoring_world.h"

namespace ondrika::testing {

// Lets queued work of the event loop run until `done` holds; false after ten seconds.
template <class Done>
bool settles(Done done) {
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done()) {
        if (elapsed.elapsed() > 10'000) return false;
        awaitEvents();
    }
    return true;
}

// A market as a report stores it: first outcome at `price`.
inline Market watchedMarket(Venue venue, const std::string& id, double price, const std::string& question,
                            std::optional<std::string> slug = std::nullopt) {
    Market market;
    market.venue = venue;
    market.venueID = id;
    market.slug = std::move(slug);
    market.question = question;
    market.outcomes = {{"Yes", price, std::nullopt}, {"No", 1 - price, std::nullopt}};
    return market;
}

// The background watch switched off (also keeps a test's loops from leaving a pass at work).
inline void watchOff(AppState& state) {
    AppSettings settings = state.settings();
    settings.backgroundWatch = false;
    state.setSettings(settings);
}

inline AnalysisReport reportOn(Market market, TimePoint createdAt) {
    AnalysisReport report;
    report.createdAt = createdAt;
    report.market = std::move(market);
    return report;
}

}  // namespace ondrika::testing
