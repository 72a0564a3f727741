#include <algorithm>
#include <cmath>

#include "core/analysis/fresh_news.h"
#include "core/util/tolerance.h"

namespace ondrika {
namespace {

double logit(double x) {
    const double y = x < 0.001 ? 0.001 : std::min(x, 0.999);
    return std::log(y / (1 - y));
}

bool midRange(double price) { return price >= 0.03 && price <= 0.97; }

// The title without its trailing " - Outlet", cut at the last such separator.
std::string bareHeadline(const std::string& title) {
    const std::size_t cut = title.rfind(" - ");
    return cut == std::string::npos ? title : title.substr(0, cut);
}

}  // namespace

std::optional<FreshNews> FreshNews::check(const std::vector<NewsItem>& headlines, const std::vector<PricePoint>& history,
                                          double priceNow, TimePoint now,
                                          const std::optional<std::set<std::string>>& onlyLinks,
                                          const std::optional<std::map<std::string, bool>>& directions) {
    const TimePoint dayAgo = shifted(now, -std::chrono::seconds(86400));
    const NewsItem* newest = nullptr;
    for (const auto& item : headlines) {
        if (!item.published || !(*item.published > dayAgo && *item.published < now)) continue;
        if (onlyLinks && !onlyLinks->count(item.link)) continue;
        if (!newest || *item.published > *newest->published) newest = &item;
    }
    if (!newest || history.empty()) return std::nullopt;
    const TimePoint published = *newest->published;

    double priceThen = history.front().p;
    for (auto point = history.rbegin(); point != history.rend(); ++point) {
        if (point->t <= published) {
            priceThen = point->p;
            break;
        }
    }

    FreshNews news;
    news.headline = bareHeadline(newest->title);
    news.source = newest->source.value_or("News");
    news.publishedAt = published;
    news.priceThen = priceThen;
    news.priceNow = priceNow;
    if (directions && !directions->empty()) {
        if (const auto found = directions->find(newest->link); found != directions->end()) news.pointsUp = found->second;
    }
    return news;
}

double FreshNews::movedPoints() const { return (priceNow - priceThen) * 100; }

bool FreshNews::unpriced() const {
    return midRange(priceThen) && midRange(priceNow) && Tolerance::below(std::abs(movedPoints()), 1) &&
           Tolerance::below(std::abs(logit(priceNow) - logit(priceThen)), 0.05);
}

bool FreshNews::moved() const {
    const double points = std::abs(movedPoints());
    if (Tolerance::atLeast(points, 3)) return true;
    return midRange(priceThen) && midRange(priceNow) && Tolerance::atLeast(points, 1) &&
           Tolerance::atLeast(std::abs(logit(priceNow) - logit(priceThen)), 0.3);
}

bool FreshNews::pricedIn() const { return moved() && pointsUp && (movedPoints() > 0) == *pointsUp; }

bool FreshNews::movedAgainst() const { return moved() && pointsUp && (movedPoints() > 0) != *pointsUp; }

}  // namespace ondrika
