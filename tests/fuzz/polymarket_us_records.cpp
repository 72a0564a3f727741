// Polymarket US replies: event pages, single events and markets, and the best bid and offer. A
// market that maps to the shared record is written and read back too.

#include "core/venues/polymarket_us_records.h"
#include "venue_support.h"

using namespace ondrika;

namespace {

void markets(const USEventDTO& event) {
    for (const Market& market : event.toMarkets()) fuzz::marketRoundTrip(market);
    for (const USMarketDTO& market : event.markets) fuzz::marketRoundTrip(market.toMarket(&event));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto document = fuzz::reply(fuzz::text(data, size));
    if (!document) return 0;
    const JsonView root = document->root();
    fuzz::tolerating([&] {
        for (const USEventDTO& event : usEventsPageFromJson(root)) markets(event);
    });
    fuzz::tolerating([&] { markets(usEventOneFromJson(root)); });
    fuzz::tolerating([&] { markets(usEventFromJson(root)); });
    std::optional<Market> market;
    fuzz::tolerating([&] {
        market = usMarketOneFromJson(root).toMarket(nullptr);
        fuzz::marketRoundTrip(market);
    });
    fuzz::tolerating([&] { market = usMarketFromJson(root).toMarket(nullptr); });
    fuzz::tolerating([&] {
        const USBBO quote = usBBOPageFromJson(root);
        if (market) fuzz::marketRoundTrip(quote.applied(*market));
    });
    fuzz::tolerating([&] {
        const USBBO quote = usBBOFromJson(root);
        if (market) fuzz::marketRoundTrip(quote.applied(*market));
    });
    return 0;
}
