#include "core/scoring/grader.h"

#include <optional>

#include "core/networking/http_client.h"
#include "core/util/parallel.h"
#include "core/venues/kalshi_client.h"
#include "core/venues/polymarket_client.h"

namespace ondrika::Grader {

bool isGradable(const Market& market) {
    if (market.outcomes.size() != 2) return false;
    switch (market.venue) {
        case Venue::kalshi:
            return !market.venueID.empty();
        case Venue::polymarket:
            return market.outcomes.front().tokenID.has_value();
        case Venue::polymarketUS:
        case Venue::other:
            return false;
    }
    return false;
}

Winners winners(const std::vector<std::string>& keys, const PolymarketClient& polymarket, const KalshiClient& kalshi,
                const CancelToken& cancel) {
    return grades(keys, polymarket, kalshi, cancel).winners;
}

Grades grades(const std::vector<std::string>& keys, const PolymarketClient& polymarket, const KalshiClient& kalshi,
              const CancelToken& cancel) {
    std::vector<std::string> polymarketKeys, kalshiKeys;
    for (const std::string& key : keys) {
        if (key.starts_with(KalshiResolution::keyPrefix)) kalshiKeys.push_back(key);
        else if (!key.empty()) polymarketKeys.push_back(key);
    }
    enum class Side { polymarket, kalshi };
    // nullopt: that venue's read failed. A side without keys answers with an empty map at once.
    const auto answers = parallelMap(
        std::vector<Side>{Side::polymarket, Side::kalshi}, 2, cancel,
        [&](Side side, const CancelToken& token) -> std::optional<Grades> {
            const auto& sideKeys = side == Side::polymarket ? polymarketKeys : kalshiKeys;
            if (sideKeys.empty()) return Grades{};
            try {
                return side == Side::polymarket ? PolymarketResolution::grades(polymarket, sideKeys, token)
                                                : KalshiResolution::grades(kalshi, sideKeys, token);
            } catch (const Cancelled&) {
                throw;
            } catch (const std::exception&) {
                return std::nullopt;
            }
        });
    // A failure is not reported as an empty answer: when every venue that was asked failed, the
    // call fails, even if the other venue had nothing to be asked.
    const bool asked = !polymarketKeys.empty() || !kalshiKeys.empty();
    const bool polymarketAnswered = answers[0] && !polymarketKeys.empty();
    const bool kalshiAnswered = answers[1] && !kalshiKeys.empty();
    if (asked && !polymarketAnswered && !kalshiAnswered) {
        throw TransportError(TransportError::Kind::cannotConnectToHost, "Could not connect to the server.");
    }
    Grades merged = answers[0].value_or(Grades{});
    const Grades kalshiGrades = answers[1].value_or(Grades{});
    for (const auto& [key, won] : kalshiGrades.winners) merged.winners.emplace(key, won);
    merged.voided.insert(kalshiGrades.voided.begin(), kalshiGrades.voided.end());
    return merged;
}

}  // namespace ondrika::Grader
