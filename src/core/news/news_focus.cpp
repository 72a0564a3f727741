#include "core/news/news_focus.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "core/facts/market_facts_gatherer.h"
#include "core/matching/market_matcher.h"
#include "core/util/parallel.h"
#include "core/util/text.h"

namespace ondrika::NewsFocus {
namespace {

using Items = std::vector<NewsItem>;
using Search = std::optional<Items>;

constexpr std::chrono::seconds kDay{86400};
constexpr std::chrono::seconds kTwoDays{172800};
constexpr std::chrono::seconds kBurstLead{3600};
constexpr double kSharpMove = 0.1;
constexpr double kPinningBurst = 0.079999999;
constexpr std::size_t kBurstPins = 3;
constexpr std::size_t kDayPoolCap = 40;

const std::set<std::string, std::less<>>& entityStopWords() {
    static const std::set<std::string, std::less<>> words = {
        "will", "who", "what", "which", "how", "when", "is", "are", "does", "do", "can", "should", "the",
        "a", "an", "yes", "no", "by", "before", "after", "in", "on", "et", "utc", "pm", "am"};
    return words;
}

// Outside text and the clock never decide whether a search is worth it; only its failure is
// absorbed here, never a cancellation.
template <class Work>
Search absorbingFailure(Work work) {
    try {
        return work();
    } catch (const Cancelled&) {
        throw;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void append(Items& to, const Search& from) {
    if (from) to.insert(to.end(), from->begin(), from->end());
}

bool within(const NewsItem& item, TimePoint now, std::chrono::seconds window) {
    return item.published && *item.published > now - window && *item.published <= now;
}

// The items published within `window` before now, newest first (equal times keep their order).
Items newestWithin(const Items& items, TimePoint now, std::chrono::seconds window) {
    Items pool;
    std::copy_if(items.begin(), items.end(), std::back_inserter(pool),
                 [&](const NewsItem& item) { return within(item, now, window); });
    std::stable_sort(pool.begin(), pool.end(),
                     [](const NewsItem& a, const NewsItem& b) { return *a.published > *b.published; });
    return pool;
}

Items withoutLinks(Items items, const std::set<std::string>& links) {
    std::erase_if(items, [&](const NewsItem& item) { return links.count(item.link) > 0; });
    return items;
}

std::set<std::string> linksOf(const Items& items) {
    std::set<std::string> links;
    for (const auto& item : items) links.insert(item.link);
    return links;
}

std::string joined(const std::vector<std::string>& words) {
    std::string text;
    for (const auto& word : words) text += (text.empty() ? "" : " ") + word;
    return text;
}

std::size_t dayShare(std::size_t limit) { return limit > 1 ? limit * 2 / 3 : 1; }

// The first three headlines of the ranked day list from an hour before the burst began, oldest
// first: the news that came with the move.
Items burstPins(const Items& rankedDay, const std::optional<MarketFacts>& facts) {
    if (!facts || !facts->burstStart || !facts->burst() || std::abs(*facts->burst()) < kPinningBurst) return {};
    const TimePoint from = *facts->burstStart - kBurstLead;
    Items pins;
    std::copy_if(rankedDay.begin(), rankedDay.end(), std::back_inserter(pins),
                 [&](const NewsItem& item) { return item.published && *item.published >= from; });
    std::stable_sort(pins.begin(), pins.end(),
                     [](const NewsItem& a, const NewsItem& b) { return *a.published < *b.published; });
    if (pins.size() > kBurstPins) pins.resize(kBurstPins);
    return pins;
}

// The relevance text: the question, the event title and the words of both sides.
std::string relevanceText(const Market& market) {
    std::string text = market.question + " " + market.eventTitle.value_or("") + " ";
    if (const auto both = sides(market)) {
        std::vector<std::string> sideWords = (*both)[0];
        sideWords.insert(sideWords.end(), (*both)[1].begin(), (*both)[1].end());
        text += joined(sideWords);
    }
    return text;
}

}  // namespace

bool sharplyMoved(std::optional<double> move24h, const std::optional<MarketFacts>& facts) {
    const std::optional<double> move = move24h ? move24h : facts ? facts->move24h : std::nullopt;
    if (move && std::abs(*move) >= kSharpMove) return true;
    return facts && facts->sharpMove();
}

std::vector<NewsItem> headlines(const Market& market, const NewsService& news, std::size_t limit,
                                std::optional<double> move24h, const std::optional<MarketFacts>& facts,
                                TimePoint now, const CancelToken& cancel) {
    const std::string q = query(market);
    const bool sharp = sharplyMoved(move24h, facts);

    const auto weekSearch = [&](const CancelToken& token) {
        return absorbingFailure([&] { return Search(news.headlines(q, searchItems, token)); });
    };
    Found found;
    if (!sharp) {
        found.week = weekSearch(cancel);
    } else {
        const std::vector<int> searches = {0, 1, 2};
        auto results = parallelMap(searches, searches.size(), cancel, [&](int which, const CancelToken& token) -> Search {
            switch (which) {
            case 0: return weekSearch(token);
            case 1: return search(q + " when:2d", news, token);
            default: return lastDay(market, news, token);
            }
        });
        found.week = std::move(results[0]);
        found.twoDays = std::move(results[1]);
        found.lastDay = std::move(results[2]);
    }
    if (!found.week && !found.twoDays && !found.lastDay) return {};

    std::vector<std::string> names;
    if (sharp) {
        names = rivalNames(market, found);
        if (!names.empty()) found.rival = search(names.front() + " when:1d", news, cancel);
    }
    return rank(market, limit, sharp, facts, now, found, names);
}

std::vector<std::string> rivalNames(const Market& market, const Found& found) {
    if (sides(market) || isFed(market) || MarketFactsGatherer::coin(market)) return {};
    Items seen;
    append(seen, found.week);
    append(seen, found.lastDay);
    append(seen, found.twoDays);
    return coNames(filter(seen, market, {}), market);
}

std::vector<NewsItem> rank(const Market& market, std::size_t limit, bool sharp, const std::optional<MarketFacts>& facts,
                           TimePoint now, const Found& found, const std::vector<std::string>& names) {
    std::string relevance = relevanceText(market);
    const Items week = found.week.value_or(Items{});
    if (!sharp) return NewsService::relevant(filter(week, market, {}), relevance, limit);

    Items fresh;
    append(fresh, found.lastDay);
    append(fresh, found.twoDays);
    append(fresh, found.rival);
    relevance += ' ';
    relevance += joined(names);

    Items unique;
    std::set<std::string> seenLinks;
    for (const auto& item : fresh) {
        if (seenLinks.insert(item.link).second) unique.push_back(item);
    }

    const Items rankedDay =
        NewsService::relevant(filter(newestWithin(unique, now, kDay), market, names), relevance, kDayPoolCap);
    Items chosen = burstPins(rankedDay, facts);
    std::set<std::string> chosenLinks = linksOf(chosen);
    const std::size_t share = dayShare(limit);
    for (const auto& item : rankedDay) {
        if (chosen.size() >= share) break;
        if (chosenLinks.insert(item.link).second) chosen.push_back(item);
    }

    const std::size_t left = limit > chosen.size() ? limit - chosen.size() : 0;
    const Items twoDayPicks = NewsService::relevant(
        withoutLinks(filter(newestWithin(unique, now, kTwoDays), market, names), chosenLinks), relevance, left / 2);

    std::set<std::string> taken = chosenLinks;
    for (const auto& item : twoDayPicks) taken.insert(item.link);
    const Items weekRest = NewsService::relevant(filter(withoutLinks(week, taken), market, {}), relevance, limit);

    Items all = std::move(chosen);
    all.insert(all.end(), twoDayPicks.begin(), twoDayPicks.end());
    all.insert(all.end(), weekRest.begin(), weekRest.end());
    return NewsService::relevant(all, relevance, limit);
}

std::string query(const Market& market) {
    if (const auto both = sides(market)) {
        const auto first = [](const std::vector<std::string>& side) { return side.empty() ? std::string() : side.front(); };
        return first((*both)[0]) + " " + first((*both)[1]);
    }
    if (isFed(market)) {
        std::string text = "Fed FOMC interest rate decision ";
        // Of several months named, the earliest.
        const auto months = MarketMatcher::months(market.question);
        if (!months.empty()) text += monthNames[static_cast<std::size_t>(*months.begin() - 1)];
        return std::string(Text::trimSpacesAndTabs(text));
    }
    return NewsService::query(market.question);
}

std::optional<std::vector<NewsItem>> search(const std::string& query, const NewsService& news,
                                            const CancelToken& cancel) {
    return absorbingFailure([&] {
        Items items = news.search(query, cancel);
        if (items.size() > searchItems) items.resize(searchItems);
        return Search(std::move(items));
    });
}

std::optional<std::vector<NewsItem>> lastDay(const Market& market, const NewsService& news,
                                             const CancelToken& cancel) {
    Search result;
    for (const auto& q : lastDayQueries(market)) {
        const Search found = search(q, news, cancel);
        if (!found) continue;
        if (!result) result.emplace();
        append(*result, found);
    }
    return result;
}

std::array<std::string, 2> lastDayQueries(const Market& market) {
    const std::string base = query(market);
    const bool twoSided = sides(market).has_value();
    const bool fed = isFed(market);
    std::string names = fed ? "Fed" : twoSided ? base : entityQuery(market);
    if (names.empty()) names = base;
    // Tested in this order: sides before the Fed here, the reverse of the names above.
    const char* suddenNews =
        twoSided ? R"(injury OR injured OR "ruled out" OR lineup OR suspended OR trade)"
        : fed    ? "rate OR hike OR cut OR inflation OR jobs OR payrolls"
        : MarketFactsGatherer::coin(market)
            ? "price OR ETF OR liquidations OR selloff OR rally OR SEC"
            : "vote OR resign OR resigns OR court OR ruling OR deal OR ceasefire OR coalition OR election OR "
              "arrested OR charged OR announces OR delay";
    return {names + " when:1d", names + " (" + suddenNews + ") when:1d"};
}

std::string entityQuery(const Market& market) {
    std::vector<std::string> kept;
    for (const auto& word : words(market.question)) {
        if (kept.size() == 3) break;
        const std::u32string points = Text::codePoints(word);
        if (!Text::isUppercase(points.front()) || Text::graphemeCount(word) < 2) continue;
        const std::string lower = Text::lowercase(word);
        if (entityStopWords().count(lower) || isMonthWord(lower) || NewsService::generic().count(lower)) continue;
        if (std::find(kept.begin(), kept.end(), word) != kept.end()) continue;
        kept.push_back(word);
    }
    return joined(kept);
}

}  // namespace ondrika::NewsFocus
