// The day price analysis: the day's high, low, start and chosen burst of a market's facts.
#include <algorithm>
#include <chrono>
#include <cmath>

#include "core/facts/market_facts.h"

namespace ondrika {
namespace {

constexpr auto kDay = std::chrono::seconds(86400);
constexpr auto kBurstSpan = std::chrono::seconds(21600);
constexpr double kTolerance = 1e-9;
// A move is held when the latest price keeps at least this share of it beyond the move's start.
constexpr double kHeldShare = 0.6;

struct Move {
    std::size_t start = 0;
    std::size_t end = 0;
    double move = 0;
};

// Larger moves win; of equal size (within the tolerance) a later start wins when the direction
// agrees, so for one start the earliest end that reaches the size stays.
void offer(std::optional<Move>& candidate, const Move& move) {
    const double size = std::abs(move.move);
    if (!candidate) {
        if (size > kTolerance) candidate = move;
        return;
    }
    const double current = std::abs(candidate->move);
    if (size > current + kTolerance) {
        candidate = move;
    } else if (std::abs(size - current) <= kTolerance && move.start > candidate->start &&
               (move.move > 0) == (candidate->move > 0)) {
        candidate = move;
    }
}

}  // namespace

void MarketFacts::applyDay(const std::vector<PricePoint>& history, double priceNow, TimePoint now) {
    std::vector<PricePoint> points;
    for (const PricePoint& point : history) {
        if (point.t >= shifted(now, -kDay) && point.t <= now) points.push_back(point);
    }
    std::stable_sort(points.begin(), points.end(), [](const PricePoint& a, const PricePoint& b) { return a.t < b.t; });
    if (priceNow > 0) points.push_back({now, priceNow});
    if (points.size() < 3) return;

    const auto [low, high] = std::minmax_element(points.begin(), points.end(),
                                                 [](const PricePoint& a, const PricePoint& b) { return a.p < b.p; });
    high24h = high->p;
    low24h = low->p;
    dayStart = points.front().t;

    const double last = points.back().p;
    std::optional<Move> largest;
    std::optional<Move> held;
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        for (std::size_t j = i + 1; j < points.size(); ++j) {
            if (points[j].t - points[i].t > kBurstSpan) break;
            const Move move{i, j, points[j].p - points[i].p};
            offer(largest, move);
            const double kept = last - points[i].p;
            if (move.move * kept > 0 && std::abs(kept) >= kHeldShare * std::abs(move.move)) offer(held, move);
        }
    }
    const std::optional<Move>& chosen = held ? held : largest;
    if (!chosen) return;
    burstFrom = points[chosen->start].p;
    burstTo = points[chosen->end].p;
    burstStart = points[chosen->start].t;
    burstEnd = points[chosen->end].t;
}

}  // namespace ondrika
