#pragma once

#include <vector>

#include "core/analysis/analysis_report.h"
#include "core/discovery/opportunity.h"
#include "core/models/market.h"
#include "core/util/clock.h"

// A catalogue as the browse screens meet it on a busy day, for their pictures and tests: single
// markets of every subject on the three venues, a price ladder, a multi-outcome race, a Kalshi
// event, almost-decided markets; picks made over it and price mistakes found in it.
namespace ondrika::testing::BrowseMarkets {

std::vector<Market> catalogue(TimePoint now);
// Four picks over the catalogue, made two hours before `now`: a Polymarket call, a Kalshi call,
// a US call and a market that has since ended.
std::vector<AnalysisReport> picks(TimePoint now);
// Three price mistakes: a ladder out of order, outcomes under $1 and a cross-venue pair.
std::vector<Opportunity> mistakes(TimePoint now);

}  // namespace ondrika::testing::BrowseMarkets
