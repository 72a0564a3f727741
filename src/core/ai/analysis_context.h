#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/engine/edge_engine.h"
#include "core/evidence/source.h"
#include "core/facts/market_facts.h"
#include "core/models/market.h"
#include "core/news/news_item.h"
#include "core/util/clock.h"

namespace ondrika {

// Everything an AI back-end is shown for one market.
struct AnalysisContext {
    Market market;
    std::vector<Source> sources;  // numbered as numberedSources() numbers them
    EdgeEngine::Signals signals;  // its momentum stands in for the 24-hour move when facts have none
    TimePoint now;                // the prompt's "Today:"
    std::optional<MarketFacts> facts;

    // The numbered evidence, ids 1, 2, 3 ... without gaps: the trimmed rules first (when any text
    // remains), then the headlines newest first (undated ones last, ties in input order), each with
    // its article excerpt when `excerpts` holds one under exactly its link, then the saved pages in
    // their order, renumbered.
    // (Named apart from the `sources` field, which C++ will not let a static function share.)
    static std::vector<Source> numberedSources(const std::string& rules, const std::vector<NewsItem>& headlines,
                                               const std::vector<Source>& pages,
                                               const std::map<std::string, std::string>& excerpts);
};

}  // namespace ondrika
