#pragma once

// A real state on the fake world for the report's section tests, with an opener that records the
// pages it is asked to open, and sample reports: a full Polymarket report with every section's
// material, and one the AI never read.
#include <memory>
#include <string>
#include <vector>

#include "app/state/trading_fixture.h"

namespace ondrika::testing {

struct ReportWorld {
    StateHarness harness;
    FakeWorld world{std::filesystem::path(ONDRIKA_FIXTURES_DIR) / "world", harness.clock.now()};
    PageRecorder pages;
    std::unique_ptr<AppState> state = [this] {
        AppState::Options options = harness.options(world.endpoints(), world.http());
        options.opener = &pages;
        return std::make_unique<AppState>(std::move(options));
    }();
};

// A stored report of tests/fixtures/app/busy/reports, by file name.
AnalysisReport storedReport(const std::string& name);
// A Polymarket report with a pick, fresh news, news claims in three groups (one without text),
// context-only and removed claims, a rules trap, typed decisions, working steps and sources; its
// first outcome's token has a price history in the fake world.
AnalysisReport fullReport();
// A report without judgement or decisions, whose AI failed, on rules that settle on reporting.
AnalysisReport noAIReport();

}  // namespace ondrika::testing
