#pragma once

#include <utility>

#include "core/discovery/daily_picks_engine.h"
#include "core/pipeline/market_analyzer.h"

namespace ondrika {

// The daily picks' analyses through the analysis pipeline: headlines and articles read, no saved
// pages, no progress of its own (the picks report theirs per market).
class MarketPickAnalyzer final : public PickAnalyzer {
public:
    explicit MarketPickAnalyzer(MarketAnalyzer analyzer) : analyzer_(std::move(analyzer)) {}

    AnalysisReport analyze(const Market& market, const CancelToken& cancel) const override {
        return analyzer_.analyze(market, true, {}, {}, cancel);
    }

private:
    MarketAnalyzer analyzer_;
};

}  // namespace ondrika
