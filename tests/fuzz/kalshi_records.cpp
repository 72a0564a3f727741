// Kalshi's replies: market pages, single markets, series, events and their game milestones. A
// market that maps to the shared record is written and read back too.

#include "core/venues/kalshi_records.h"
#include "venue_support.h"

using namespace ondrika;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = fuzz::text(data, size);
    // Takes the raw input before it is parsed as JSON and outside tolerating, so text that is not
    // JSON reaches it and an exception would end the run.
    KalshiMilestone::parse(input, "KXNBAGAME-25DEC14LALBOS");
    const auto document = fuzz::reply(input);
    if (!document) return 0;
    const JsonView root = document->root();
    std::optional<KalshiSeries> series;
    std::optional<KalshiEventInfo> event;
    // Accepts the record under its key or as the root itself. Series and event are read before the
    // markets because the mappings below take both; one that fails to read stays empty and the
    // mapping still runs.
    fuzz::tolerating([&] { series = kalshiSeriesFromJson(json::find(root, "series").value_or(root)); });
    fuzz::tolerating([&] { event = kalshiEventFromJson(json::find(root, "event").value_or(root)); });
    fuzz::tolerating([&] { kalshiEventMetaFromJson(root); });
    fuzz::tolerating([&] {
        const KalshiMarketDTO market = kalshiMarketFromJson(json::find(root, "market").value_or(root));
        fuzz::marketRoundTrip(market.toMarket(series, event, {market}));
    });
    fuzz::tolerating([&] {
        const KalshiPage page = kalshiPageFromJson(root);
        for (const KalshiMarketDTO& market : page.markets) {
            // Each market is mapped with its page as siblings, then with no series, event or
            // siblings.
            fuzz::marketRoundTrip(market.toMarket(series, event, page.markets));
            fuzz::marketRoundTrip(market.toMarket(std::nullopt, std::nullopt, {}));
        }
    });
    return 0;
}
