// Start times and states of Kalshi games, from the milestones of games dated today or earlier
// in New York and, for the rest, from the ticker's date, the end date and the book.

#include <algorithm>
#include <array>
#include <set>

#include "core/util/batches.h"
#include "core/util/text.h"
#include "core/venues/kalshi_client.h"

namespace ondrika {

namespace {

// At most this many milestone requests per call.
constexpr std::size_t maxMilestoneRequests = 60;

constexpr std::array<std::string_view, 5> endedWords = {"completed", "closed", "ended", "final", "finished"};
constexpr std::array<std::string_view, 3> liveWords = {"live", "in_progress", "inprogress"};

template <std::size_t N>
bool oneOf(const std::string& word, const std::array<std::string_view, N>& words) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

bool isGameMarket(const Market& market) { return market.eventSlug && KalshiClient::isGame(*market.eventSlug); }

std::optional<GameStatus> statusFrom(const KalshiMilestone& milestone, TimePoint now) {
    const std::string word = Text::lowercase(milestone.statusWord.value_or(""));
    if (oneOf(word, endedWords)) return GameStatus::ended;
    if (milestone.end && *milestone.end <= now) return GameStatus::ended;
    if (oneOf(word, liveWords)) return GameStatus::live;
    if (!milestone.start) return std::nullopt;
    if (*milestone.start > now) return GameStatus::upcoming;
    return GameStatus::live;
}

}  // namespace

std::vector<Market> KalshiClient::withGameTimes(std::vector<Market> markets, TimePoint now,
                                                const CancelToken& cancel) const {
    const int today = dayKey(now);

    std::vector<std::string> candidates;
    std::set<std::string> seen;
    for (const auto& market : markets) {
        if (candidates.size() >= maxMilestoneRequests) break;
        if (!isGameMarket(market)) continue;
        const auto day = gameDay(*market.eventSlug);
        if (day && *day <= today && seen.insert(*market.eventSlug).second) candidates.push_back(*market.eventSlug);
    }

    const std::string url = base + "/milestones";
    const auto replies =
        Batches::run(candidates, batchSize, cancel, [&](const std::string& event, const CancelToken& token) {
            try {
                return KalshiMilestone::parse(
                    http.data(url, {{"related_event_ticker", event}, {"limit", "10"}}, {}, token), event);
            } catch (const Cancelled&) {
                throw;
            } catch (const std::exception&) {
                return std::optional<KalshiMilestone>();
            }
        });
    std::map<std::string, KalshiMilestone> milestones;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (replies[i]) milestones.emplace(candidates[i], *replies[i]);
    }

    for (auto& market : markets) {
        if (!isGameMarket(market)) continue;
        if (const auto found = milestones.find(*market.eventSlug); found != milestones.end()) {
            market.gameStartTime = found->second.start;
            market.gameStatus = statusFrom(found->second, now);
            continue;
        }
        const auto day = gameDay(*market.eventSlug);
        if (day && *day > today) {
            market.gameStatus = GameStatus::upcoming;
        } else if (market.endDate && *market.endDate < now && market.bestBid && market.bestAsk) {
            market.gameStatus = GameStatus::live;
        }
    }
    return markets;
}

}  // namespace ondrika
