// The background watch: the markets the user analysed lately, looked at again for moves, stories,
// position moves and price mistakes, each told once ever.
#include <cstdio>
#include <exception>
#include <set>

#include "app/state/app_state.h"
#include "app/state/notifier.h"
#include "app/state/off_thread.h"
#include "core/analysis/display_title.h"
#include "core/discovery/watch.h"
#include "core/news/news_service.h"
#include "core/util/json.h"

namespace ondrika {
namespace {

constexpr const char* alertedKey = "watch-alerted";
constexpr Seconds watchedSpan{1'209'600};  // two weeks
constexpr std::size_t mostWatched = 25;
constexpr std::size_t storiesChecked = 5;
constexpr std::size_t headlinesAsked = 3;

std::vector<std::string> textsFromJson(JsonView json) {
    return json::list(json, [](JsonView item) { return std::string(item.string()); });
}

// The caller picks what a missing price means: watchOnce passes the live price, so a report stored
// without outcomes shows no move.
double firstPrice(const Market& market, double fallback) {
    return market.outcomes.empty() ? fallback : market.outcomes.front().price;
}

std::string mistakeBody(const Opportunity& opportunity) {
    // The gap between payout and cost, in cents with one decimal: a payout of 1.00 for a cost of
    // 0.962 gives "3.8".
    char amount[32];
    std::snprintf(amount, sizeof amount, "%.1f", (opportunity.minPayout - opportunity.cost) * 100);
    return opportunity.title + ": locks in " + amount + "¢ per set if every leg fills. Check the rules before trading.";
}

}  // namespace

// Gives nullopt whenever there is no price to use: another venue, a market without a slug, the US
// venue switched off in the settings, a failed request or an empty list of outcomes. Callers skip
// the market then.
QCoro::Task<std::optional<double>> AppState::fetchPrice(Market market) {
    std::optional<Market> found;
    try {
        if (market.venue == Venue::polymarket && market.slug) {
            auto fetching = offThread([client = polymarket_, slug = *market.slug] { return client.market(slug); });
            found = co_await fetching;
        } else if (market.venue == Venue::polymarketUS && market.slug && settings_.includePolymarketUS) {
            auto fetching = offThread([client = polymarketUS_, slug = *market.slug] { return client.market(slug); });
            found = co_await fetching;
        }
    } catch (const std::exception&) {
        // A market that cannot be priced now is passed over.
    }
    if (!found || found->outcomes.empty()) co_return std::nullopt;
    co_return found->outcomes.front().price;
}

QCoro::Task<> AppState::watchOnce() {
    if (!settings_.backgroundWatch) co_return;
    // An empty set means nothing has been loaded or told yet in this run. The saved keys must be
    // in before the first check below, or alerts told in an earlier run would come again.
    if (alerted.empty()) {
        auto loaded = store_->load(alertedKey, textsFromJson);
        if (loaded.value) alerted.insert(loaded.value->begin(), loaded.value->end());
    }
    auto marketLoad = refreshMarkets();
    co_await marketLoad;

    // Fixed here: reports added while the pass waits are left for the next one.
    const TimePoint cutoff = clock_->now() - std::chrono::duration_cast<TimePoint::duration>(watchedSpan);
    std::vector<AnalysisReport> watched;
    std::set<std::string> seen;
    for (const AnalysisReport& report : reports_) {
        // Counted on accepted reports only, so old, duplicate or unsupported ones don't use up the
        // 25 places.
        if (watched.size() == mostWatched) break;
        if (report.createdAt <= cutoff || report.market.venue == Venue::other) continue;
        // insert() reports false for a market already seen, so the first report in the list stands
        // for it and later ones are passed over.
        if (!seen.insert(report.market.id()).second) continue;
        watched.push_back(report);
    }

    const NewsService news(http_, endpoints_);
    for (std::size_t index = 0; index < watched.size(); ++index) {
        const AnalysisReport& report = watched[index];
        const Market& stored = report.market;
        const std::string id = stored.id();
        std::optional<double> live;
        // The list loaded at the start of the pass is searched first; only markets missing from it
        // cost a request of their own.
        for (const Market& market : markets_) {
            if (market.id() == id && !market.outcomes.empty()) {
                live = market.outcomes.front().price;
                break;
            }
        }
        if (!live) {
            auto fetching = fetchPrice(stored);
            live = co_await fetching;
        }
        if (!live) continue;
        auto prices = livePrices_;
        prices[id] = *live;
        setLivePrices(std::move(prices));

        const double old = firstPrice(stored, *live);
        const std::string title = DisplayTitle::shortTitle(stored.question);
        if (auto key = Watch::moveKey(id, old, *live); key && !alerted.contains(*key)) {
            alerted.insert(*key);
            notify("A market you analysed has moved", Watch::moveText(title, old, *live, "since you analysed it"));
        }

        // Goes by place in the watched list, not by searches made: a report among the first five
        // that had no price is skipped without handing its turn to the sixth.
        if (index >= storiesChecked) continue;
        std::vector<NewsItem> headlines;
        try {
            auto searching = offThread([news, stored] { return news.relevantHeadlines(stored, headlinesAsked); });
            headlines = co_await searching;
        } catch (const std::exception&) {
            continue;
        }
        if (headlines.empty()) continue;
        const NewsItem& first = headlines.front();
        // A story without a date can't be shown to be newer than the analysis, so it is treated
        // like an old one.
        if (!first.published || *first.published <= report.createdAt) continue;
        const std::string key = Watch::storyKey(id, first.link);
        if (alerted.contains(key)) continue;
        alerted.insert(key);
        notify("New story on a market you analysed", title + ": \u201c" + first.title +
                                                         "\u201d. Run the analysis again to see if it changes anything.");
    }

    // Passing true makes this call add its own keys to alerted, so it has to finish before the set
    // is saved below.
    auto positions = refreshMyPositions(true);
    co_await positions;
    auto scan = scanOpportunities();
    co_await scan;
    for (const Opportunity& opportunity : opportunities_) {
        const std::string key = Watch::mistakeKey(opportunity);
        if (alerted.contains(key)) continue;
        alerted.insert(key);
        notify("Price mistake found", mistakeBody(opportunity));
    }

    // Written once, after the markets, stories, positions and price mistakes have all added their
    // keys.
    saveDocument(alertedKey, [this] {
        Json list = Json::array();
        for (const std::string& key : alerted) list.push_back(key);
        return list;
    });
    setLastWatch(clock_->now());
}

}  // namespace ondrika
