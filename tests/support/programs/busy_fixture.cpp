// Writes the documents of the "busy" sample data folder (tests/fixtures/app/busy): 200 stored
// analyses and 5,000 prediction-log rows, written by the state itself so they are what the
// application stores.
//   busy-fixture FOLDER
#include <QtCore/QCoreApplication>

#include <cstdio>
#include <string>
#include <vector>

#include "app/state/app_state.h"
#include "core/util/clock.h"
#include "support/fakes.h"
#include "support/time_at.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: busy-fixture FOLDER\n");
        return 2;
    }
    QCoreApplication application(argc, argv);
    using namespace ondrika;
    const TimePoint start = testing::at("2026-06-01T09:00:00Z");
    testing::FakeClock clock(start);
    AppState::Options options;
    options.dataFolder = std::filesystem::path(argv[1]);
    options.secrets = std::make_shared<testing::InMemoryKeychain>();
    options.clock = clock;
    AppState state(std::move(options));

    const std::vector<std::string> subjects{"Bitcoin close above $120,000", "the Fed cut rates",
                                            "Arsenal win the league", "it rain in London",
                                            "the S&P 500 close higher", "Ethereum close above $5,000",
                                            "the incumbent win the election", "Taylor Swift release an album"};
    auto idOf = [](int number) {
        char text[40];
        std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012d", number);
        return std::string(text);
    };
    auto reportNumber = [&](int number) {
        AnalysisReport report;
        report.id = idOf(number);
        report.createdAt = start + std::chrono::hours(number);
        Market& market = report.market;
        market.venueID = std::to_string(500000 + number);
        market.conditionID = "0x" + std::string(60, '0') + std::to_string(1000 + number);
        market.question = "Will " + subjects[static_cast<std::size_t>(number) % subjects.size()] + " by week " +
                          std::to_string(1 + number % 52) + "?";
        const double yes = 0.05 + 0.9 * static_cast<double>((number * 37) % 100) / 100.0;
        market.outcomes = {Outcome{"Yes", yes, "1" + std::to_string(number)},
                           Outcome{"No", 1 - yes, "2" + std::to_string(number)}};
        market.volume24h = 1000.0 * (1 + number % 90);
        market.endDate = report.createdAt + std::chrono::hours(24 * (1 + number % 60));
        return report;
    };

    std::vector<AnalysisReport> reports;
    for (int number = 200; number >= 1; --number) reports.push_back(reportNumber(number));  // newest first
    state.setReports(std::move(reports));

    std::vector<LoggedPrediction> log;
    for (int number = 1; number <= 5000; ++number) {
        const AnalysisReport report = reportNumber(number);
        LoggedPrediction row = LoggedPrediction::fromReport(report, report.market.outcomes[0].price, clock);
        if (number <= 4000) row.leadWon = number % 3 != 0;
        log.push_back(std::move(row));
    }
    state.setPredictionLog(std::move(log));
    return state.lastError() ? 1 : 0;
}
