#include "core/news/news_item.h"

#include <functional>

#include "core/util/json_table.h"

namespace ondrika {
namespace {

constexpr std::string_view kSeparator = " - ";

// Where the last separator of a left-to-right split begins; npos when there is none.
std::size_t lastSeparator(std::string_view title) {
    std::size_t last = std::string_view::npos;
    for (std::size_t at = title.find(kSeparator); at != std::string_view::npos;
         at = title.find(kSeparator, at + kSeparator.size())) {
        last = at;
    }
    return last;
}

}  // namespace

std::string bareHeadline(std::string_view title) {
    const std::size_t cut = lastSeparator(title);
    return std::string(cut == std::string_view::npos ? title : title.substr(0, cut));
}

std::string lastTitleSegment(std::string_view title) {
    const std::size_t cut = lastSeparator(title);
    return std::string(cut == std::string_view::npos ? title : title.substr(cut + kSeparator.size()));
}

namespace {

const auto kNewsItemFields =
    json::fields(json::field("title", &NewsItem::title), json::field("link", &NewsItem::link),
                 json::field("source", &NewsItem::source), json::field("published", &NewsItem::published));

}  // namespace

Json toJson(const NewsItem& item) { return json::write(item, kNewsItemFields); }
NewsItem newsItemFromJson(JsonView json) { return json::read<NewsItem>(json, kNewsItemFields); }

std::size_t hashValue(const NewsItem& item) {
    std::size_t seed = 0;
    const auto mix = [&seed](std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); };
    mix(std::hash<std::string>{}(item.title));
    mix(std::hash<std::string>{}(item.link));
    mix(item.source ? std::hash<std::string>{}(*item.source) : 1);
    mix(item.published ? std::hash<long long>{}(item.published->time_since_epoch().count()) : 2);
    return seed;
}

}  // namespace ondrika
