// The price-mistake scan: the events of the loaded Polymarket markets, read one by one, and the
// whole list, searched for prices that contradict each other.
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "app/state/app_state.h"
#include "app/state/mistake_scan.h"
#include "app/state/off_thread.h"
#include "core/discovery/opportunities.h"

namespace ondrika {
namespace {

struct ScanResult {
    std::vector<Opportunity> opportunities;
    std::int64_t markets = 0;
};

}  // namespace

QCoro::Task<> AppState::scanOpportunities() {
    if (scanningOpportunities_) co_return;
    setScanningOpportunities(true);

    if (markets_.empty()) {
        auto refresh = refreshMarkets();
        co_await refresh;
    }
    const std::vector<std::string> slugs = MistakeScan::eventSlugs(markets_);
    std::vector<Opportunities::Event> events;
    for (const std::string& slug : slugs) {
        try {
            // With the count of the event's markets that could not be read: a set missing one of
            // them is not sure to pay.
            auto lookup = offThread([client = polymarket_, slug] { return client.eventLookup(slug); });
            PolymarketClient::EventMarkets found = co_await lookup;
            if (found.markets.size() >= 2) events.push_back({std::move(found.markets), found.dropped});
        } catch (const std::exception&) {
            // An event that cannot be read takes no part in this scan.
        }
    }

    const std::int64_t eventCount = std::int64_t(events.size());
    auto search = offThread([events = std::move(events), catalogue = markets_] {
        ScanResult result;
        for (const Opportunities::Event& event : events) result.markets += std::int64_t(event.markets.size());
        result.markets += MistakeScan::otherVenueMarkets(catalogue);
        result.opportunities = Opportunities::scan(events, catalogue);
        return result;
    });
    ScanResult result = co_await search;
    setOpportunities(std::move(result.opportunities));
    setOppScan(OppScan{eventCount, result.markets, clock_->now()});
    setScanningOpportunities(false);
}

}  // namespace ondrika
